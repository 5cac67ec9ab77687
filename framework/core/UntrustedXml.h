#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace KZ
{
// The first word of the toolkit's binary XML form, in which plug-in states and
// link payloads travel: "VC2!" read as a little-endian uint32.
constexpr std::uint32_t binaryXmlMagic = 0x21324356;

// Text from outside (state blocks, preset and layout files, link peers) is
// checked before the toolkit's parser sees it. That parser reads past the end
// of invalid UTF-8, never returns from a processing instruction followed by
// text, recurses once per nesting level, expands entities a DTD declares, and
// pools every tag and attribute name in one sorted list that each new name is
// inserted into (so many different names take time quadratic in their number).
struct XmlLimits
{
    int maxDepth = 64;
    std::size_t maxBytes = 16u << 20;
    bool allowComments = true; // "<!--": files may carry them, peers never do
    // Different tag and attribute names; our files and states use a few dozen,
    // a layout of every speaker one per speaker.
    std::size_t maxNames = 4096;
};

// Valid UTF-8 without NUL; no "<!" but comments (when allowed); no "<?" but
// one leading declaration; balanced tags nested at most maxDepth deep, with
// at most maxNames different names.
bool isSafeXmlText(const char* text, std::size_t length, const XmlLimits& limits = {});

// Null when the text is not safe or does not parse.
std::unique_ptr<juce::XmlElement> parseUntrustedXml(const char* text, std::size_t length,
                                                    const XmlLimits& limits = {});
// Reads only a regular file of at most maxBytes: null for a FIFO, a device or
// a link to one, without waiting on it.
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile(const juce::File& file, const XmlLimits& limits = {});
} // namespace KZ

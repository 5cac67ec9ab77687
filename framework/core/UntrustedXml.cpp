/*
 * Turns XML text or a file into a juce::XmlElement, but only after a scan of the raw bytes has
 * accepted it; a refusal at any step gives null. A file is read whole under the byte limit and
 * then takes the same path as text in memory. The scan goes in a fixed order: size, encoding,
 * leading declaration, references, and last one walk over the tags that tracks quotes, depth and
 * distinct names. It keeps no state between calls.
 */
#include "framework/core/UntrustedXml.h"

#include "platform/RegularFile.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace KZ
{
namespace
{
bool startsWith(const char* text, std::size_t length, std::size_t at, const char* prefix)
{
    const auto n = std::strlen(prefix);
    // The length test comes first, so memcmp does not read past the end when fewer than n bytes
    // remain.
    return at + n <= length && std::memcmp(text + at, prefix, n) == 0;
}

std::size_t findFrom(const char* text, std::size_t length, std::size_t from, const char* what)
{
    const auto n = std::strlen(what);
    for (std::size_t i = from; i + n <= length; ++i)
        if (std::memcmp(text + i, what, n) == 0)
            return i;
    // No match gives length, which cannot be mistaken for a hit, since a non-empty string has to
    // start before it.
    return length;
}
// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#123;" or "&#x1F;": the
// parser steps past the end of the text on a reference that is cut short.
bool isWellFormedReference(const char* text, std::size_t length, std::size_t at)
{
    // The semicolon is part of each name, so "&amp" without one falls through and fails at the '#'
    // test.
    for (auto* name : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        if (startsWith(text, length, at, name))
            return true;
    std::size_t i = at + 1;
    if (i >= length || text[i] != '#')
        return false;
    ++i;
    const bool hex = i < length && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    std::size_t digits = 0;
    // Stops after a ninth digit, which the count below then refuses, so a long run is not walked
    // to its end. "&#x1F;" reads two digits and ends on ';', while "&#;" reads none and is
    // refused.
    while (i < length && digits <= 8
           && (hex ? juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(text[i])) >= 0
                   : (text[i] >= '0' && text[i] <= '9')))
    {
        ++i;
        ++digits;
    }
    return digits >= 1 && digits <= 8 && i < length && text[i] == ';';
}
// UTF-8 in its shortest form only: the parser decodes an overlong sequence
// such as C0 BC as '<', which a byte-wise check of the markup never sees.
bool isStrictUtf8(const char* text, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        int extra = 0;
        // code gathers the payload bits; least is the smallest value that needs this many bytes.
        // E2 82 AC starts as 2, becomes 0x82, then 0x20AC, which is above 0x800 and passes.
        std::uint32_t code = 0, least = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            code = lead & 0x1F;
            least = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            code = lead & 0x0F;
            least = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            code = lead & 0x07;
            least = 0x10000;
        }
        else
            return false;
        // The last continuation byte sits at i + extra, so that index must lie inside the text
        // before the loop reads it.
        if (i + static_cast<std::size_t>(extra) >= length)
            return false; // cut short
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned next = bytes[i + static_cast<std::size_t>(k)];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Surrogates and values past the end of Unicode are refused too: F4 90 80 80 gives
        // 0x110000.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}
} // namespace

bool isSafeXmlText(const char* text, std::size_t length, const XmlLimits& limits)
{
    // The fixed bound holds whatever maxBytes says, because parseUntrustedXml narrows the length
    // to int.
    if (text == nullptr || length == 0 || length > limits.maxBytes || length > 0x7fffffff)
        return false;
    // isStrictUtf8 accepts a zero byte as plain ASCII, so NUL needs its own test.
    if (std::memchr(text, 0, length) != nullptr
        || ! isStrictUtf8(text, length))
        return false;

    // A leading declaration (after an optional byte-order mark and blanks) is the only "<?".
    std::size_t i = startsWith(text, length, 0, "\xEF\xBB\xBF") ? 3 : 0;
    while (i < length && juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(text[i])))
        ++i;
    if (startsWith(text, length, i, "<?xml"))
    {
        const auto end = findFrom(text, length, i, "?>");
        if (end == length)
            return false;
        i = end + 2;
    }

    // Covers everything after the declaration, comments included, so a bare '&' in a comment
    // refuses the text as well.
    for (std::size_t k = i; k < length; ++k)
        if (text[k] == '&' && ! isWellFormedReference(text, length, k))
            return false;

    // Words outside quotes in opening tags: the tag's name and its attributes'
    // names (and any junk, which only counts against the text).
    std::unordered_set<std::string_view> names;
    // True for a name seen before or one that still fits: with maxNames 2, the third different
    // name fails. The views point into text and copy nothing.
    const auto countName = [&](std::size_t start, std::size_t end) {
        return ! names.emplace(text + start, end - start).second || names.size() <= limits.maxNames;
    };

    int depth = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (i + 1 >= length)
            return false;
        const char next = text[i + 1];
        if (next == '?')
            return false;
        if (next == '!')
        {
            if (! limits.allowComments || ! startsWith(text, length, i, "<!--"))
                return false;
            // Starts behind the opening dashes, so "<!-->" does not count as closed by them.
            const auto end = findFrom(text, length, i + 4, "-->");
            if (end == length)
                return false;
            i = end + 3;
            continue;
        }

        const bool closing = next == '/';
        // Walk to the end of the tag, honouring quoted attribute values.
        char quote = 0;
        std::size_t j = i + 1;
        std::size_t word = length; // start of the word being read, length when none
        for (; j < length; ++j)
        {
            const char c = text[j];
            // A raw '<' inside a tag (writers escape it even in values) is how
            // a stray "<?" reaches the parser's endless loop.
            if (c == '<')
                return false;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                continue;
            }
            const bool separator = c == '"' || c == '\'' || c == '>' || c == '=' || c == '/' || c == ' ' || c == '\t'
                || c == '\r' || c == '\n';
            // Comes before the quote and '>' tests, so the name in "<a>" is counted before the
            // loop ends. In <a b="c d"/> the space ends a and the '=' ends b; the quoted value is
            // skipped.
            if (! closing)
            {
                if (! separator && word == length)
                    word = j;
                else if (separator && word != length)
                {
                    if (! countName(word, j))
                        return false;
                    word = length;
                }
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (j >= length)
            return false;

        // The '/' must stand directly before the '>'. In <a b="/"> the byte there is the quote, so
        // the tag opens a level.
        const bool selfClosing = ! closing && text[j - 1] == '/';
        if (closing)
        {
            if (--depth < 0)
                return false;
        }
        else if (! selfClosing && ++depth > limits.maxDepth)
            return false;
        i = j + 1;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml(const char* text, std::size_t length, const XmlLimits& limits)
{
    if (! isSafeXmlText(text, length, limits))
        return nullptr;
    // The cast keeps the value, as the check above refused lengths beyond the int range.
    return juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(length)));
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile(const juce::File& file, const XmlLimits& limits)
{
    std::vector<char> bytes;
    if (Platform::readRegularFile(file.getFullPathName().toStdString(), limits.maxBytes, bytes)
            != Platform::FileReadStatus::ok
        || bytes.empty())
        return nullptr;
    return parseUntrustedXml(bytes.data(), bytes.size(), limits);
}
} // namespace KZ

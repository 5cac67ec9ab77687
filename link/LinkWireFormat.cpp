/*
 * Defines how the link's peers name things and how an XML element travels as bytes. The channel
 * functions choose magic and port from the environment, and the marker, pipe and segment names
 * derive from that magic. encodePayload writes an element through the single-line writer into a
 * length-prefixed envelope; decodePayload checks the envelope and then hands the bounded text to
 * the restricted parser. classify and isFromThisHost read the reserved attributes of a decoded
 * element. The host path is the one piece of state that can change after its first use.
 */
#include "link/LinkWireFormat.h"

#include "framework/core/UntrustedXml.h"

#include <cstring>

namespace Link
{
namespace
{
using KZ::binaryXmlMagic;
constexpr std::size_t envelopeBytes = 9;             // magic, length, trailing zero

// Assembling the value byte by byte makes it independent of the machine's byte order and of the
// buffer's alignment. Each byte is widened to unsigned before its shift, since a shift by 24 in a
// plain int could reach the sign bit.
std::uint32_t readLittleEndian32(const std::uint8_t* source)
{
    return static_cast<std::uint32_t>(source[0]) | (static_cast<std::uint32_t>(source[1]) << 8)
           | (static_cast<std::uint32_t>(source[2]) << 16) | (static_cast<std::uint32_t>(source[3]) << 24);
}

juce::String makeAttribute(const char* prefix)
{
    return juce::String(prefix) + peerToken;
}
} // namespace

const char* const peerToken = "3u6and6v0w9vhv12edq7xm15qksmrtd397bs";

// Built on the first call and kept for the life of the process, so callers may hold the reference.
// The two functions below work the same way.
const juce::String& replyWantedAttribute()
{
    static const juce::String name = makeAttribute("TOKEN_");
    return name;
}

const juce::String& instanceAttribute()
{
    static const juce::String name = makeAttribute("INST_");
    return name;
}

const juce::String& replyAttribute()
{
    static const juce::String name = makeAttribute("ACKTOKEN_");
    return name;
}

namespace
{
// The executable is looked up on first access, even when that access is setHostPath, which then
// overwrites the result. References handed out by hostPath() refer to this same string and see the
// new value.
juce::String& hostPathStorage()
{
    static juce::String path = juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName();
    return path;
}
} // namespace

const juce::String& hostPath()
{
    return hostPathStorage();
}

void setHostPath(const juce::String& path)
{
    hostPathStorage() = path;
}

juce::String magicToDecimal(std::uint32_t magic)
{
    return juce::String(static_cast<juce::uint64>(magic));
}

juce::String presenceMarkerName(std::uint32_t magic)
{
    return "NSDKSERVER" + magicToDecimal(magic);
}

juce::String processMarkerName(std::uint32_t magic, std::int64_t processId)
{
    return presenceMarkerName(magic) + "P" + juce::String(static_cast<juce::int64>(processId));
}

namespace
{
// Returns 0 for "no private port", which covers an unset, non-numeric or out-of-range variable.
// The length test comes before the conversion, so the number stays below 100000.
int privateLinkPort()
{
    const auto text = juce::SystemStats::getEnvironmentVariable("TESSARIL_LINK_PORT", {}).trim();
    if (text.isEmpty() || ! text.containsOnly("0123456789") || text.length() > 5)
        return 0;
    const int port = text.getIntValue();
    // The upper bound is 65534 because mpeghChannelOfProcess uses port + 1, which must still be a
    // valid port.
    return port >= 1024 && port <= 65534 ? port : 0;
}
} // namespace

ChannelConfig sendChannelOfProcess()
{
    const int port = privateLinkPort();
    // The port fits in 16 bits, so the OR fills just the low half of the magic: port 20000 is
    // 0x4E20 and gives 0xFEED4E20.
    auto channel = port == 0 ? sendChannel : ChannelConfig { 0xFEED0000u | static_cast<std::uint32_t>(port), port };
    // Applies to the fixed channel as well as a private one, replacing the default false of
    // ChannelConfig.
    channel.ownProcessOnly = juce::SystemStats::getEnvironmentVariable("TESSARIL_LINK_ANY_PROCESS", {}).trim() != "1";
    return channel;
}

ChannelConfig mpeghChannelOfProcess()
{
    const int port = privateLinkPort();
    // With port 20000 this gives port 20001 and magic 0x3EEC4E21. ownProcessOnly keeps its default
    // of false on this channel.
    return port == 0 ? mpeghChannel : ChannelConfig { 0x3EEC0000u | static_cast<std::uint32_t>(port + 1), port + 1 };
}

juce::String pipeName(std::uint32_t magic, std::uint32_t pipeCounter)
{
    return magicToDecimal(magic) + juce::String(static_cast<juce::uint64>(pipeCounter));
}

juce::String pipeName(std::uint32_t magic, std::int64_t processId, std::uint32_t pipeCounter)
{
    // The dash keeps the two numbers apart: without it, counter 1 with process 234 and counter 12
    // with process 34 would both end in "1234".
    return magicToDecimal(magic) + juce::String(static_cast<juce::uint64>(pipeCounter)) + "-"
           + juce::String(static_cast<juce::int64>(processId));
}

juce::String segmentName(const juce::String& name)
{
    return "NSDKSHAREDMEM" + name;
}

namespace
{
// Written as the toolkit writes with TextFormat().singleLine(), byte for byte,
// but by our own hand: the toolkit's single-line writer dereferences a null
// line break for an element that follows a text node and has long attributes.
bool isPlainXmlChar(juce::juce_wchar c)
{
    // The range test comes first because strchr compares chars, and a larger code point would be
    // narrowed to some unrelated one. The apostrophe may stay plain because attribute values are
    // written in double quotes.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 128 && std::strchr(" .,;:-()_+=?!$#@[]/|*%~{}'\\", static_cast<int>(c)) != nullptr);
}

void writeEscaped(juce::OutputStream& out, const juce::String& text, bool inAttribute)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (isPlainXmlChar(c))
            out.writeByte(static_cast<char>(c));
        else if (c == '&')
            out << "&amp;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '<')
            out << "&lt;";
        else if ((c == '\n' || c == '\r') && ! inAttribute)
            out.writeByte(static_cast<char>(c));
        else
            out << "&#" << static_cast<int>(c) << ';';
    }
}

void writeSingleLine(juce::OutputStream& out, const juce::XmlElement& element)
{
    // Text nodes have no tag or attributes of their own and must be handled before a tag is
    // written.
    if (element.isTextElement())
    {
        writeEscaped(out, element.getText(), false);
        return;
    }
    out << '<' << element.getTagName();
    for (int a = 0; a < element.getNumAttributes(); ++a)
    {
        out << ' ' << element.getAttributeName(a) << "=\"";
        writeEscaped(out, element.getAttributeValue(a), true);
        out << '"';
    }
    if (element.getFirstChildElement() == nullptr)
    {
        out << "/>";
        return;
    }
    out << '>';
    // Recurses once per nesting level and adds no whitespace between children, so mixed text keeps
    // its content.
    for (const auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        writeSingleLine(out, *child);
    out << "</" << element.getTagName() << '>';
}

void writeDocument(juce::OutputStream& out, const juce::XmlElement& element)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    writeSingleLine(out, element);
}
} // namespace

juce::String toSingleLineDocument(const juce::XmlElement& element)
{
    juce::MemoryOutputStream out;
    writeDocument(out, element);
    return out.toUTF8();
}

juce::MemoryBlock encodePayload(const juce::XmlElement& element)
{
    juce::MemoryBlock payload;
    {
        // The inner scope matters: the stream may over-allocate the block and trims it to the
        // written size when destroyed, so getSize() is right only after the brace. The false makes
        // it overwrite, not append.
        juce::MemoryOutputStream out(payload, false);
        out.writeInt(static_cast<int>(binaryXmlMagic));
        // Placeholder for the length, which is known only once the text is written and is patched
        // in below.
        out.writeInt(0);
        writeDocument(out, element);
        out.writeByte(0);
    }
    const auto textLength = static_cast<std::uint32_t>(payload.getSize() - envelopeBytes);
    auto* bytes = static_cast<std::uint8_t*>(payload.getData());
    // Stored low byte first: a text of 300 bytes makes a block of 309, and 309 - 9 = 300 is
    // written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<std::uint8_t>(textLength >> (8 * i));
    return payload;
}

std::unique_ptr<juce::XmlElement> decodePayload(const void* data, std::size_t size)
{
    if (data == nullptr || size < envelopeBytes)
        return nullptr;

    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (readLittleEndian32(bytes) != binaryXmlMagic)
        return nullptr;

    // Read as signed, so a length of 2^31 or more turns negative and is refused together with
    // zero.
    const auto textLength = static_cast<std::int32_t>(readLittleEndian32(bytes + 4));
    if (textLength <= 0)
        return nullptr;

    // An announced length beyond the bytes present is cut to what is there.
    auto available = std::min<std::size_t>(static_cast<std::size_t>(textLength), size - 8);
    const auto* text = reinterpret_cast<const char*>(bytes + 8);
    // Ends the text at the first zero byte. A 20-byte payload announcing 500 is cut to 12 bytes,
    // and if the last is the terminator, 11 reach the parser.
    if (const void* zero = std::memchr(text, 0, available))
        available = static_cast<std::size_t>(static_cast<const char*>(zero) - text);
    // Link messages never carry comments, DTDs or CDATA, and nest shallowly.
    KZ::XmlLimits limits;
    limits.maxDepth = maxElementDepth;
    limits.allowComments = false;
    return KZ::parseUntrustedXml(text, available, limits);
}

MessageKind classify(const juce::XmlElement& element)
{
    // Tested first, so a reply that itself wants an answer counts as a request. A value of "0"
    // falls through to the reply test.
    if (element.getBoolAttribute(replyWantedAttribute(), false))
        return MessageKind::request;
    if (element.hasAttribute(replyAttribute()))
        return MessageKind::reply;
    return MessageKind::plain;
}

bool isFromThisHost(const juce::XmlElement& element)
{
    return element.getStringAttribute(instanceAttribute()) == hostPath();
}

juce::String toText(const juce::XmlElement& element)
{
    // For the link's users only; what goes over the wire comes from writeDocument.
    return element.toString(juce::XmlElement::TextFormat());
}
} // namespace Link

#include "link/LinkWireFormat.h"

#include "framework/core/UntrustedXml.h"

#include <cstring>

namespace Link
{
namespace
{
using KZ::binaryXmlMagic;
constexpr std::size_t envelopeBytes = 9;             // magic, length, trailing zero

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

juce::String pipeName(std::uint32_t magic, std::uint32_t pipeCounter)
{
    return magicToDecimal(magic) + juce::String(static_cast<juce::uint64>(pipeCounter));
}

juce::String segmentName(const juce::String& name)
{
    return "NSDKSHAREDMEM" + name;
}

juce::MemoryBlock encodePayload(const juce::XmlElement& element)
{
    juce::MemoryBlock payload;
    {
        juce::MemoryOutputStream out(payload, false);
        out.writeInt(static_cast<int>(binaryXmlMagic));
        out.writeInt(0);
        element.writeTo(out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte(0);
    }
    const auto textLength = static_cast<std::uint32_t>(payload.getSize() - envelopeBytes);
    auto* bytes = static_cast<std::uint8_t*>(payload.getData());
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

    const auto textLength = static_cast<std::int32_t>(readLittleEndian32(bytes + 4));
    if (textLength <= 0)
        return nullptr;

    // An announced length beyond the bytes present is cut to what is there.
    auto available = std::min<std::size_t>(static_cast<std::size_t>(textLength), size - 8);
    const auto* text = reinterpret_cast<const char*>(bytes + 8);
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
    return element.toString(juce::XmlElement::TextFormat());
}
} // namespace Link

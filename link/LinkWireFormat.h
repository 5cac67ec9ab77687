#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace Link
{
// A channel is fixed by its frame magic and lobby port; both peers use the same pair.
struct ChannelConfig
{
    std::uint32_t magic;
    int port;
    // A link of this host process alone: its server listens on the port when it
    // is free and elsewhere when another program holds it, and names its place
    // in a marker of this process; clients find it there and talk only to a
    // peer of their own process. Without it, any peer of this user on the port.
    bool ownProcessOnly = false;
};

constexpr ChannelConfig sendChannel { 0xFEEDFEEDu, 16109 };
constexpr ChannelConfig mpeghChannel { 0x3EEC3EECu, 16108 };

// The channels this process speaks: the fixed ones above, unless the variable
// TESSARIL_LINK_PORT names a port (1024..65534). Then the send channel listens
// there and the MPEG-H channel looks one above, both with magics of their own, so
// the names derived from them (marker, pipes, segments) never meet those of the
// fixed channels: test runs and fuzzers use it beside a DAW on the same machine.
// The send channel is a link of its own process unless TESSARIL_LINK_ANY_PROCESS
// is 1: then sends reach a main plug-in in another program of this user too.
ChannelConfig sendChannelOfProcess();
ChannelConfig mpeghChannelOfProcess();

// Every peer of the link holds the same token; the reserved attribute names are built from it.
extern const char* const peerToken;

const juce::String& replyWantedAttribute(); // "TOKEN_" + token: "1" or "0"
const juce::String& instanceAttribute();    // "INST_" + token: the sender's host executable
const juce::String& replyAttribute();       // "ACKTOKEN_" + token: present on replies only

// The full path of this process's host executable, as stamped on every message.
const juce::String& hostPath();
// For a peer that stands in for another program (the test peer of the MPEG-H
// channel): it must stamp the host's path to be heard. Call before any link
// object exists; reading threads take the path without a lock.
void setHostPath(const juce::String& path);

// Named objects are derived from the magic written as an unsigned decimal number.
juce::String magicToDecimal(std::uint32_t magic);
juce::String presenceMarkerName(std::uint32_t magic);                 // "NSDKSERVER4277010157"
// The marker of the server of one process; its length is the server's port.
juce::String processMarkerName(std::uint32_t magic, std::int64_t processId); // "NSDKSERVER4277010157P1234"
// A pipe of one process's server: another process's names never meet it.
juce::String pipeName(std::uint32_t magic, std::int64_t processId, std::uint32_t pipeCounter); // "42770101570-1234"
juce::String pipeName(std::uint32_t magic, std::uint32_t pipeCounter); // "42770101570"
juce::String segmentName(const juce::String& pipeName);              // "NSDKSHAREDMEM42770101570"

// Binary XML payload: "VC2!", uint32 text length L = size - 9, the single-line
// XML text with its declaration, a zero byte.
juce::MemoryBlock encodePayload(const juce::XmlElement& element);
// The payload's text: the declaration, one blank and the element on one line.
juce::String toSingleLineDocument(const juce::XmlElement& element);

// Null for anything that is not a well-formed payload of one XML element. The
// text is checked before the parser sees it (no DTD or comments, bounded nesting),
// because payloads come from other processes.
std::unique_ptr<juce::XmlElement> decodePayload(const void* data, std::size_t size);

enum class MessageKind
{
    request, // reply-wanted attribute reads true, whatever else it carries
    reply,   // carries the reply attribute
    plain
};

MessageKind classify(const juce::XmlElement& element);

// Whether the element was sent by a link object of this host process.
bool isFromThisHost(const juce::XmlElement& element);

// The default text form handed to the link's users: declaration, CR LF, wrapped at 60.
juce::String toText(const juce::XmlElement& element);

// The lobby carries only "pipeID": a short element plus the sender's executable path.
constexpr std::uint32_t maxLobbyFrameBytes = 64 * 1024;

// Nesting deeper than this is never a link message and would only exhaust the stack.
constexpr int maxElementDepth = 32;
} // namespace Link

/*
 * Drives the server end of the link and turns its signals into state that callers poll. A
 * registration picks the current client, a ready configuration supplies the block pointers and
 * sizes the receive buffers, and collectAudio() then copies new samples out of the shared ring.
 * Requests go the other way as XML and are answered through the acknowledge signal. The client id
 * gates nearly everything: while it is 0, requests are dropped and there is no segment to read.
 */
#include "tools/MpeghPeer/MpeghTestPeer.h"

#include "link/HandOverSegment.h"
#include "link/ServerImplementation.h"
#include "link/SharedSegmentLayout.h"

namespace MpeghPeer
{
namespace HandOver = Link::HandOver;
namespace Segment = Link::Segment;

TestPeer::TestPeer(const Options& peerOptions) : options(peerOptions)
{
    server = std::make_unique<SNSDK::SImplementation>(
        SNSDK::ConnectionHandler::Options { options.channel.magic, options.channel.port, 3000 });

    // The newest registration takes over as the current client; the handlers below compare ids, so
    // late signals from an earlier one are ignored.
    server->clientRegistered.connect(this, [this](std::int64_t id, const SNSDK::ClientData& data) {
        clientId = id;
        clientUid = data.uid;
        // Drops the previous client's block pointers, so collectAudio() returns 0 until this
        // client's own configuration is ready.
        config = {};
        say("registered " + juce::String(data.pluginName) + " " + juce::String(data.uid));
        if (options.connectOnRegister)
            sendInstanceConnect(true, options.setupOnConnect);
    });
    server->clientShutdown.connect(this, [this](std::int64_t id) {
        if (id != clientId)
            return;
        clientId = 0;
        config = {};
        say("gone");
    });
    server->configReady.connect(this, [this](std::int64_t id, const Link::InstanceConfig& ready) {
        if (id != clientId)
            return;
        config = ready;
        ++numConfigs;
        // Every configuration gets a fresh segment, written from 0.
        readPosition = 0;
        // One buffer per object of the last group, which discards samples not yet fetched. The
        // empty check matters because back() on an empty vector is undefined.
        received.assign(config.groups.empty() ? 0 : config.groups.back().objects.size(), {});
        say("config " + juce::String(static_cast<int>(config.groups.size())) + " groups "
            + juce::String(static_cast<int>(config.getNumObjects())) + " objects");
    });
    server->configText.connect(this, [this](std::int64_t id, const std::string& text) {
        if (id == clientId)
            lastConfigText = juce::parseXML(juce::String::fromUTF8(text.c_str()));
    });
    server->clientAck.connect(this, [this](std::int64_t id, const std::string& tag, const std::string& text) {
        if (id != clientId)
            return;
        // Text that does not parse yields null and is not stored, so entries in replies are never
        // null and getLastReply() can dereference them unchecked.
        if (auto reply = juce::parseXML(juce::String::fromUTF8(text.c_str())))
            replies.push_back(std::move(reply));
        say("reply " + juce::String(tag));
    });
}

TestPeer::~TestPeer()
{
    // Signals first: the server's goodbye must not call back into a half-gone peer.
    disconnectAll();
    server.reset();
}

bool TestPeer::isValid() const
{
    return server->isValid();
}

int TestPeer::getPort() const
{
    return server->getPort();
}

void TestPeer::say(const juce::String& line) const
{
    // The callback is assigned after construction, if at all, and calling an empty std::function
    // throws.
    if (log)
        log(line);
}

void TestPeer::sendRequest(const juce::XmlElement& request)
{
    if (clientId == 0)
        return;
    // The request's root tag doubles as the message tag.
    server->sendMessage(clientId, request.getTagName().toStdString(), Link::toText(request).toStdString(), true);
}

void TestPeer::requestUpdate()
{
    if (clientId != 0)
        server->requestClientUpdate(clientId);
}

void TestPeer::sendInstanceConnect(bool connect, const juce::String& setup)
{
    juce::XmlElement request("InstanceConnect");
    request.setAttribute("connect", connect ? "1" : "0");
    request.setAttribute("setup", setup);
    sendRequest(request);
}

void TestPeer::sendRenderLevel(int level)
{
    juce::XmlElement request("RenderLevel");
    request.setAttribute("index", level);
    sendRequest(request);
}

void TestPeer::sendLoadSpeakerSetup(const juce::String& setup)
{
    juce::XmlElement request("LoadSpeakerSetup");
    request.setAttribute("setup", setup);
    sendRequest(request);
}

void TestPeer::sendSourceSeparate(int source, bool level1, bool level2, bool level3)
{
    juce::XmlElement request("SourceSeparate");
    request.setAttribute("index", source);
    request.setAttribute("separate1", level1 ? "1" : "0");
    request.setAttribute("separate2", level2 ? "1" : "0");
    request.setAttribute("separate3", level3 ? "1" : "0");
    sendRequest(request);
}

const juce::XmlElement* TestPeer::getLastReply(const juce::String& tag) const
{
    // Newest first, so a repeated request finds its latest answer. The pointer stays owned by
    // replies.
    for (auto it = replies.rbegin(); it != replies.rend(); ++it)
        if ((*it)->hasTagName(tag))
            return it->get();
    return nullptr;
}

void* TestPeer::getSegmentBase() const
{
    return clientId != 0 ? server->getSharedMemoryBase(clientId) : nullptr;
}

// Returns 0 without a segment too, which looks the same as a real position 0.
int TestPeer::getWritePosition() const
{
    const auto* base = getSegmentBase();
    return base != nullptr ? HandOver::loadWritePosition(base) : 0;
}

void TestPeer::setWritePosition(int position)
{
    if (auto* base = getSegmentBase())
    {
        HandOver::storeWritePosition(base, position);
        // Reading resumes at the new place, so the jump is not taken for audio. Parking at -1
        // leaves readPosition alone.
        if (HandOver::isValidWritePosition(position))
            readPosition = position;
    }
}

std::int64_t TestPeer::getPositionWord() const
{
    const auto* base = getSegmentBase();
    return base != nullptr ? Segment::loadInt64(base, Segment::positionOffset) : 0;
}

int TestPeer::collectAudio()
{
    const auto* base = getSegmentBase();
    if (base == nullptr || config.groups.empty())
        return 0;
    const int position = HandOver::loadWritePosition(base);
    // A parked position yields nothing and keeps readPosition for later.
    if (! HandOver::isValidWritePosition(position))
        return 0;
    // Distance around the ring: with 4096 samples, reading at 4000 and writing at 100 gives 196.
    // Equal positions give 0, so a full lap would go unnoticed.
    const int count = HandOver::advance(position, -readPosition);
    const auto& outputs = config.groups.back().objects;
    for (size_t c = 0; c < outputs.size() && c < received.size(); ++c)
        for (int k = 0; k < count; ++k)
            received[c].push_back(outputs[c].audio[HandOver::advance(readPosition, k)]);
    readPosition = position;
    return count;
}

void TestPeer::clearReceivedAudio()
{
    // Empties the channels but keeps their number, which collectAudio() uses as a bound.
    for (auto& channel : received)
        channel.clear();
}
} // namespace MpeghPeer

#include "link/ClientImplementation.h"

#include "link/LinkMessages.h"
#include "platform/LocalSocket.h"
#include "platform/SharedMemory.h"

#include <unistd.h>

namespace NSDK
{
namespace Msg = Link::Messages;

namespace
{
constexpr int queueFlushMs = 20;
constexpr int reconnectTickMs = 150;
constexpr int firstConnectTimeoutMs = 20;
constexpr int reconnectTimeoutMs = 100;
constexpr int pipeConnectTimeoutMs = 100;
// A lobby that names no pipe within this is closed, so the search goes on.
constexpr juce::uint32 lobbyPatienceMs = 2000;
constexpr std::int64_t uidRetryStep = 1234;

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

// The user's reply text replaces the prepared reply, but it stays the reply the peer awaits.
void rebuildReply(juce::XmlElement& reply, const std::string& text)
{
    const auto tag = reply.getTagName();
    if (auto parsed = juce::parseXML(fromUtf8(text)))
    {
        reply = *parsed;
        reply.setTagName(tag);
        if (! reply.hasAttribute(Link::replyAttribute()))
            reply.setAttribute(Link::replyAttribute(), "_");
    }
}

juce::uint32 nowMs()
{
    return juce::Time::getMillisecondCounter();
}
} // namespace

void CTimer::timerCallback()
{
    if (lobbyConnection.isMarkedConnected())
        lobbyConnection.flushQueues();
    if (pipeConnection.isMarkedConnected())
        pipeConnection.flushQueues();
}

Implementation::Implementation(MessageReceiver* messageReceiver, const ClientInfo& info,
                               Link::ChannelConfig channelConfig)
    : receiver(messageReceiver),
      pluginName(info.pluginName),
      manufacturerName(info.manufacturerName),
      channel(channelConfig),
      self(std::make_shared<Implementation*>(this))
{
    lobbyConnection = std::make_unique<Connection>(this, channel.magic);
    lobbyConnection->setMaxFrameBytes(Link::maxLobbyFrameBytes);
    pipeConnection = std::make_unique<Connection>(this, channel.magic);
    queueTimer = std::make_unique<CTimer>(*lobbyConnection, *pipeConnection);
    queueTimer->startTimer(queueFlushMs);

    for (auto* connection : { lobbyConnection.get(), pipeConnection.get() })
    {
        connection->connectionMadeSignal.connect(this, [this](Connection* c) { onConnectionMade(c); });
        connection->connectionLostSignal.connect(this, [this](Connection* c) { onConnectionLost(c); });
    }
    // The pipe a lobby names must belong to the server of this very process.
    pipeConnection->setSameProcessOnly(channel.ownProcessOnly);

    // A server that already runs is met at once, without waiting for the first tick.
    const int port = lobbyPort();
    if (port > 0 && lobbyConnection->connectToSocket("localhost", port, firstConnectTimeoutMs))
        lobbyUpSinceMs = nowMs();
    startTimer(reconnectTickMs);
}

int Implementation::lobbyPort() const
{
    if (! channel.ownProcessOnly)
        return channel.port;
    // Our own process's server, wherever it found a port; no other program's.
    const auto port = Platform::PresenceMarker::valueOf(Link::processMarkerName(channel.magic, ::getpid()).toStdString());
    return port > 0 && port <= 65535 ? port : 0;
}

Implementation::~Implementation()
{
    *self = nullptr;
    stopTimer();
    queueTimer.reset();
    lobbyConnection.reset();
    if (pipeConnection->isConnected())
    {
        // A server that stopped reading must not hold up the host.
        pipeConnection->setWriteTimeoutMs(100);
        pipeConnection->sendValue(Msg::shutdown, {}, false);
    }
    pipeConnection.reset();
    sharedMemoryBase = nullptr;
    sharedMemory.reset();
}

void Implementation::timerCallback()
{
    const bool lobbyUp = lobbyConnection->isConnected();
    const bool pipeUp = pipeConnection->isConnected();

    if (lobbyUp && ! pipeUp && nowMs() - lobbyUpSinceMs > lobbyPatienceMs)
    {
        lobbyConnection->disconnect();
        return;
    }
    if (lobbyUp || pipeUp)
        return;

    if (! channel.ownProcessOnly
        && ! Platform::PresenceMarker::exists(Link::presenceMarkerName(channel.magic).toStdString()))
        return;
    const int port = lobbyPort();
    if (port > 0 && lobbyConnection->connectToSocket("localhost", port, reconnectTimeoutMs))
        lobbyUpSinceMs = nowMs();
}

void Implementation::onConnectionMade(Connection* connection)
{
    if (connection != pipeConnection.get())
        return;

    lobbyConnection->disconnect();
    juce::XmlElement descriptor(Msg::clientDescriptor);
    descriptor.setAttribute(Msg::pluginName, fromUtf8(pluginName));
    descriptor.setAttribute(Msg::manufacturerName, fromUtf8(manufacturerName));
    // Urgent: ahead of whatever the user queued while the pipe was down.
    pipeConnection->sendXml(descriptor, true, true);
}

void Implementation::onConnectionLost(Connection* connection)
{
    if (connection != pipeConnection.get())
        return;
    forgetPipeState();
    registered = false;
    receiver->onDisconnected();
}

void Implementation::forgetPipeState()
{
    // Replies to these never come from the old server, and a new one would be
    // confused by them: a stale "requestUID" would even be refused as our own uid.
    // The user's own requests and instance name stay queued for the next server.
    pendingConfigs.clear();
    mappedInBatch = false;
    uidRetries = 0;
    juce::StringArray stale;
    stale.add(Msg::clientDescriptor);
    stale.add(Msg::requestUID);
    stale.add(Msg::configChange);
    pipeConnection->discardQueuedRequests(stale);
}

void Implementation::connectPipe(const juce::String& name)
{
    // A pipe that does not open closes the lobby too: the 150 ms tick then starts over.
    if (! Platform::isValidLocalName(name.toStdString())
        || ! pipeConnection->connectToPipe(name, pipeConnectTimeoutMs))
        lobbyConnection->disconnect();
}

void Implementation::requestUID(std::int64_t wanted)
{
    // Kept also while registered, so that the wish survives a server restart.
    pendingUid = wanted;
    if (isRegistered())
    {
        uidRetries = 0;
        sendUidRequest(wanted);
    }
}

void Implementation::sendUidRequest(std::int64_t wanted)
{
    pipeConnection->sendValue(Msg::requestUID, juce::String(static_cast<juce::int64>(wanted)), true);
}

void Implementation::setInstanceName(const std::string& name)
{
    pipeConnection->sendValue(Msg::setInstanceName, fromUtf8(name), true);
}

void Implementation::setConfig(const InstanceConfig& config)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyConfig(config);
        return;
    }
    // The send plug-in announces a new channel count from its audio thread: the
    // connection's queues belong to the message thread, so the work goes there.
    juce::MessageManager::callAsync([token = self, copy = config] {
        if (*token != nullptr)
            (*token)->applyConfig(copy);
    });
}

void Implementation::applyConfig(const InstanceConfig& config)
{
    if (! isRegistered())
        return;

    receiver->onConfigChangeStarted();
    if (sharedMemory != nullptr)
        SharedMemoryBlock::removeSegment(sharedMemory->getName());

    const auto element = Msg::buildConfigChange(config);
    auto text = Link::toText(*element).toStdString();
    receiver->onConfigChangeText(text);

    if (const auto parsed = juce::parseXML(fromUtf8(text)))
    {
        pendingConfigs.push_back(config);
        pipeConnection->sendXml(*parsed, true);
    }
    else if (pendingConfigs.empty())
    {
        // Nothing went out: the user must not stay paused waiting for it.
        receiver->onConfigChangeFinished();
    }
}

void Implementation::configAcknowledged(const juce::XmlElement& reply)
{
    if (pendingConfigs.empty())
        return;
    const auto config = std::move(pendingConfigs.front());
    pendingConfigs.erase(pendingConfigs.begin());

    // The server sets up the segment first and says so; an error means there is nothing to map.
    if (! reply.hasAttribute(Msg::error))
    {
        auto block = std::make_unique<SharedMemoryBlock>(pipeConnection->getPipeName().toStdString(), config);
        if (block->isValid())
        {
            sharedMemoryBase = nullptr;
            sharedMemory = std::move(block);
            sharedMemoryBase = sharedMemory->getBase();
            mappedInBatch = true;
        }
    }

    if (! pendingConfigs.empty())
        return;
    if (mappedInBatch)
        receiver->onConfigMapped(sharedMemory->getConfig());
    mappedInBatch = false;
    receiver->onConfigChangeFinished();
}

void* Implementation::getSharedMemoryBase() const
{
    return sharedMemoryBase.load(std::memory_order_acquire);
}

void Implementation::sendMessage(const std::string&, const std::string& xml, bool replyWanted)
{
    if (const auto element = juce::parseXML(fromUtf8(xml)))
        pipeConnection->sendXml(*element, replyWanted, false);
}

void Implementation::handleRequest(Connection* connection, const juce::XmlElement& request,
                                   juce::XmlElement& reply)
{
    if (connection != pipeConnection.get())
        return;

    if (request.hasTagName(Msg::validInstanceName))
    {
        receiver->onInstanceNameConfirmed();
    }
    else if (request.hasTagName(Msg::newInstanceName))
    {
        receiver->onInstanceNameAssigned(request.getStringAttribute(Msg::value).toStdString());
    }
    else
    {
        auto replyText = Link::toText(reply).toStdString();
        receiver->onRequest(request.getTagName().toStdString(), Link::toText(request).toStdString(), replyText);
        rebuildReply(reply, replyText);
    }
}

void Implementation::handleAck(Connection* connection, const juce::XmlElement& reply)
{
    if (connection != pipeConnection.get())
        return;

    if (reply.hasTagName(Msg::clientDescriptor))
    {
        uid = reply.getStringAttribute(Msg::uid).getLargeIntValue();
        uidRetries = 0;
        registered = true;
        receiver->onRegistered(uid);
        if (pendingUid != 0 && isRegistered())
            sendUidRequest(pendingUid);
    }
    else if (reply.hasTagName(Msg::configChange))
    {
        configAcknowledged(reply);
    }
    else
    {
        receiver->onAck(reply.getTagName().toStdString(), Link::toText(reply).toStdString());
    }
}

void Implementation::handleMessage(Connection* connection, const juce::XmlElement& message)
{
    if (connection == lobbyConnection.get())
    {
        if (message.hasTagName(Msg::pipeID))
            connectPipe(message.getStringAttribute(Msg::value));
        return;
    }
    if (connection != pipeConnection.get())
        return;

    if (message.hasTagName(Msg::shutdown))
    {
        // Closing it ourselves brings no loss notification: this is the one report.
        pipeConnection->disconnect();
        forgetPipeState();
        registered = false;
        receiver->onDisconnected();
    }
    else if (message.hasTagName(Msg::clientUpdate))
    {
        if (sharedMemory != nullptr)
            setConfig(sharedMemory->getConfig());
    }
    else if (message.hasTagName(Msg::requestedUID))
    {
        const auto value = message.getStringAttribute(Msg::value);
        if (value == Msg::invalidUid)
        {
            // Bounded: a server that refuses every uid must not keep us asking for ever.
            if (uidRetries < maxUidRetries)
            {
                ++uidRetries;
                sendUidRequest(uid + uidRetryStep * uidRetries);
            }
            return;
        }
        const auto granted = value.getLargeIntValue();
        if (granted <= 0)
            return;
        uid = granted;
        uidRetries = 0;
        receiver->onUidGranted(uid);
    }
    else
    {
        receiver->onMessage(message.getTagName().toStdString(), Link::toText(message).toStdString());
    }
}

Client* createClient(MessageReceiver* receiver, const ClientInfo& info)
{
    return new Implementation(receiver, info);
}
} // namespace NSDK

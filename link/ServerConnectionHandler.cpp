#include "link/ServerConnectionHandler.h"

#include "link/LinkMessages.h"
#include "link/LinkWireFormat.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace SNSDK
{
namespace Msg = Link::Messages;

namespace
{
// One server per magic per process; pipes of all servers of the process share one counter.
std::mutex runningLock;
std::vector<std::uint32_t> runningServerMagics;
std::atomic<std::uint32_t> pipeCounter { 0 };

// Names end up in lists and dialogs; a peer may send anything.
constexpr int maxNameLength = 256;

std::string boundedName(const juce::String& text)
{
    return text.substring(0, maxNameLength).toStdString();
}
} // namespace

ConnectionHandler::ConnectionHandler(Server& serverOwner, const Options& handlerOptions)
    : owner(serverOwner), options(handlerOptions), self(std::make_shared<ConnectionHandler*>(this))
{
    {
        const std::lock_guard<std::mutex> guard(runningLock);
        if (std::find(runningServerMagics.begin(), runningServerMagics.end(), options.magic)
            != runningServerMagics.end())
        {
            valid = false; // no listener, no marker, no timer, never emits
            return;
        }
        runningServerMagics.push_back(options.magic);
    }

    // A second program of this user (another DAW) may hold the port: a server
    // of its own process then listens elsewhere, where its clients find it.
    const bool onConfiguredPort = beginWaitingForSocket(options.port);
    const bool listening = onConfiguredPort || (options.ownProcessOnly && beginWaitingForSocket(0));
    owner.serverStarted(listening);

    // Only a server that really listens on the port may claim the marker: creating
    // it removes whatever marker is there, which may be another process's live one.
    if (onConfiguredPort)
        presenceMarker.create(Link::presenceMarkerName(options.magic).toStdString());
    if (listening)
        processMarker.create(Link::processMarkerName(options.magic, ::getpid()).toStdString(), getPort());

    startTimer(20);
}

ConnectionHandler::~ConnectionHandler()
{
    *self = nullptr;
    stop(); // no accept runs from here on
    stopTimer();

    if (valid)
    {
        {
            const std::lock_guard<std::mutex> guard(runningLock);
            const auto it = std::find(runningServerMagics.begin(), runningServerMagics.end(), options.magic);
            if (it != runningServerMagics.end())
                runningServerMagics.erase(it);
        }
        if (presenceMarker.isCreated())
        {
            Platform::SharedMemorySegment::remove(Link::presenceMarkerName(options.magic).toStdString());
            presenceMarker.release();
        }
        if (processMarker.isCreated())
        {
            Platform::SharedMemorySegment::remove(Link::processMarkerName(options.magic, ::getpid()).toStdString());
            processMarker.release();
        }
        for (auto& [connection, entry] : clients)
        {
            // A client that stopped reading must not hold up the host's shutdown.
            connection->setWriteTimeoutMs(100);
            connection->sendValue(Msg::shutdown, {}, false);
            connection->disconnect();
            if (entry.sharedMemory != nullptr)
                SharedMemoryBlock::removeSegment(entry.sharedMemory->getName());
        }
    }

    clients.clear();
    lobby.clear();
    const std::lock_guard<std::mutex> guard(incomingLock);
    incoming.clear();
}

void ConnectionHandler::socketAccepted(Platform::StreamSocket socket)
{
    // Listener thread: only the socket is parked here. The link is this user's:
    // another user's client could open no pipe anyway, and must not take places.
    if (socket.isPeerAnotherUser())
        return;
    // What the lobby holds at once is bounded. When it is full, a newcomer takes
    // the place of a lobby idle on its pipe's name; else it is refused and its
    // client tries again on its next tick.
    if (lobbyHeld.load() >= options.maxLobbyConnections)
    {
        int idle = idleLobbies.load();
        do
        {
            if (idle <= 0)
                return;
        } while (! idleLobbies.compare_exchange_weak(idle, idle - 1));
        ++evictionsOwed;
    }
    {
        const std::lock_guard<std::mutex> guard(incomingLock);
        incoming.push_back(std::move(socket));
        ++lobbyHeld;
    }
    const bool posted = juce::MessageManager::callAsync([token = self] {
        if (*token != nullptr)
            (*token)->adoptLobbyConnections();
    });
    if (! posted)
    {
        // No message loop to hand it to: refuse it here.
        const std::lock_guard<std::mutex> guard(incomingLock);
        lobbyHeld -= static_cast<int>(incoming.size());
        incoming.clear();
    }
}

void ConnectionHandler::adoptLobbyConnections()
{
    std::vector<Platform::StreamSocket> adopted;
    {
        const std::lock_guard<std::mutex> guard(incomingLock);
        adopted.swap(incoming);
    }
    for (int owed = evictionsOwed.exchange(0); owed > 0; --owed)
        dropIdlestLobby();
    for (auto& socket : adopted)
    {
        auto connection = std::make_unique<Connection>(this, options.magic);
        connection->setMaxFrameBytes(Link::maxLobbyFrameBytes); // anyone on the machine can reach the lobby
        connection->connectionMadeSignal.connect(this, [this](Connection* c) { onConnectionMade(c); });
        connection->connectionLostSignal.connect(this, [this](Connection* c) { onConnectionLost(c); });
        auto* key = connection.get();
        lobby.emplace(key, LobbyEntry { std::move(connection), std::max<juce::uint32>(1, juce::Time::getMillisecondCounter()) });
        // Started here, on the thread that owns it: its reading thread is created,
        // joined and destroyed by this thread only.
        if (! key->startWithSocket(std::move(socket)))
            dropLobby(key);
    }
}

void ConnectionHandler::dropLobby(Connection* connection)
{
    const auto it = lobby.find(connection);
    if (it == lobby.end())
        return;
    for (auto& [pipe, entry] : clients)
        if (entry.lobbyConnection == connection)
        {
            entry.lobbyConnection = nullptr;
            if (! entry.pipeUp)
                entry.lobbyGoneAtMs = std::max<juce::uint32>(1, juce::Time::getMillisecondCounter());
        }
    lobby.erase(it); // joins its reading thread; may run inside its own lost signal
    --lobbyHeld;
}

void ConnectionHandler::dropIdlestLobby()
{
    const auto now = juce::Time::getMillisecondCounter();
    Connection* idlest = nullptr;
    juce::uint32 longest = 0;
    for (const auto& [connection, entry] : lobby)
        if (entry.namedAtMs != 0 && now - entry.namedAtMs > static_cast<juce::uint32>(options.idleLobbyMs)
            && now - entry.namedAtMs > longest)
        {
            longest = now - entry.namedAtMs;
            idlest = connection;
        }
    if (idlest != nullptr)
        dropLobby(idlest);
}

ConnectionHandler::ClientEntry* ConnectionHandler::entryOf(Connection* connection)
{
    const auto it = clients.find(connection);
    return it == clients.end() ? nullptr : &it->second;
}

void ConnectionHandler::onConnectionMade(Connection* connection)
{
    if (auto* entry = entryOf(connection))
    {
        entry->pipeUp = true;
        entry->lobbyConnection = nullptr;
        return;
    }
    if (lobby.find(connection) == lobby.end())
        return;

    const auto name = Link::pipeName(options.magic, ::getpid(), pipeCounter++);
    auto pipe = std::make_unique<Connection>(this, options.magic);
    pipe->setSameProcessOnly(options.ownProcessOnly);
    if (! pipe->createPipe(name, options.pipeOpenTimeoutMs))
    {
        // No pipe (or no thread for it), no entry: closing the lobby lets the client try again.
        dropLobby(connection);
        return;
    }

    pipe->connectionMadeSignal.connect(this, [this](Connection* c) { onConnectionMade(c); });
    pipe->connectionLostSignal.connect(this, [this](Connection* c) { onConnectionLost(c); });
    auto* key = pipe.get();
    auto& entry = clients[key];
    entry.connection = std::move(pipe);
    entry.lobbyConnection = connection;

    connection->sendValue(Msg::pipeID, name, false);
    if (const auto it = lobby.find(connection); it != lobby.end())
        it->second.namedAtMs = std::max<juce::uint32>(1, juce::Time::getMillisecondCounter());
}

void ConnectionHandler::onConnectionLost(Connection* connection)
{
    if (lobby.find(connection) != lobby.end())
    {
        dropLobby(connection); // destroys it, inside its own lost signal
        return;
    }

    if (auto* entry = entryOf(connection))
    {
        // A pipe that never opened (timed out) was nobody's; its lobby goes with it.
        if (! entry->pipeUp && entry->lobbyConnection != nullptr)
            dropLobby(entry->lobbyConnection);
        removeClient(connection, entry->pipeUp);
    }
}

void ConnectionHandler::removeClient(Connection* connection, bool announce)
{
    if (announce)
        owner.clientShutdown(clientIdOf(connection));

    const auto it = clients.find(connection);
    if (it == clients.end())
        return;
    if (it->second.sharedMemory != nullptr)
        SharedMemoryBlock::removeSegment(it->second.sharedMemory->getName());
    clients.erase(it);
}

bool ConnectionHandler::isUidHeld(std::int64_t uid) const
{
    return std::any_of(clients.begin(), clients.end(), [uid](const auto& c) { return c.second.data.uid == uid; });
}

std::int64_t ConnectionHandler::nextClientUid()
{
    auto uid = lastUid == 0 ? juce::Time::currentTimeMillis() : lastUid + 1;
    // Sources bind by uid: never hand out one that a client holds (granted through
    // "requestUID" or not). At most one step per client.
    while (isUidHeld(uid) || uid == 0)
        ++uid;
    lastUid = uid;
    return uid;
}

void ConnectionHandler::handleRequest(Connection* connection, const juce::XmlElement& request,
                                      juce::XmlElement& reply)
{
    auto* entry = entryOf(connection);
    const auto tag = request.getTagName();
    const bool reserved = tag == Msg::clientDescriptor || tag == Msg::requestUID || tag == Msg::setInstanceName
                          || tag == Msg::configChange;
    // Lobby connections are nobody's: they get the bare reply and reach no user.
    if (entry == nullptr)
        return;

    const auto clientId = clientIdOf(connection);
    if (! reserved)
    {
        auto replyText = Link::toText(reply).toStdString();
        owner.clientRequest(clientId, tag.toStdString(), Link::toText(request).toStdString(), replyText);
        if (auto parsed = juce::parseXML(juce::String::fromUTF8(replyText.c_str())))
        {
            reply = *parsed;
            // Whatever the user wrote, the peer must recognise this as the reply it awaits.
            reply.setTagName(tag);
            if (! reply.hasAttribute(Link::replyAttribute()))
                reply.setAttribute(Link::replyAttribute(), "_");
        }
        return;
    }

    if (tag == Msg::clientDescriptor)
    {
        entry->data.manufacturerName = boundedName(request.getStringAttribute(Msg::manufacturerName));
        entry->data.pluginName = boundedName(request.getStringAttribute(Msg::pluginName));
        entry->data.uid = nextClientUid();
        const auto uid = entry->data.uid;
        owner.clientRegistered(clientId, entry->data);
        reply.setAttribute(Msg::uid, juce::String(static_cast<juce::int64>(uid)));
    }
    else if (tag == Msg::requestUID)
    {
        grantRequestedUid(request.getStringAttribute(Msg::value).getLargeIntValue(), connection);
    }
    else if (tag == Msg::setInstanceName)
    {
        setInstanceName(request.getStringAttribute(Msg::value), connection, false);
    }
    else
    {
        handleConfigChange(*entry, request, reply);
    }
}

std::size_t ConnectionHandler::objectCount(const InstanceConfig& config)
{
    std::size_t count = 0;
    for (const auto& group : config.groups)
        count += group.objects.size();
    return count;
}

std::size_t ConnectionHandler::objectsHeldExcept(const ClientEntry& entry) const
{
    std::size_t count = 0;
    for (const auto& [connection, other] : clients)
        if (&other != &entry && other.sharedMemory != nullptr)
            count += objectCount(other.sharedMemory->getConfig());
    return count;
}

void ConnectionHandler::handleConfigChange(ClientEntry& entry, const juce::XmlElement& request,
                                           juce::XmlElement& reply)
{
    auto* connection = entry.connection.get();
    const auto clientId = clientIdOf(connection);
    owner.configChangeBegin();

    std::unique_ptr<SharedMemoryBlock> block;
    const auto config = Msg::readConfigChange(request);
    // All sends together get no more objects than the main plug-in has slots.
    const bool tooMany = config && objectsHeldExcept(entry) + objectCount(*config) > Msg::maxConfigObjects;
    if (config && ! tooMany)
    {
        // A fresh object for the new layout; mappings of the old one stay valid.
        if (entry.sharedMemory != nullptr)
            SharedMemoryBlock::removeSegment(entry.sharedMemory->getName());
        block = std::make_unique<SharedMemoryBlock>(connection->getPipeName().toStdString(), *config);
        if (! block->isValid())
            block.reset();
    }

    if (block == nullptr)
    {
        // Not a success: the client must not map, and the user keeps the previous segment.
        reply.setAttribute(Msg::error, tooMany  ? "too many objects for all sends together"
                                       : config ? "segment set-up failed"
                                                : "invalid configuration");
        owner.configChangeEnd();
        return;
    }

    // The old mapping goes only after the users have taken the new one: an
    // audio thread may read it until then.
    const auto previous = std::move(entry.sharedMemory);
    entry.sharedMemory = std::move(block);
    owner.configReady(clientId, entry.sharedMemory->getConfig());
    owner.configText(clientId, Link::toText(request).toStdString());
    owner.configChangeEnd();
}

void ConnectionHandler::handleAck(Connection* connection, const juce::XmlElement& reply)
{
    if (entryOf(connection) != nullptr)
        owner.clientAck(clientIdOf(connection), reply.getTagName().toStdString(), Link::toText(reply).toStdString());
}

void ConnectionHandler::handleMessage(Connection* connection, const juce::XmlElement& message)
{
    auto* entry = entryOf(connection);
    if (entry == nullptr)
        return;

    if (message.hasTagName(Msg::shutdown))
    {
        owner.clientShutdown(clientIdOf(connection));
        connection->disconnect();
        removeClient(connection, false); // destroys the connection inside its own delivery
        return;
    }
    owner.clientMessage(clientIdOf(connection), message.getTagName().toStdString(),
                        Link::toText(message).toStdString());
}

void ConnectionHandler::grantRequestedUid(std::int64_t uid, Connection* connection)
{
    auto* entry = entryOf(connection);
    // 0 means "no send" to the sources; a held uid would cross-route audio.
    if (entry == nullptr || uid <= 0 || isUidHeld(uid))
    {
        connection->sendValue(Msg::requestedUID, Msg::invalidUid, false);
        return;
    }
    entry->data.uid = uid;
    connection->sendValue(Msg::requestedUID, juce::String(static_cast<juce::int64>(uid)), false);
    owner.uidGranted(clientIdOf(connection), uid);
}

void ConnectionHandler::setInstanceName(const juce::String& name, Connection* connection, bool isNew)
{
    auto* entry = entryOf(connection);
    if (entry == nullptr)
        return;
    entry->data.instanceName = boundedName(name);
    const auto stored = juce::String::fromUTF8(entry->data.instanceName.c_str());
    connection->sendValue(isNew ? Msg::newInstanceName : Msg::validInstanceName, stored, true);
    if (! isNew)
        owner.instanceNameConfirmed(clientIdOf(connection), entry->data.instanceName);
}

Connection& ConnectionHandler::connectionOf(std::int64_t clientId)
{
    return *clients.at(reinterpret_cast<Connection*>(static_cast<std::intptr_t>(clientId))).connection;
}

Connection* ConnectionHandler::findConnection(std::int64_t clientId)
{
    const auto it = clients.find(reinterpret_cast<Connection*>(static_cast<std::intptr_t>(clientId)));
    return it == clients.end() ? nullptr : it->second.connection.get();
}

void* ConnectionHandler::getSharedMemoryBase(std::int64_t clientId)
{
    const auto& entry = clients.at(reinterpret_cast<Connection*>(static_cast<std::intptr_t>(clientId)));
    return entry.sharedMemory != nullptr ? entry.sharedMemory->getBase() : nullptr;
}

void ConnectionHandler::timerCallback()
{
    // A client that left the lobby without opening its pipe never will.
    const auto now = juce::Time::getMillisecondCounter();
    for (auto it = clients.begin(); it != clients.end();)
    {
        const auto& entry = it->second;
        if (! entry.pipeUp && entry.lobbyGoneAtMs != 0
            && now - entry.lobbyGoneAtMs > static_cast<juce::uint32>(options.pipeGraceAfterLobbyMs))
            it = clients.erase(it);
        else
            ++it;
    }

    // A lobby only carries "pipeID"; one its client keeps open past the pipe's
    // own time-out is idle and goes (its client, if real, is registered or retries).
    const auto lobbyLifeMs = static_cast<juce::uint32>(options.pipeOpenTimeoutMs + options.pipeGraceAfterLobbyMs);
    std::vector<Connection*> stale;
    for (const auto& [connection, entry] : lobby)
        if (now - entry.openedAtMs > lobbyLifeMs)
            stale.push_back(connection);
    for (auto* connection : stale)
        dropLobby(connection);
    int idle = 0;
    for (const auto& [connection, entry] : lobby)
        idle += entry.namedAtMs != 0 && now - entry.namedAtMs > static_cast<juce::uint32>(options.idleLobbyMs) ? 1 : 0;
    idleLobbies = idle;

    for (auto& [connection, entry] : lobby)
        if (connection->isMarkedConnected())
            connection->flushQueues();
    for (auto& [connection, entry] : clients)
        if (connection->isMarkedConnected())
            connection->flushQueues();
}
} // namespace SNSDK

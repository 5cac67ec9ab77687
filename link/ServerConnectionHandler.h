#pragma once

#include "link/LinkServer.h"
#include "link/ServerConnection.h"
#include "link/SharedMemoryBlock.h"
#include "platform/FramedConnection.h"
#include "platform/SharedMemory.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace SNSDK
{
// The server's engine: listens on the lobby, gives every client a private pipe,
// keeps one entry per client (pipe, registration data, segment), answers the
// reserved requests, marks its presence on the machine and flushes every
// connection's queues every 20 ms. Everything but the accept loop runs on the
// message thread of the plug-in; it reports through its owner's signals.
class ConnectionHandler : public Platform::FramedConnectionServer,
                          public KZ::Receiver,
                          public ConnectionHandlerBase,
                          private juce::Timer
{
public:
    struct Options
    {
        std::uint32_t magic;
        int port;                     // 0 picks a free port (tests)
        // A client opens its pipe within milliseconds of "pipeID"; until then the
        // lobby and the waiting pipe hold a thread each for anyone on the machine.
        int pipeOpenTimeoutMs = 2000; // a client that does not open its pipe in time is dropped
        // A client closes its lobby as soon as its own end of the pipe is up, which
        // may be reported here before our end is: an entry whose lobby went is kept
        // this long for its pipe before it is dropped.
        int pipeGraceAfterLobbyMs = 500;
        // Lobby connections held at once (each with its reading thread); more are refused.
        int maxLobbyConnections = 32;
        // A lobby whose client has sat on its pipe's name this long (a real client
        // opens the pipe and closes the lobby at once) gives its place to a
        // newcomer when the lobby is full, so idle lobbies cannot lock clients out.
        int idleLobbyMs = 200;
        // Serves the clients of this process only (see Link::ChannelConfig), on
        // another port when the configured one is taken.
        bool ownProcessOnly = false;
    };

    ConnectionHandler(Server& owner, const Options& options);
    ~ConnectionHandler() override;

    bool isValid() const noexcept { return valid; }
    int getPort() const noexcept { return getBoundPort(); }

    void setInstanceName(const juce::String& name, Connection* connection, bool isNew);
    void grantRequestedUid(std::int64_t uid, Connection* connection);

    // For the server interface: the client's pipe; out_of_range for an unknown clientId.
    Connection& connectionOf(std::int64_t clientId);
    Connection* findConnection(std::int64_t clientId);
    void* getSharedMemoryBase(std::int64_t clientId);
    std::size_t getNumClients() const noexcept { return clients.size(); }
    std::size_t getNumLobbyConnections() const noexcept { return lobby.size(); }
    // Listener and message thread: lobby connections accepted and not yet let go.
    int getNumLobbyConnectionsHeld() const noexcept { return lobbyHeld.load(); }

    static std::int64_t clientIdOf(const Connection* connection)
    {
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(connection));
    }

private:
    struct ClientEntry
    {
        std::unique_ptr<Connection> connection;
        ClientData data;
        std::unique_ptr<SharedMemoryBlock> sharedMemory;
        Connection* lobbyConnection = nullptr; // until the pipe is up
        bool pipeUp = false;
        juce::uint32 lobbyGoneAtMs = 0;        // lobby closed while the pipe was not up yet; 0 = not

    };

    void socketAccepted(Platform::StreamSocket socket) override;
    void adoptLobbyConnections();
    void dropLobby(Connection* connection);
    void dropIdlestLobby();
    void onConnectionMade(Connection* connection);
    void onConnectionLost(Connection* connection);
    void handleRequest(Connection* connection, const juce::XmlElement& request, juce::XmlElement& reply) override;
    void handleAck(Connection* connection, const juce::XmlElement& reply) override;
    void handleMessage(Connection* connection, const juce::XmlElement& message) override;
    void timerCallback() override;

    void handleConfigChange(ClientEntry& entry, const juce::XmlElement& request, juce::XmlElement& reply);
    static std::size_t objectCount(const InstanceConfig& config);
    // Objects of the segments all other clients hold.
    std::size_t objectsHeldExcept(const ClientEntry& entry) const;
    std::int64_t nextClientUid();
    bool isUidHeld(std::int64_t uid) const;
    void removeClient(Connection* connection, bool announce);
    ClientEntry* entryOf(Connection* connection);

    bool valid = true;
    std::map<Connection*, ClientEntry> clients;
    struct LobbyEntry
    {
        std::unique_ptr<Connection> connection;
        juce::uint32 openedAtMs = 0;
        juce::uint32 namedAtMs = 0; // "pipeID" sent; 0 = not yet
    };
    std::map<Connection*, LobbyEntry> lobby;
    std::int64_t lastUid = 0;
    Server& owner;
    const Options options;
    Platform::PresenceMarker presenceMarker;
    Platform::PresenceMarker processMarker;

    // Sockets accepted on the listener thread, taken over on the message thread,
    // which alone makes, starts, owns and destroys the lobby connections.
    std::mutex incomingLock;
    std::vector<Platform::StreamSocket> incoming;
    std::atomic<int> lobbyHeld { 0 }; // incoming + lobby
    std::atomic<int> idleLobbies { 0 }; // counted by the timer: places a newcomer may take
    std::atomic<int> evictionsOwed { 0 }; // newcomers taken in over the cap
    std::shared_ptr<ConnectionHandler*> self; // cleared first in the destructor
};
} // namespace SNSDK

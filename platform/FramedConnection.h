#pragma once

#include "platform/LocalSocket.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform
{
// One end of a framed stream between processes of this user: a loopback TCP
// socket or a private Unix-domain socket standing in for a named pipe. Each frame
// is the channel's magic and the payload length (both uint32, little-endian) and
// the payload. A reading thread only reads frames; connectionMade, connectionLost
// and messageReceived always run on the toolkit's message thread.
//
// A stream that breaks (peer gone, write failure or time-out, a frame with
// another magic, a frame over maxFrameBytes) is reported once through
// connectionLost. A stream closed by its owner (disconnect) reports nothing, and
// nothing posted before the close is delivered afterwards.
class FramedConnection
{
public:
    // Frames longer than this end the stream: nothing a peer announces is
    // allocated before this check.
    static constexpr std::uint32_t maxFrameBytes = 1u << 20;
    // Frames read but not yet delivered; the reader waits beyond this, so a peer
    // that floods the stream cannot grow the message queue without limit.
    static constexpr int maxFramesInFlight = 32;
    // Default bound of a write; a frame that cannot leave in time breaks the stream.
    static constexpr int defaultWriteTimeoutMs = 2000;

    // Whether a peer process may use a private socket, given its effective user id.
    using PeerCheck = std::function<bool(uid_t peerUid)>;

    explicit FramedConnection(std::uint32_t magic);
    // Derived classes call disconnect() in their own destructor, before their
    // members go, as the reading thread may still be running.
    virtual ~FramedConnection();

    FramedConnection(const FramedConnection&) = delete;
    FramedConnection& operator=(const FramedConnection&) = delete;

    bool connectToSocket(const juce::String& hostName, int port, int timeoutMs);
    // Connects to the private socket that a peer made with createPipe.
    bool connectToPipe(const juce::String& pipeName, int timeoutMs);
    // Makes the private socket and waits on a thread for one peer that passes the
    // peer check. No peer within acceptTimeoutMs (< 0: no limit) reports a loss.
    // False also when no thread can be started.
    bool createPipe(const juce::String& pipeName, int acceptTimeoutMs);

    // Takes over a socket that a listener accepted. False (the socket closed)
    // when no reading thread can be started.
    bool startWithSocket(StreamSocket socket);

    // Closes without notification; waits for the reading thread to end.
    void disconnect();

    // True while the stream is up (reported made and not broken or closed).
    bool isConnected() const noexcept { return streamUp.load(); }

    // Writes one frame on the calling thread. False when the stream is down or the
    // write failed; a failed write breaks the stream.
    bool sendMessage(const juce::MemoryBlock& payload);

    void setWriteTimeoutMs(int timeoutMs) noexcept { writeTimeoutMs.store(timeoutMs); }
    // Lowers the frame cap for streams that only ever carry short messages (lobbies).
    void setMaxFrameBytes(std::uint32_t bytes) noexcept { frameLimit.store(std::min(bytes, maxFrameBytes)); }
    std::uint32_t getMagic() const noexcept { return magic; }
    juce::String getPipeName() const;

    // Replaces the user-id test of private sockets (the default accepts this user only).
    void setPeerCheck(PeerCheck check);
    // Private sockets then also accept only a peer in this very process.
    void setSameProcessOnly(bool only) noexcept { sameProcessOnly.store(only); }

protected:
    virtual void connectionMade() = 0;
    virtual void connectionLost() = 0;
    virtual void messageReceived(const juce::MemoryBlock& payload) = 0;

private:
    // Shared with posted callbacks; owner is cleared (under lock) when the stream is
    // closed by its owner, so a late callback finds nobody to call.
    struct Delivery
    {
        std::recursive_mutex lock;
        FramedConnection* owner = nullptr;
        std::atomic<int> framesInFlight { 0 };
    };

    bool beginStream(StreamSocket newSocket);
    void readLoop(std::shared_ptr<Delivery> delivery);
    void acceptLoop(std::shared_ptr<Delivery> delivery, int acceptTimeoutMs);
    void postMade(const std::shared_ptr<Delivery>& delivery);
    void postLost(const std::shared_ptr<Delivery>& delivery);
    bool peerAllowed(const StreamSocket& candidate);
    void breakStream();

    const std::uint32_t magic;
    std::atomic<int> writeTimeoutMs { defaultWriteTimeoutMs };
    std::atomic<std::uint32_t> frameLimit { maxFrameBytes };
    std::atomic<bool> streamUp { false };
    std::atomic<bool> lossReported { false };
    std::atomic<bool> sameProcessOnly { false };

    StreamSocket socket;
    StreamListener pipeListener;
    std::thread worker;             // accepts (pipe server side), then reads
    std::shared_ptr<Delivery> delivery;
    std::mutex writeLock;           // one frame at a time on the stream
    mutable std::mutex stateLock;   // pipeName and peerCheck
    juce::String pipeName;
    PeerCheck peerCheck;
};

// Accepts loopback TCP connections on a thread of its own and hands each socket
// to socketAccepted on that thread. The implementer decides who owns the
// connection made for it; starting that connection on the thread that owns it
// keeps its reading thread's hand-over in one place.
class FramedConnectionServer
{
public:
    FramedConnectionServer() = default;
    // Derived classes call stop() in their destructor.
    virtual ~FramedConnectionServer();

    FramedConnectionServer(const FramedConnectionServer&) = delete;
    FramedConnectionServer& operator=(const FramedConnectionServer&) = delete;

    // Listens on 127.0.0.1 only; port 0 picks a free port.
    bool beginWaitingForSocket(int port);
    void stop();
    int getBoundPort() const noexcept { return listener.getPort(); }

protected:
    // Listener thread. A socket the implementer lets go is refused (closed).
    virtual void socketAccepted(StreamSocket socket) = 0;

private:
    void run();

    StreamListener listener;
    std::thread thread;
};
} // namespace Platform

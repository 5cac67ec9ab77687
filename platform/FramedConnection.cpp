#include "platform/FramedConnection.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

namespace Platform
{
namespace
{
constexpr std::size_t headerBytes = 8;

void writeLittleEndian32(std::uint8_t* destination, std::uint32_t value)
{
    destination[0] = static_cast<std::uint8_t>(value);
    destination[1] = static_cast<std::uint8_t>(value >> 8);
    destination[2] = static_cast<std::uint8_t>(value >> 16);
    destination[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t readLittleEndian32(const std::uint8_t* source)
{
    return static_cast<std::uint32_t>(source[0]) | (static_cast<std::uint32_t>(source[1]) << 8)
           | (static_cast<std::uint32_t>(source[2]) << 16) | (static_cast<std::uint32_t>(source[3]) << 24);
}

bool isThisUser(uid_t peerUid)
{
    return peerUid == ::geteuid();
}
} // namespace

FramedConnection::FramedConnection(std::uint32_t channelMagic) : magic(channelMagic), peerCheck(isThisUser) {}

FramedConnection::~FramedConnection()
{
    disconnect();
}

juce::String FramedConnection::getPipeName() const
{
    const std::lock_guard<std::mutex> guard(stateLock);
    return pipeName;
}

void FramedConnection::setPeerCheck(PeerCheck check)
{
    const std::lock_guard<std::mutex> guard(stateLock);
    peerCheck = check ? std::move(check) : PeerCheck(isThisUser);
}

bool FramedConnection::peerAllowed(const StreamSocket& candidate)
{
    uid_t uid = 0;
    if (! candidate.getPeerUid(uid))
        return false;
    pid_t pid = 0;
    if (sameProcessOnly.load() && (! candidate.getPeerProcess(pid) || pid != ::getpid()))
        return false;
    PeerCheck check;
    {
        const std::lock_guard<std::mutex> guard(stateLock);
        check = peerCheck;
    }
    return check(uid);
}

bool FramedConnection::connectToSocket(const juce::String& hostName, int port, int timeoutMs)
{
    disconnect();
    // The link is machine-local: only loopback names are accepted.
    if (hostName != "localhost" && hostName != "127.0.0.1")
        return false;

    auto newSocket = StreamSocket::connectLoopback(port, timeoutMs);
    if (! newSocket.isOpen())
        return false;
    return beginStream(std::move(newSocket));
}

bool FramedConnection::connectToPipe(const juce::String& name, int timeoutMs)
{
    disconnect();
    const auto path = localSocketPath(name.toStdString());
    if (path.empty())
        return false;

    auto newSocket = StreamSocket::connectLocal(path, timeoutMs);
    // The other end must be one of ours too.
    if (! newSocket.isOpen() || ! peerAllowed(newSocket))
        return false;

    {
        const std::lock_guard<std::mutex> guard(stateLock);
        pipeName = name;
    }
    return beginStream(std::move(newSocket));
}

bool FramedConnection::createPipe(const juce::String& name, int acceptTimeoutMs)
{
    disconnect();
    const auto path = localSocketPath(name.toStdString());
    if (path.empty())
        return false;

    {
        const std::lock_guard<std::mutex> guard(stateLock);
        if (! pipeListener.listenLocal(path))
            return false;
        pipeName = name;
    }

    auto newDelivery = std::make_shared<Delivery>();
    newDelivery->owner = this;
    delivery = newDelivery;
    lossReported = false;
    try
    {
        worker = std::thread([this, newDelivery, acceptTimeoutMs] { acceptLoop(newDelivery, acceptTimeoutMs); });
    }
    catch (const std::system_error&)
    {
        // Out of threads: no pipe, as if it could not be made.
        disconnect();
        return false;
    }
    return true;
}

bool FramedConnection::startWithSocket(StreamSocket newSocket)
{
    disconnect();
    return newSocket.isOpen() && beginStream(std::move(newSocket));
}

bool FramedConnection::beginStream(StreamSocket newSocket)
{
    auto newDelivery = std::make_shared<Delivery>();
    newDelivery->owner = this;
    delivery = newDelivery;
    lossReported = false;
    {
        const std::lock_guard<std::mutex> guard(writeLock);
        socket = std::move(newSocket);
    }
    streamUp = true;
    try
    {
        // Announced by the reading thread itself, before anything it reads, so a
        // stream refused for want of a thread announces nothing.
        worker = std::thread([this, newDelivery] {
            postMade(newDelivery);
            readLoop(newDelivery);
        });
    }
    catch (const std::system_error&)
    {
        // Out of threads (a host under a flood of connections): the stream is refused.
        disconnect();
        return false;
    }
    return true;
}

void FramedConnection::acceptLoop(std::shared_ptr<Delivery> streamDelivery, int acceptTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(acceptTimeoutMs < 0 ? 0 : acceptTimeoutMs);

    for (;;)
    {
        int wait = -1;
        if (acceptTimeoutMs >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }

        auto candidate = wait == 0 ? StreamSocket() : pipeListener.accept(wait);
        if (! candidate.isOpen())
        {
            // Either the owner closed us (nobody to tell) or nobody came in time.
            postLost(streamDelivery);
            return;
        }
        if (! peerAllowed(candidate))
            continue; // refused peer: closed, keep waiting for ours

        {
            // Nobody else may reach this pipe once its peer is in.
            const std::lock_guard<std::mutex> guard(stateLock);
            pipeListener.close();
        }
        {
            const std::lock_guard<std::recursive_mutex> guard(streamDelivery->lock);
            if (streamDelivery->owner == nullptr)
                return; // closed by the owner meanwhile
            const std::lock_guard<std::mutex> writeGuard(writeLock);
            socket = std::move(candidate);
            streamUp = true;
        }
        postMade(streamDelivery);
        readLoop(streamDelivery);
        return;
    }
}

void FramedConnection::readLoop(std::shared_ptr<Delivery> streamDelivery)
{
    for (;;)
    {
        std::uint8_t header[headerBytes];
        if (socket.readExactly(header, headerBytes) != IoResult::ok)
            break;

        // A foreign magic or an absurd length means the stream is not ours or is
        // out of step; there is no resynchronising a byte stream, so it ends.
        if (readLittleEndian32(header) != magic)
            break;
        const auto length = readLittleEndian32(header + 4);
        if (length == 0)
            continue;
        if (length > frameLimit.load())
            break;

        // Backpressure: wait while the message thread is behind; a close by the
        // owner (delivery cleared) or a broken stream ends the wait.
        while (streamDelivery->framesInFlight.load() >= maxFramesInFlight && streamUp.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (! streamUp.load())
            break;

        juce::MemoryBlock payload(length, false);
        if (socket.readExactly(payload.getData(), length) != IoResult::ok)
            break;

        ++streamDelivery->framesInFlight;
        const bool posted = juce::MessageManager::callAsync([streamDelivery, frame = std::move(payload)] {
            const std::lock_guard<std::recursive_mutex> guard(streamDelivery->lock);
            --streamDelivery->framesInFlight;
            if (auto* owner = streamDelivery->owner)
                owner->messageReceived(frame);
        });
        if (! posted)
            --streamDelivery->framesInFlight;
    }

    streamUp = false;
    postLost(streamDelivery);
}

void FramedConnection::postMade(const std::shared_ptr<Delivery>& streamDelivery)
{
    juce::MessageManager::callAsync([streamDelivery] {
        const std::lock_guard<std::recursive_mutex> guard(streamDelivery->lock);
        if (auto* owner = streamDelivery->owner)
            owner->connectionMade();
    });
}

void FramedConnection::postLost(const std::shared_ptr<Delivery>& streamDelivery)
{
    if (lossReported.exchange(true))
        return;
    juce::MessageManager::callAsync([streamDelivery] {
        const std::lock_guard<std::recursive_mutex> guard(streamDelivery->lock);
        auto* owner = streamDelivery->owner;
        // One loss per stream: a reconnect or close by the owner makes this stale.
        streamDelivery->owner = nullptr;
        if (owner != nullptr)
            owner->connectionLost();
    });
}

void FramedConnection::breakStream()
{
    streamUp = false;
    socket.shutdown(); // the reading thread sees the end and reports the loss
}

bool FramedConnection::sendMessage(const juce::MemoryBlock& payload)
{
    if (! streamUp.load() || payload.getSize() > maxFrameBytes)
        return false;

    std::vector<std::uint8_t> frame(headerBytes + payload.getSize());
    writeLittleEndian32(frame.data(), magic);
    writeLittleEndian32(frame.data() + 4, static_cast<std::uint32_t>(payload.getSize()));
    if (payload.getSize() > 0)
        std::memcpy(frame.data() + headerBytes, payload.getData(), payload.getSize());

    const std::lock_guard<std::mutex> guard(writeLock);
    if (! streamUp.load())
        return false;
    if (socket.writeAll(frame.data(), frame.size(), writeTimeoutMs.load()) != IoResult::ok)
    {
        breakStream();
        return false;
    }
    return true;
}

void FramedConnection::disconnect()
{
    if (auto current = delivery)
    {
        const std::lock_guard<std::recursive_mutex> guard(current->lock);
        current->owner = nullptr;
    }
    streamUp = false;
    {
        const std::lock_guard<std::mutex> guard(stateLock);
        pipeListener.stop();
    }
    socket.shutdown();

    if (worker.joinable())
    {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach(); // cannot happen through our own callbacks; never self-join
        else
            worker.join();
    }

    {
        const std::lock_guard<std::mutex> guard(writeLock);
        socket.close();
    }
    {
        const std::lock_guard<std::mutex> guard(stateLock);
        pipeListener.close();
        pipeName = {};
    }
    delivery.reset();
}

FramedConnectionServer::~FramedConnectionServer()
{
    stop();
}

bool FramedConnectionServer::beginWaitingForSocket(int port)
{
    stop();
    if (! listener.listenLoopback(port))
        return false;
    try
    {
        thread = std::thread([this] { run(); });
    }
    catch (const std::system_error&)
    {
        listener.close();
        return false;
    }
    return true;
}

void FramedConnectionServer::stop()
{
    listener.stop();
    if (thread.joinable())
        thread.join();
    listener.close();
}

void FramedConnectionServer::run()
{
    while (! listener.isStopped())
    {
        auto accepted = listener.accept(-1);
        if (! accepted.isOpen())
        {
            if (listener.isStopped())
                return;
            // accept() ends only on stop or a hard error; do not spin on the latter.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        socketAccepted(std::move(accepted));
    }
}
} // namespace Platform

#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace Platform
{
// Stream sockets between processes of one machine: loopback TCP and Unix-domain
// sockets in a folder only this user can enter. No toolkit types, no threads.

enum class IoResult
{
    ok,
    closed,   // the peer closed its end, or shutdown() was called
    timedOut,
    failed
};

// An owned, connected stream socket. Move-only.
class StreamSocket
{
public:
    StreamSocket() = default;
    explicit StreamSocket(int descriptor) noexcept : fd(descriptor) {}
    ~StreamSocket() { close(); }

    StreamSocket(StreamSocket&& other) noexcept : fd(other.fd.exchange(-1)) {}
    StreamSocket& operator=(StreamSocket&& other) noexcept;
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    // Connects to 127.0.0.1:port; an invalid socket on refusal or after timeoutMs.
    static StreamSocket connectLoopback(int port, int timeoutMs);
    // Connects to the Unix-domain socket at path; invalid on failure or after timeoutMs.
    static StreamSocket connectLocal(const std::string& path, int timeoutMs);

    bool isOpen() const noexcept { return fd.load() >= 0; }

    // Writes every byte or fails; timeoutMs < 0 waits without limit. A partial
    // write leaves the stream unusable, so callers close it on anything but ok.
    IoResult writeAll(const void* data, std::size_t size, int timeoutMs);
    // Blocks until size bytes arrived, the peer closed, or shutdown() was called.
    IoResult readExactly(void* data, std::size_t size);

    // Wakes a reader blocked in readExactly on another thread; the descriptor stays open.
    void shutdown() noexcept;
    void close() noexcept;

    // Bounds every later readExactly (0: no limit); a read that runs out fails.
    bool setReceiveTimeoutMs(int timeoutMs) noexcept;

    // The user id at the other end: of the peer process (Unix-domain), or of
    // the peer socket's owner (loopback TCP). False when the machine cannot tell.
    bool getPeerUid(uid_t& uid) const noexcept;
    // The id of that process (Unix-domain only).
    bool getPeerProcess(pid_t& pid) const noexcept;
    // True only when the peer is known to belong to another user.
    bool isPeerAnotherUser() const noexcept;

private:
    std::atomic<int> fd { -1 };
};

// A listening socket. accept() and stop() may be called from different threads.
class StreamListener
{
public:
    StreamListener() = default;
    ~StreamListener() { close(); }
    StreamListener(const StreamListener&) = delete;
    StreamListener& operator=(const StreamListener&) = delete;

    // Binds 127.0.0.1 only: the lobby must not be reachable from other machines.
    // Port 0 picks a free port; getPort() tells which.
    bool listenLoopback(int port);
    // Binds a Unix-domain socket at path, replacing a stale socket file left there.
    bool listenLocal(const std::string& path);

    int getPort() const noexcept { return port; }
    bool isListening() const noexcept { return fd.load() >= 0; }
    bool isStopped() const noexcept { return stopped.load(); }

    // Waits up to timeoutMs (< 0: until stop()) for one connection.
    StreamSocket accept(int timeoutMs);
    // Makes a waiting accept() return; further accepts fail.
    void stop() noexcept;
    // Closes the socket and removes the socket file of listenLocal.
    void close() noexcept;

private:
    std::atomic<int> fd { -1 };
    std::atomic<bool> stopped { false };
    int port = 0;
    std::string localPath;
};

// Names that may become a socket file name: 1 to 64 letters, digits, '-' or '_'.
// Pipe names arrive from other processes, so nothing else may reach the file system.
bool isValidLocalName(const std::string& name);

// Full path of the Unix-domain socket for a pipe name, inside a per-user folder
// (mode 0700, owned by this user; created when missing). Empty when the name is
// invalid, the folder cannot be made safe, or the path would be too long.
std::string localSocketPath(const std::string& name);
} // namespace Platform

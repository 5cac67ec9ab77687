/*
 * Connects, serves and identifies byte streams between processes of one machine, over loopback TCP
 * or Unix-domain sockets. A name becomes a path through localSocketPath, a listener binds that
 * path or a port, and both accept and the connect functions hand back a StreamSocket that owns one
 * descriptor. Failure to connect or accept yields a socket holding -1, while transfers report an
 * IoResult. The descriptor is atomic and each method loads it once, so shutdown or stop on one
 * thread can end a wait on another. Closing releases the number itself, so it belongs after those
 * waits have returned.
 */
#include "platform/LocalSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Platform
{
namespace
{
using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and never goes negative, since poll would take a negative wait
// as "forever". With 0.4 ms left it returns 0, which callers treat as expired.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool setNonBlocking(int fd, bool nonBlocking)
{
    // Reads the present flags first so that only O_NONBLOCK changes and any other status flag
    // survives.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(fd, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

// Connects a fresh socket with a bounded wait, then hands it back in blocking mode.
int connectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs)
{
    if (! setNonBlocking(fd, true))
        return -1;

    if (::connect(fd, address, length) != 0)
    {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return -1;

        pollfd p { fd, POLLOUT, 0 };
        int result;
        do
            result = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        while (result < 0 && errno == EINTR);
        if (result <= 0)
            return -1;

        // Writability only says that the attempt has ended, not how. SO_ERROR holds the outcome: 0
        // when connected, ECONNREFUSED when nobody listens on the port.
        int error = 0;
        socklen_t errorLength = sizeof(error);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0)
            return -1;
    }

    // readExactly relies on recv to sleep until data arrives; on a socket left non-blocking it
    // would fail with EAGAIN whenever the buffer was empty.
    return setNonBlocking(fd, false) ? 0 : -1;
}

bool fillLocalAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The path must fit together with its terminating zero. With the 108-byte sun_path of Linux,
    // 107 characters pass and 108 are refused rather than cut short, which would name a different
    // file.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A folder is private when it is a real directory of ours that nobody else may enter.
bool isPrivateFolder(const std::string& path)
{
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link fails the directory test even when it
    // points to a private folder.
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    // The mask 077 covers all group and other bits: mode 0700 gives 0 and passes, while 0750
    // leaves 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Prefers a subfolder of XDG_RUNTIME_DIR, if that is an absolute path and itself private, and
// otherwise uses a folder in /tmp with the user id in its name. Both ends must see the same
// environment to arrive at the same folder. Empty means that no private folder could be had.
std::string privateFolder()
{
    std::string base;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/'
                                                              && isPrivateFolder(runtime))
        base = std::string(runtime) + "/tessaril-link";
    else
        base = "/tmp/tessaril-link-" + std::to_string(::geteuid());

    // EEXIST is the normal case from the second call on, so it goes on to the check below instead
    // of failing.
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // An existing folder (perhaps planted by someone else) must pass the same test.
    return isPrivateFolder(base) ? base : std::string();
}
} // namespace

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept
{
    if (this != &other)
    {
        // The old descriptor must be released before it is overwritten, or it would leak. The
        // exchange leaves -1 in the source, so exactly one object closes the number later.
        close();
        fd.store(other.fd.exchange(-1));
    }
    return *this;
}

StreamSocket StreamSocket::connectLoopback(int port, int timeoutMs)
{
    // Port 0 is refused here although listenLoopback accepts it: it asks for a free port when
    // binding and names no destination. The check also keeps the cast to 16 bits from wrapping, as
    // 65537 would become 1.
    if (port <= 0 || port > 65535)
        return {};

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    if (connectWithTimeout(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address), timeoutMs) != 0)
    {
        ::close(fd);
        return {};
    }

    // Without TCP_NODELAY, small writes may be held back until earlier data is acknowledged. The
    // result is not checked because the connection works either way.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return StreamSocket(fd);
}

StreamSocket StreamSocket::connectLocal(const std::string& path, int timeoutMs)
{
    sockaddr_un address;
    if (! fillLocalAddress(path, address))
        return {};

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};

    if (connectWithTimeout(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address), timeoutMs) != 0)
    {
        ::close(fd);
        return {};
    }
    return StreamSocket(fd);
}

IoResult StreamSocket::writeAll(const void* data, std::size_t size, int timeoutMs)
{
    const int descriptor = fd.load();
    if (descriptor < 0)
        return IoResult::failed;

    // One deadline covers the whole buffer, however many partial sends it takes, so a peer that
    // reads slowly cannot stretch the limit with each piece.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    auto* bytes = static_cast<const char*>(data);

    while (size > 0)
    {
        // Never block inside send: a reader that stopped reading must not hang the caller.
        const ssize_t written = ::send(descriptor, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0)
        {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd p { descriptor, POLLOUT, 0 };
            const int wait = timeoutMs < 0 ? -1 : remainingMs(deadline);
            // A timeout of 0 still sends whatever the kernel buffer takes at once, and gives up
            // only when the first wait would be needed.
            if (timeoutMs >= 0 && wait == 0)
                return IoResult::timedOut;
            const int ready = ::poll(&p, 1, wait);
            if (ready == 0)
                return IoResult::timedOut;
            if (ready < 0 && errno != EINTR)
                return IoResult::failed;
            if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                return IoResult::closed;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET) ? IoResult::closed : IoResult::failed;
    }
    return IoResult::ok;
}

// Loops because recv may return fewer bytes than asked for: a request for 100 may arrive as 60 and
// then 40. A size of 0 returns ok without touching the socket.
IoResult StreamSocket::readExactly(void* data, std::size_t size)
{
    const int descriptor = fd.load();
    if (descriptor < 0)
        return IoResult::failed;

    auto* bytes = static_cast<char*>(data);
    while (size > 0)
    {
        const ssize_t got = ::recv(descriptor, bytes, size, 0);
        if (got > 0)
        {
            bytes += got;
            size -= static_cast<std::size_t>(got);
            continue;
        }
        // End of stream counts as closed even if part of the data has already been stored, so the
        // buffer is complete only when the result is ok.
        if (got == 0)
            return IoResult::closed;
        if (errno == EINTR)
            continue;
        // A limit set by setReceiveTimeoutMs shows up here as EAGAIN and is therefore reported as
        // failed, not timedOut.
        return errno == ECONNRESET ? IoResult::closed : IoResult::failed;
    }
    return IoResult::ok;
}

void StreamSocket::shutdown() noexcept
{
    const int descriptor = fd.load();
    if (descriptor >= 0)
        ::shutdown(descriptor, SHUT_RDWR);
}

void StreamSocket::close() noexcept
{
    // Taking the number and leaving -1 is one atomic step, so repeated calls close it once and
    // cannot hit a descriptor that the system has since reused.
    const int descriptor = fd.exchange(-1);
    if (descriptor >= 0)
        ::close(descriptor);
}

bool StreamSocket::setReceiveTimeoutMs(int timeoutMs) noexcept
{
    const int descriptor = fd.load();
    if (descriptor < 0 || timeoutMs < 0)
        return false;
    timeval limit {};
    // Splits the limit into the two timeval fields, as tv_usec must stay below one million: 1500
    // ms becomes 1 s and 500000 µs.
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    return ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)) == 0;
}

namespace
{
// The owner of a loopback TCP peer: the kernel's socket table lists the peer's
// socket with its own address as local and ours as remote, and its owner's uid.
bool loopbackPeerUid(int descriptor, uid_t& uid) noexcept
{
    sockaddr_in self {}, peer {};
    socklen_t length = sizeof(self);
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&self), &length) != 0 || self.sin_family != AF_INET)
        return false;
    length = sizeof(peer);
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return false;
    // Addresses as the table prints them: the raw network-order word in hex, then the port.
    unsigned wantLocal = peer.sin_addr.s_addr, wantLocalPort = ntohs(peer.sin_port);
    // The roles are swapped on purpose, because the entry sought is the peer's: its local end is
    // our remote end. Searching with our own view would find our socket and report our own uid.
    unsigned wantRemote = self.sin_addr.s_addr, wantRemotePort = ntohs(self.sin_port);

    FILE* table = std::fopen("/proc/net/tcp", "re");
    if (table == nullptr)
        return false;
    bool found = false;
    char line[512];
    while (! found && std::fgets(line, sizeof(line), table) != nullptr)
    {
        unsigned local = 0, localPort = 0, remote = 0, remotePort = 0, owner = 0;
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %*X %*X:%*X %*X:%*X %*X %u", &local, &localPort, &remote,
                        &remotePort, &owner)
                == 5
            && local == wantLocal && localPort == wantLocalPort && remote == wantRemote
            && remotePort == wantRemotePort)
        {
            uid = static_cast<uid_t>(owner);
            found = true;
        }
    }
    std::fclose(table);
    return found;
}
} // namespace

bool StreamSocket::getPeerUid(uid_t& uid) const noexcept
{
    const int descriptor = fd.load();
    if (descriptor < 0)
        return false;
    sockaddr_storage address {};
    socklen_t addressLength = sizeof(address);
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0)
        return false;
    // SO_PEERCRED describes Unix-domain peers only, so TCP sockets take the route through the
    // kernel's table.
    if (address.ss_family == AF_INET)
        return loopbackPeerUid(descriptor, uid);
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    uid = credentials.uid;
    return true;
}

bool StreamSocket::getPeerProcess(pid_t& pid) const noexcept
{
    const int descriptor = fd.load();
    if (descriptor < 0)
        return false;
    sockaddr_storage address {};
    socklen_t addressLength = sizeof(address);
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0
        || address.ss_family != AF_UNIX)
        return false;
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    // The kernel records these credentials when the connection is made, so the pid does not follow
    // a descriptor later handed to another process.
    pid = credentials.pid;
    return true;
}

// False covers two cases, a peer of the same user and a peer whose uid could not be found. Callers
// that must tell them apart need getPeerUid.
bool StreamSocket::isPeerAnotherUser() const noexcept
{
    uid_t peer = 0;
    return getPeerUid(peer) && peer != ::geteuid();
}

bool StreamListener::listenLoopback(int requestedPort)
{
    // Closing first means that a failed call leaves the listener closed and stopped, whatever it
    // was serving before.
    close();
    if (requestedPort < 0 || requestedPort > 65535)
        return false;

    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;

    // Lets a restarted program bind its fixed port again while old connections still linger in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(requestedPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    socklen_t length = sizeof(address);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(descriptor, SOMAXCONN) != 0
        || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(descriptor);
        return false;
    }

    // The address was read back after bind, so this is the real port even when 0 was requested.
    // The descriptor is stored last, after the flag that close() raised has been cleared, or
    // accept would return at once.
    port = ntohs(address.sin_port);
    stopped = false;
    fd.store(descriptor);
    return true;
}

bool StreamListener::listenLocal(const std::string& path)
{
    close();
    sockaddr_un address;
    if (! fillLocalAddress(path, address))
        return false;

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;

    // The folder is ours alone, so a socket file already there is a leftover of a
    // crashed process of this user, never someone else's.
    struct stat info {};
    // Only a socket is removed. A regular file or folder of that name stays, and bind then fails
    // because the path is taken.
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(path.c_str());

    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(descriptor);
        return false;
    }
    ::chmod(path.c_str(), 0600);
    // Clients are refused until listen succeeds, so the file mode is already narrowed when the
    // first one can connect. On failure the file is removed by hand, as localPath is not yet set
    // and close() would not know of it.
    if (::listen(descriptor, 4) != 0)
    {
        ::close(descriptor);
        ::unlink(path.c_str());
        return false;
    }

    localPath = path;
    port = 0;
    stopped = false;
    fd.store(descriptor);
    return true;
}

StreamSocket StreamListener::accept(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);

    for (;;)
    {
        const int descriptor = fd.load();
        if (descriptor < 0 || stopped.load())
            return {};

        // Short slices so that stop() is seen promptly even where shutdown does not wake poll.
        const int slice = timeoutMs < 0 ? 50 : std::min(50, remainingMs(deadline));
        // A timeout of 120 ms is waited out in slices of about 50, 50 and 20 ms.
        pollfd p { descriptor, POLLIN, 0 };
        const int ready = ::poll(&p, 1, slice);
        // Checked again because stop() may have run during the wait, and its shutdown can itself
        // wake poll.
        if (stopped.load())
            return {};
        if (ready > 0 && (p.revents & POLLIN) != 0)
        {
            const int accepted = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0)
                return StreamSocket(accepted);
            // These errors concern an interrupted call or a client that gave up while queued, not
            // the listener, so the loop carries on.
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                return {};
        }
        else if (ready < 0 && errno != EINTR)
        {
            return {};
        }
        // Tested after polling, so a timeout of 0 still picks up a connection that is already
        // waiting.
        if (timeoutMs >= 0 && remainingMs(deadline) == 0)
            return {};
    }
}

// Keeps the descriptor and the socket file, so a thread inside accept never polls a reused number.
// isListening() remains true until close().
void StreamListener::stop() noexcept
{
    stopped = true;
    const int descriptor = fd.load();
    if (descriptor >= 0)
        ::shutdown(descriptor, SHUT_RDWR);
}

void StreamListener::close() noexcept
{
    stopped = true;
    const int descriptor = fd.exchange(-1);
    if (descriptor >= 0)
        ::close(descriptor);
    // Empty for loopback listeners and after an earlier close, so a file that another listener has
    // since created at the path is not removed by a repeated call.
    if (! localPath.empty())
    {
        ::unlink(localPath.c_str());
        localPath.clear();
    }
}

bool isValidLocalName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name)
    {
        // Explicit ranges keep the answer independent of the locale. Neither '/' nor '.' is
        // allowed, so "../x" fails at its first character and a name cannot leave the folder.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                        || c == '_';
        if (! ok)
            return false;
    }
    return true;
}

std::string localSocketPath(const std::string& name)
{
    if (! isValidLocalName(name))
        return {};
    const auto folder = privateFolder();
    if (folder.empty())
        return {};
    auto path = folder + "/" + name + ".sock";
    // Applies the same limit as fillLocalAddress, so a path returned from here also fits when
    // connecting or listening.
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}
} // namespace Platform

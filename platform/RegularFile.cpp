#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
struct Descriptor
{
    explicit Descriptor(int newFd) : fd(newFd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};
} // namespace

FileReadStatus readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<char>& contents)
{
    contents.clear();
    if (path.empty() || path.find('\0') != std::string::npos)
        return FileReadStatus::notFound;

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileReadStatus::notFound : FileReadStatus::failed;
    const Descriptor file(fd);

    // What was opened decides, not the name: a link is judged by its target.
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return FileReadStatus::failed;
    if (! S_ISREG(info.st_mode))
        return FileReadStatus::notRegular;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
        return FileReadStatus::tooLarge;

    // The size may change while reading: read to the end, never past the limit.
    contents.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;)
    {
        if (filled == contents.size())
        {
            if (contents.size() > maxBytes)
            {
                contents.clear();
                return FileReadStatus::tooLarge;
            }
            // Room to find out whether it has grown, up to one byte past the limit.
            const auto room = std::min<std::size_t>(maxBytes - contents.size(), 1u << 16);
            contents.resize(contents.size() + std::max<std::size_t>(room, 1));
        }
        const auto got = ::read(file.fd, contents.data() + filled, contents.size() - filled);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            contents.clear();
            return FileReadStatus::failed;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    contents.resize(filled);
    return FileReadStatus::ok;
}

const char* describe(FileReadStatus status) noexcept
{
    switch (status)
    {
        case FileReadStatus::ok: return "read";
        case FileReadStatus::notFound: return "file not found";
        case FileReadStatus::notRegular: return "not a regular file";
        case FileReadStatus::tooLarge: return "file too large";
        case FileReadStatus::failed: return "cannot read the file";
    }
    return "cannot read the file";
}
} // namespace Platform

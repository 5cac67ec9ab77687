#include "TestIsolation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace TestSupport
{
namespace
{
std::string root;
std::vector<std::uint32_t> magics; // of the channels whose names this process removes at exit

// A loopback port nobody listens on now (and, for the MPEG-H side, the one above).
int freeLoopbackPort()
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        if (port >= 1024 && port <= 65534)
            return port;
    }
    return 0;
}

void cleanUp()
{
    std::error_code ignored;
    if (! root.empty())
        std::filesystem::remove_all(root, ignored);
    // Markers and segments of this run's channels only (the magics are its own).
    for (auto magic : magics)
    {
        const auto decimal = std::to_string(magic);
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored))
        {
            const auto name = entry.path().filename().string();
            if (name == "NSDKSERVER" + decimal || name.rfind("NSDKSERVER" + decimal + "P", 0) == 0
                || name.rfind("NSDKSHAREDMEM" + decimal, 0) == 0)
                std::filesystem::remove(entry.path(), ignored);
        }
    }
}
} // namespace

void isolateFromTheMachine()
{
    // A child of an isolated run (a second process of a test) shares its parent's machine.
    if (const char* inherited = std::getenv("TESSARIL_TEST_ROOT"); inherited != nullptr && *inherited != 0)
    {
        struct stat info {};
        if (::stat(inherited, &info) == 0 && S_ISDIR(info.st_mode))
            return;
    }
    char pattern[] = "/tmp/tessaril-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        std::abort();
    root = pattern;
    ::setenv("TESSARIL_TEST_ROOT", root.c_str(), 1);
    // HOME and the XDG folders too, so nothing reads or writes the user's
    // files (installed presets and layouts, settings) either.
    const std::pair<const char*, const char*> folders[] = {
        { "XDG_RUNTIME_DIR", "runtime" },
        { "TESSARIL_PROGRAM_FOLDER", "program" },
        { "HOME", "home" },
        { "XDG_DATA_HOME", "home/.local/share" },
        { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_CACHE_HOME", "home/.cache" },
        { "XDG_STATE_HOME", "home/.local/state" },
    };
    for (const auto& [variable, relative] : folders)
    {
        const std::filesystem::path folder = std::filesystem::path(root) / relative;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || ::chmod(folder.c_str(), 0700) != 0)
            std::abort();
        ::setenv(variable, folder.c_str(), 1);
    }

    const int port = freeLoopbackPort();
    if (port == 0)
        std::abort();
    ::setenv("TESSARIL_LINK_PORT", std::to_string(port).c_str(), 1);
    // As Link::sendChannelOfProcess and mpeghChannelOfProcess derive them.
    magics.push_back(0xFEED0000u | static_cast<std::uint32_t>(port));
    magics.push_back(0x3EEC0000u | static_cast<std::uint32_t>(port + 1));
    std::atexit(cleanUp);
}

void removeChannelNamesAtExit(unsigned magic)
{
    magics.push_back(magic);
}
} // namespace TestSupport

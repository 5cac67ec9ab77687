/*
 * Moves the process's user folders into one new temporary tree, which an exit handler deletes. The
 * path in folder() links the two: while it is empty nothing has been set up, and once it is set
 * further calls return at once.
 */
#include "TemporaryUserFolders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
std::string& folder()
{
    // The string is constructed before atexit registers removeFolder, so at exit the handler runs
    // first and still finds a live path.
    static std::string path;
    return path;
}

void removeFolder()
{
    std::error_code ignored;
    if (! folder().empty())
        std::filesystem::remove_all(folder(), ignored);
}
} // namespace

namespace TessarilTest
{
void useTemporaryUserFolders()
{
    if (! folder().empty())
        return;
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    // mkdtemp replaces the X's in this buffer, so the string must be writable and is copied to
    // folder() only afterwards.
    std::string pattern = (base / "tessaril-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("tessaril tests: no temporary user folder");
        std::exit(1);
    }
    folder() = pattern;
    std::atexit(removeFolder);

    const std::filesystem::path root(pattern);
    const std::pair<const char*, const char*> variables[] = {
        { "HOME", "home" },
        { "XDG_DATA_HOME", "home/.local/share" },
        { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_CACHE_HOME", "home/.cache" },
        { "XDG_STATE_HOME", "home/.local/state" },
        // The plug-ins' stand-in for the machine's program folder.
        { "TESSARIL_PROGRAM_FOLDER", "program" },
    };
    for (const auto& [name, relative] : variables)
    {
        const auto path = root / relative;
        std::filesystem::create_directories(path, error);
        ::setenv(name, path.c_str(), 1);
    }
}
} // namespace TessarilTest

/*
 * Finds the program and builds its argument list, then forks twice. The middle process passes on,
 * through its exit status, whether the second fork worked, and that short-lived process is the
 * only one the caller waits for.
 */
#include "platform/DetachedProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Platform
{
namespace
{
bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    // Directories often carry the execute bit too, so the path must also be a regular file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Resolved before forking: after fork only async-signal-safe calls may run.
std::string resolve(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield one last empty entry; an empty entry stands for the
    // current folder.
    while (start <= folders.size())
    {
        const size_t end = folders.find(':', start);
        const auto folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (isExecutableFile(candidate))
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}
} // namespace

bool startDetached(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    const auto program = resolve(arguments.front());
    if (program.empty())
        return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // These point into the caller's strings, which outlive the forks. argv[0] stays as given,
    // while execv gets the resolved path.
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // Both children leave through _exit, so the host's exit handlers and buffered output are
        // not run a second time.
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace Platform

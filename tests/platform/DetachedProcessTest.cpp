/*
 * Starts programs through Platform::startDetached and judges the outcome from outside, by the
 * files touch creates and by what waitpid reports. The program runs on its own time, so the first
 * test polls for its files before it looks for leftovers.
 */
#include "platform/DetachedProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
bool appears(const std::filesystem::path& file)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (! std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(file);
}
} // namespace

// The program runs with its arguments as they are (no shell reads them) and
// leaves the caller no child to reap.
TEST(DetachedProcess, RunsTheProgramWithLiteralArgumentsAndLeavesNoChildBehind)
{
    char pattern[] = "/tmp/tessaril-detached-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    const auto plain = folder / "opened";
    // A shell would end the touch command at the semicolon and run touch x in the current
    // directory, hence the check for a file named x there.
    const auto odd = folder / "a;b $(touch x) 'c'";
    EXPECT_TRUE(Platform::startDetached({ "touch", plain.string() }));
    EXPECT_TRUE(Platform::startDetached({ "/usr/bin/touch", odd.string() }));
    EXPECT_TRUE(appears(plain));
    EXPECT_TRUE(appears(odd));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
    int status = 0;
    errno = 0;
    // Without children waitpid gives -1 and ECHILD; a running child would give 0 and a zombie its
    // pid.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::filesystem::remove_all(folder);
}

TEST(DetachedProcess, RefusesWhatItCannotStart)
{
    EXPECT_FALSE(Platform::startDetached({}));
    EXPECT_FALSE(Platform::startDetached({ "" }));
    EXPECT_FALSE(Platform::startDetached({ "tessaril-no-such-program-anywhere" }));
    EXPECT_FALSE(Platform::startDetached({ "/tmp" }));
}

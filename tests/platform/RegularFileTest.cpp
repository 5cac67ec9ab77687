/*
 * Runs Platform::readRegularFile over files, links, FIFOs, devices and missing paths, and checks
 * both the status and the contents left in the caller's vector. One table drives the cases, built
 * on a temporary folder that is removed when the test ends.
 */
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
struct TempFolder
{
    // The path member is initialised before this body runs, so it can be used here.
    TempFolder() { fs::create_directories(path); }
    ~TempFolder()
    {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program. Links are removed themselves, not their targets.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // The process id keeps test processes running at the same time apart.
    const fs::path path = fs::temp_directory_path() / ("tessaril-regular-file-" + std::to_string(::getpid()));
};
} // namespace

// FIFOs and devices report size 0: a size check followed by an ordinary read
// waited for a writer for ever or read /dev/zero until memory ran out.
TEST(RegularFile, ReadsOnlyRegularFilesWithinTheLimitAndNeverWaits)
{
    TempFolder folder;
    const auto regular = folder.path / "layout.xml";
    // The temporary stream closes at the end of this statement, so the 9 bytes are written before
    // any read.
    std::ofstream(regular) << "<Layout/>";
    const auto fifo = folder.path / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zeroLink = folder.path / "zero.xml";
    fs::create_symlink("/dev/zero", zeroLink);
    const auto fifoLink = folder.path / "fifo-link.xml";
    fs::create_symlink(fifo, fifoLink);
    const auto regularLink = folder.path / "link.xml";
    fs::create_symlink(regular, regularLink);
    const auto dangling = folder.path / "dangling.xml";
    fs::create_symlink(folder.path / "gone", dangling);

    struct Case
    {
        fs::path path;
        std::size_t limit;
        Platform::FileReadStatus expected;
    };
    using S = Platform::FileReadStatus;
    // The limit is inclusive: 9 bytes pass a limit of 9 and exceed 8.
    const Case cases[] = {
        { regular, 1024, S::ok },
        { regularLink, 1024, S::ok },
        { regular, 9, S::ok },
        { regular, 8, S::tooLarge },
        { fifo, 1024, S::notRegular },
        { fifoLink, 1024, S::notRegular },
        { zeroLink, 1024, S::notRegular },
        { "/dev/zero", 1024, S::notRegular },
        { "/dev/null", 1024, S::notRegular },
        { folder.path, 1024, S::notRegular },
        { folder.path / "missing.xml", 1024, S::notFound },
        { dangling, 1024, S::notFound },
        { "", 1024, S::notFound },
    };
    for (const auto& c : cases)
    {
        // The old byte shows that a success replaces the contents and a refusal empties them.
        std::vector<char> contents { 'x' };
        EXPECT_EQ(Platform::readRegularFile(c.path.string(), c.limit, contents), c.expected) << c.path;
        if (c.expected == S::ok)
            EXPECT_EQ(std::string(contents.begin(), contents.end()), "<Layout/>") << c.path;
        else
            EXPECT_TRUE(contents.empty()) << c.path;
    }

    // A FIFO with a writer holding it open is refused all the same, without reading.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    // With a writer present, opening the FIFO for reading would no longer wait, so the refusal has
    // to come from the file's type.
    ASSERT_GE(writer, 0);
    std::vector<char> contents;
    EXPECT_EQ(Platform::readRegularFile(fifo.string(), 1024, contents), S::notRegular);
    ::close(writer);
}

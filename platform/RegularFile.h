#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform
{
enum class FileReadStatus
{
    ok,
    notFound,
    notRegular, // FIFO, device, socket, directory (also behind a link)
    tooLarge,
    failed
};

// Reads a user's file whole. Only regular files are read and at most maxBytes
// of them: a FIFO or a link to /dev/zero reports size 0, so a size check before
// an ordinary read would wait on it for ever or read without end. Opening never
// blocks (a FIFO without writer included).
FileReadStatus readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<char>& contents);

const char* describe(FileReadStatus status) noexcept;
} // namespace Platform

#pragma once

#include "link/InstanceConfig.h"

#include <memory>
#include <string>

namespace Platform
{
class SharedMemorySegment;
}

namespace Link
{
// One client's shared audio segment as one process holds it; server and client
// build it the same way from the pipe name and the announced configuration. Made,
// replaced and destroyed on the message thread; the blocks are used by audio threads.
class SharedMemoryBlock
{
public:
    // Opens or creates "NSDKSHAREDMEM" + pipe name, sizes and maps it, zeroes it and
    // presets every distance value. On failure (or more objects than a
    // configuration may hold) isValid() is false and every block pointer stays null.
    SharedMemoryBlock(const std::string& pipeName, const InstanceConfig& configuration);
    // Unmaps; the name stays until removeSegment.
    ~SharedMemoryBlock();

    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    bool isValid() const noexcept { return base != nullptr; }
    // The header, or null when the segment could not be set up.
    void* getBase() const noexcept { return base; }
    std::size_t getSizeBytes() const noexcept { return sizeBytes; }
    const InstanceConfig& getConfig() const noexcept { return config; }
    const std::string& getName() const noexcept { return name; }
    const std::string& getError() const noexcept { return error; }
    // Another process shrank the object: the mapping holds private zeros since.
    bool wasShrunk() const noexcept;

    static bool removeSegment(const std::string& segmentName) noexcept;

private:
    std::string name;
    InstanceConfig config;
    std::unique_ptr<Platform::SharedMemorySegment> segment;
    void* base = nullptr;
    std::size_t sizeBytes = 0;
    std::string error;
};
} // namespace Link

using Link::SharedMemoryBlock;

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Layout of a client's shared audio segment and the only hand-over in it: the
// header's fill. Writer and reader may sit in two processes, each on its audio
// thread; nothing here locks or allocates.
namespace Link::Segment
{
constexpr int blockSamples = 4096;
constexpr std::size_t blockBytes = blockSamples * sizeof(float);
constexpr std::size_t headerBytes = blockBytes;
constexpr std::size_t objectBytes = 4 * blockBytes; // audio, azimuth, elevation, distance
constexpr std::size_t fillOffset = 0;
constexpr std::size_t positionOffset = 8;
constexpr std::size_t delayOffset = 16;
constexpr float initialDistance = 1.5f;

// Computed in 64 bits so that no object count can wrap the size.
constexpr std::uint64_t sizeBytes(std::uint64_t numObjects)
{
    return headerBytes + objectBytes * numObjects;
}

constexpr std::size_t audioOffset(std::size_t objectIndex)
{
    return headerBytes + objectBytes * objectIndex;
}

// The fill as a reader may use it: whatever another process stored, never outside [0, 4096].
inline int loadFill(const void* base) noexcept
{
    const auto raw = __atomic_load_n(static_cast<const std::int32_t*>(base), __ATOMIC_ACQUIRE);
    return std::clamp<std::int32_t>(raw, 0, blockSamples);
}

// Publishes samples written before it (release).
inline void storeFill(void* base, int fill) noexcept
{
    __atomic_store_n(static_cast<std::int32_t*>(base), std::clamp(fill, 0, blockSamples), __ATOMIC_RELEASE);
}

inline std::int64_t loadInt64(const void* base, std::size_t offset) noexcept
{
    return __atomic_load_n(reinterpret_cast<const std::int64_t*>(static_cast<const char*>(base) + offset),
                           __ATOMIC_RELAXED);
}

inline void storeInt64(void* base, std::size_t offset, std::int64_t value) noexcept
{
    __atomic_store_n(reinterpret_cast<std::int64_t*>(static_cast<char*>(base) + offset), value, __ATOMIC_RELAXED);
}

// Appends up to n samples times gain behind `fill` in one audio block and returns
// how many fitted: never more than blockSamples - fill. Samples that do not fit
// (the reader has fallen behind) are dropped.
inline int appendToBlock(float* audioBlock, int fill, const float* samples, int n, float gain = 1.0f) noexcept
{
    fill = std::clamp(fill, 0, blockSamples);
    const int count = std::clamp(n, 0, blockSamples - fill);
    for (int i = 0; i < count; ++i)
        audioBlock[fill + i] = samples[i] * gain;
    return count;
}
} // namespace Link::Segment

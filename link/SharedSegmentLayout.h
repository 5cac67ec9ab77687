#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>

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

// The fill word as stored, for the compare-exchange of either side.
inline std::int32_t loadFillWord(const void* base) noexcept
{
    return __atomic_load_n(static_cast<const std::int32_t*>(base), __ATOMIC_ACQUIRE);
}

inline int fillOf(std::int32_t word) noexcept
{
    return std::clamp<std::int32_t>(word, 0, blockSamples);
}

// Replaces the fill word only when it still holds `expected`; otherwise
// `expected` receives the word now stored. Writer and reader both change the
// fill this way, so neither ever overwrites what the other published.
inline bool exchangeFill(void* base, std::int32_t& expected, std::int32_t desired) noexcept
{
    return __atomic_compare_exchange_n(static_cast<std::int32_t*>(base), &expected, desired, false, __ATOMIC_ACQ_REL,
                                       __ATOMIC_ACQUIRE);
}

// The writer's step: appends up to n samples to every object's block behind
// the fill and publishes them. beginBatch() runs when the reader has taken
// everything (the header and the blocks are then the writer's); write(offset,
// count) copies count samples to offset of every object's audio block.
// Returns how many samples were taken; the rest did not fit and is dropped.
// When the reader takes the batch while the samples are being written, they
// are written again as the start of a new batch.
template <typename BeginBatch, typename Write>
int appendBatch(void* base, int n, BeginBatch&& beginBatch, Write&& write) noexcept
{
    std::int32_t word = loadFillWord(base);
    // The reader only ever empties the fill, so a second try starts from 0 and
    // cannot fail against an honest reader.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int fill = fillOf(word);
        if (fill == 0)
            beginBatch();
        const int count = std::clamp(n, 0, blockSamples - fill);
        write(fill, count);
        if (exchangeFill(base, word, fill + count))
            return count;
    }
    return 0;
}

// The largest magnitude a reader takes from an audio block (2^24, +144 dBFS,
// where floats still hold every integer): far above any signal a send writes,
// far below where the renderer's sums of all objects at full gain would overflow.
constexpr float maxSampleMagnitude = 16777216.0f;

// Copies n samples out of a block another process wrote: NaN and infinities
// become silence, finite values are held within maxSampleMagnitude.
inline void takeSamples(const float* from, float* to, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = from[i];
        const bool finite = std::fabs(v) <= std::numeric_limits<float>::max();
        to[i] = finite ? std::clamp(v, -maxSampleMagnitude, maxSampleMagnitude) : 0.0f;
    }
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

#pragma once

#include "link/SharedSegmentLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The header word of the MPEG-H channel's segment and the ring writes into its
// blocks. Each audio block is a ring of 4096 samples; the word at byte 0 is where
// the next block goes, and the authoring program (another process) may move it or
// set it to -1 at any time, so a value read back is never trusted as an index.
namespace Link::HandOver
{
constexpr std::size_t writePositionOffset = Segment::fillOffset;

inline std::int32_t loadWritePosition(const void* base) noexcept
{
    return __atomic_load_n(static_cast<const std::int32_t*>(base), __ATOMIC_ACQUIRE);
}

// Publishes the samples written before it (release).
inline void storeWritePosition(void* base, std::int32_t position) noexcept
{
    __atomic_store_n(static_cast<std::int32_t*>(base), position, __ATOMIC_RELEASE);
}

// Only these positions name a sample of a block; anything else (-1 included)
// means nothing is written for that block.
constexpr bool isValidWritePosition(std::int64_t position) noexcept
{
    return position >= 0 && position < Segment::blockSamples;
}

// (position + n) wrapped into [0, 4096), also for negative sums.
constexpr std::int32_t advance(std::int64_t position, std::int64_t n) noexcept
{
    const auto wrapped = (position + n) % Segment::blockSamples;
    return static_cast<std::int32_t>(wrapped < 0 ? wrapped + Segment::blockSamples : wrapped);
}

// n samples into a block from start on, wrapping at its end. n is clamped to one
// block and an invalid start writes nothing, so nothing lands outside the block.
inline void writeWrapped(float* block, std::int32_t start, const float* samples, int n) noexcept
{
    if (block == nullptr || samples == nullptr || ! isValidWritePosition(start))
        return;
    n = std::clamp(n, 0, Segment::blockSamples);
    const int first = std::min(n, Segment::blockSamples - start);
    std::memcpy(block + start, samples, static_cast<std::size_t>(first) * sizeof(float));
    std::memcpy(block, samples + first, static_cast<std::size_t>(n - first) * sizeof(float));
}
} // namespace Link::HandOver

/*
 * Keeps a ring of floats in a vector larger than the ring and finds the aligned start inside it on
 * each access, so no pointer has to be mended when the vector's block changes. Writing and reading
 * each advance their own position modulo the size. Nothing compares the two positions: a writer
 * that laps the reader overwrites samples not yet read.
 */
#include "platform/AlignedRingBuffer.h"

#include "platform/AlignedMemory.h"

#include <algorithm>
#include <cstring>

// Members initialise in declaration order, storage before fill, so the vector is filled from the
// parameter and not from the member. A negative size counts as 0.
AlignedRingBuffer::AlignedRingBuffer(int newSize, float fillValue)
    : size(std::max(0, newSize)),
      storage(static_cast<size_t>(std::max(0, newSize) + alignmentSlack), fillValue),
      fill(fillValue)
{
}

AlignedRingBuffer::AlignedRingBuffer(const AlignedRingBuffer& other)
    : writePosition(other.writePosition),
      readPosition(other.readPosition),
      size(other.size),
      storage(static_cast<size_t>(other.size + alignmentSlack), other.fill),
      fill(other.fill)
{
    // The two blocks can have different alignment offsets, so the samples go from aligned start to
    // aligned start; a plain vector copy could leave them shifted.
    if (size > 0)
        std::memcpy(data(), other.data(), sizeof(float) * static_cast<size_t>(size));
}

AlignedRingBuffer& AlignedRingBuffer::operator=(const AlignedRingBuffer& other)
{
    if (this == &other)
        return *this;
    writePosition = other.writePosition;
    readPosition = other.readPosition;
    size = other.size;
    fill = other.fill;
    // Storage grows but never shrinks. It may move here, so data() is asked for only afterwards.
    if (storage.size() < static_cast<size_t>(size + alignmentSlack))
        storage.resize(static_cast<size_t>(size + alignmentSlack));
    if (size > 0)
        std::memcpy(data(), other.data(), sizeof(float) * static_cast<size_t>(size));
    return *this;
}

// A moved vector keeps its heap block, but the block's alignment offset is
// recomputed on access anyway, so moving is safe.
AlignedRingBuffer::AlignedRingBuffer(AlignedRingBuffer&& other) noexcept = default;
AlignedRingBuffer& AlignedRingBuffer::operator=(AlignedRingBuffer&& other) noexcept = default;

float* AlignedRingBuffer::alignedStart() const noexcept
{
    return Platform::alignUp(const_cast<float*>(storage.data()));
}

float* AlignedRingBuffer::data() noexcept
{
    return alignedStart();
}

const float* AlignedRingBuffer::data() const noexcept
{
    return alignedStart();
}

int AlignedRingBuffer::wrap(int position) const noexcept
{
    if (size <= 0)
        return 0;
    // The remainder takes the sign of the position: with size 8, -3 gives -3 and is lifted to 5.
    const int r = position % size;
    return r < 0 ? r + size : r;
}

void AlignedRingBuffer::write(const float* source, int count) noexcept
{
    // At most one lap is copied, so two pieces are enough. With size 8, position 6 and count 5,
    // two floats go to the end, three to the start, and the position becomes 3.
    count = std::min(std::max(count, 0), size);
    if (count == 0)
        return;
    float* d = data();
    const int first = std::min(count, size - writePosition);
    std::memcpy(d + writePosition, source, sizeof(float) * static_cast<size_t>(first));
    if (count > first)
        std::memcpy(d, source + first, sizeof(float) * static_cast<size_t>(count - first));
    writePosition = wrap(writePosition + count);
}

void AlignedRingBuffer::read(float* destination, int count, bool clear) noexcept
{
    count = std::min(std::max(count, 0), size);
    if (count == 0)
        return;
    float* d = data();
    const int first = std::min(count, size - readPosition);
    std::memcpy(destination, d + readPosition, sizeof(float) * static_cast<size_t>(first));
    // Cleared only after the copy, and only over the samples just handed out.
    if (clear)
        std::fill(d + readPosition, d + readPosition + first, fill);
    if (count > first)
    {
        std::memcpy(destination + first, d, sizeof(float) * static_cast<size_t>(count - first));
        if (clear)
            std::fill(d, d + (count - first), fill);
    }
    readPosition = wrap(readPosition + count);
}

void AlignedRingBuffer::reset() noexcept
{
    // Fills the slack too, so the ring is covered wherever its aligned start lies.
    std::fill(storage.begin(), storage.end(), fill);
    writePosition = 0;
    readPosition = 0;
}

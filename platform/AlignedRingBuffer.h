#pragma once

#include <vector>

// A ring of floats whose data start sits on a 64-byte boundary. Owners keep it
// by value; copies follow their own storage.
class AlignedRingBuffer
{
public:
    // 16 spare floats let the aligned start move up to 60 bytes into the storage.
    static constexpr int alignmentSlack = 16;

    explicit AlignedRingBuffer(int size = 0, float fill = 0.0f);

    AlignedRingBuffer(const AlignedRingBuffer& other);
    AlignedRingBuffer& operator=(const AlignedRingBuffer& other);
    AlignedRingBuffer(AlignedRingBuffer&& other) noexcept;
    AlignedRingBuffer& operator=(AlignedRingBuffer&& other) noexcept;

    // The aligned data; `getSize()` floats may be read and written there.
    float* data() noexcept;
    const float* data() const noexcept;

    int getSize() const noexcept { return size; }
    float getFillValue() const noexcept { return fill; }

    // Copies count floats in at the write position (two pieces when it wraps)
    // and advances the write position. count is clamped to the size.
    void write(const float* source, int count) noexcept;

    // Copies count floats out from the read position and advances it; with
    // `clear` the copied samples are reset to the fill value.
    void read(float* destination, int count, bool clear) noexcept;

    int getWritePosition() const noexcept { return writePosition; }
    int getReadPosition() const noexcept { return readPosition; }
    void setWritePosition(int position) noexcept { writePosition = wrap(position); }
    void setReadPosition(int position) noexcept { readPosition = wrap(position); }

    // Every sample back to the fill value, positions to 0.
    void reset() noexcept;

private:
    int wrap(int position) const noexcept;
    float* alignedStart() const noexcept;

    int writePosition = 0;
    int readPosition = 0;
    int size = 0;
    std::vector<float> storage;
    float fill = 0.0f;
};

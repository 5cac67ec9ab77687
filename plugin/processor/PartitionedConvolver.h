#pragma once

#include "dsp/FftConvolutionSegment.h"
#include "platform/AlignedRingBuffer.h"

#include <memory>
#include <vector>

// Convolves one channel with one impulse response at a steady cost per block.
// A short response is one FFT segment; a long one is cut into segments that
// grow along the response, the later ones computed less often, each on a
// fixed slot of a repeating cycle of blocks, so no block does much more work
// than another. No latency. setImpulseResponse allocates; process does not.
class PartitionedConvolver
{
public:
    static constexpr int blockSize = 1024;

    struct ScheduleEntry
    {
        int segment;
        int offsetBlocks;
        int lengthBlocks;
    };

    // Lengths that are not a power of two are padded with zeros; a length
    // below 1 (or no response) convolves to silence.
    void setImpulseResponse(const float* response, int length);

    // in and out may be the same buffer.
    void process(const float* in, float* out, int n) noexcept;

    bool isDirect() const noexcept { return direct; }
    int getSlotCount() const noexcept { return slotCount; }
    int getNumSegments() const noexcept { return static_cast<int>(segments.size()); }
    const std::vector<std::vector<ScheduleEntry>>& getSchedule() const noexcept { return schedule; }
    // Response samples [first, first + count) of each segment.
    const std::vector<std::pair<int, int>>& getSegmentRanges() const noexcept { return ranges; }

private:
    void processPiece(const float* in, float* out, int n) noexcept;
    void runSlot(int slot) noexcept;

    std::vector<FftConvolutionSegment> segments;
    std::vector<std::pair<int, int>> ranges;
    std::unique_ptr<AlignedRingBuffer> history;     // past input, by absolute time modulo its size
    std::unique_ptr<AlignedRingBuffer> scratch;     // one window or piece at a time
    std::unique_ptr<AlignedRingBuffer> accumulator; // future output, by absolute time modulo its size
    long long time = 0;                             // samples processed since the response was set
    int responseLength = 0;
    bool direct = true;
    int slotCount = 0;
    std::vector<std::vector<ScheduleEntry>> schedule;
};

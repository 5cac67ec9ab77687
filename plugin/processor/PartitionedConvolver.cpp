/*
 * Convolves a stream with a response cut into segments, the longer ones run only once a full
 * window of input has gathered. setImpulseResponse lays out the segments and the cycle of slots;
 * process splits the input at block boundaries and hands the pieces to processPiece, which runs
 * the first segment at once and, at a boundary, lets runSlot compute the segments due. Results are
 * added onto a ring at their absolute time. A new response replaces the rings and restarts time,
 * so the two calls must not overlap.
 */
#include "plugin/processor/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
int nextPowerOfTwo(int n)
{
    // Gives 1 for n below 2. Doubling would overflow int for n above 2^30, so the caller caps the
    // length first.
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Adds count samples onto a ring at an absolute time, wrapping.
void addIntoRing(AlignedRingBuffer& ring, long long at, const float* source, int count) noexcept
{
    const int size = ring.getSize();
    float* data = ring.data();
    int index = static_cast<int>(at % size);
    for (int i = 0; i < count; ++i)
    {
        data[index] += source[i];
        if (++index == size)
            index = 0;
    }
}
} // namespace

void PartitionedConvolver::setImpulseResponse(const float* response, int length)
{
    // The longest response the output stage can ask for is far below this.
    constexpr int maxLength = 1 << 24;
    const int padded = response != nullptr && length >= 1 ? nextPowerOfTwo(std::min(length, maxLength)) : 1;
    std::vector<float> h(static_cast<size_t>(padded), 0.0f);
    if (response != nullptr && length >= 1)
        std::copy(response, response + std::min(length, padded), h.begin());

    segments.clear();
    ranges.clear();
    schedule.clear();
    responseLength = padded;
    // A response padded to 2048 or less stays in one segment; 4096 is the first length to be
    // partitioned, as 4096 / 4 equals blockSize.
    direct = padded / 4 < blockSize;
    time = 0;

    if (direct)
    {
        ranges.emplace_back(0, padded);
        slotCount = 1;
        schedule.push_back({ { 0, 0, 2 } });
        history.reset();
        scratch.reset();
        accumulator.reset();
    }
    else
    {
        const double root = std::sqrt(static_cast<double>(padded) / blockSize);
        int n = 2;
        // n blocks is both the cycle and the longest segment: the power of two at or above root,
        // at least 2. For 16384 samples root and n are 4 and three uniform segments are needed;
        // for 8192 root is 2.83, n is again 4 and one is enough.
        while (n < root)
            n *= 2;
        int h2 = 0;
        while ((1 << h2) < n)
            ++h2;
        const bool exact = static_cast<double>(n) == root;
        const int uniformCount = exact ? n - 1 : n / 2 - 1;

        ranges.emplace_back(0, 2 * blockSize);
        for (int k = 1; k < h2; ++k)
            ranges.emplace_back(blockSize * (1 << k), blockSize * (1 << k));
        for (int u = 0; u < uniformCount; ++u)
            ranges.emplace_back(blockSize * n * (1 + u), blockSize * n);

        slotCount = n;
        schedule.assign(static_cast<size_t>(n), {});
        int uniformOffset = n;
        for (int i = 0; i < n; ++i)
        {
            auto& slot = schedule[static_cast<size_t>(i)];
            slot.push_back({ 0, 0, 2 });
            // Segment k runs once per 2^k blocks. The phases never coincide (even slots for k = 1,
            // slots 1, 5, 9 for k = 2), so a slot gets at most one of these.
            for (int k = 1; k < h2; ++k)
                if (i % (1 << k) == (1 << (k - 1)) - 1)
                    slot.push_back({ k, 1 << k, 1 << k });
            const bool takesUniform = exact ? i >= 1 : (i >= 2 && i % 2 == 0);
            if (takesUniform)
            {
                const int index = exact ? h2 - 1 + i : h2 - 1 + i / 2;
                slot.push_back({ index, uniformOffset, n });
                uniformOffset += n;
            }
        }

        const int longest = blockSize * n;
        history = std::make_unique<AlignedRingBuffer>(longest + 2 * blockSize, 0.0f);
        scratch = std::make_unique<AlignedRingBuffer>(longest, 0.0f);
        accumulator = std::make_unique<AlignedRingBuffer>(2 * padded, 0.0f);
    }

    segments.resize(ranges.size());
    for (size_t s = 0; s < ranges.size(); ++s)
        segments[s].setup(h.data() + ranges[s].first, ranges[s].second);
}

void PartitionedConvolver::process(const float* in, float* out, int n) noexcept
{
    if (n < 1 || segments.empty())
        return;
    if (direct)
    {
        segments.front().process(in, out, n);
        return;
    }
    // Pieces end at block boundaries, where the scheduled segments are due.
    for (int done = 0; done < n;)
    {
        const int untilBoundary = blockSize - static_cast<int>(time % blockSize);
        const int piece = std::min(n - done, untilBoundary);
        processPiece(in + done, out + done, piece);
        done += piece;
    }
}

void PartitionedConvolver::processPiece(const float* in, float* out, int n) noexcept
{
    // History by absolute time.
    {
        const int size = history->getSize();
        float* data = history->data();
        int index = static_cast<int>(time % size);
        for (int i = 0; i < n; ++i)
        {
            data[index] = in[i];
            if (++index == size)
                index = 0;
        }
    }

    float* piece = scratch->data();
    // The first segment covers the response from sample 0, so it runs for every piece at once;
    // runSlot therefore starts at entry 1.
    segments.front().process(in, piece, n);
    addIntoRing(*accumulator, time, piece, n);

    const long long blockStart = time;
    time += n;
    // time already includes this piece, so the windows end with the newest input. An entry's
    // offset is at least its length, so its result starts at time or later and leaves the samples
    // handed out below alone.
    if (time % blockSize == 0)
        runSlot(static_cast<int>(((time / blockSize) - 1) % slotCount));

    // Hand out the finished samples and clear them for the cycle after.
    const int size = accumulator->getSize();
    float* sums = accumulator->data();
    int index = static_cast<int>(blockStart % size);
    for (int i = 0; i < n; ++i)
    {
        out[i] = sums[index];
        sums[index] = 0.0f;
        if (++index == size)
            index = 0;
    }
}

void PartitionedConvolver::runSlot(int slot) noexcept
{
    const auto& entries = schedule[static_cast<size_t>(slot)];
    const int historySize = history->getSize();
    const float* past = history->data();
    float* window = scratch->data();
    for (size_t e = 1; e < entries.size(); ++e)
    {
        const auto& entry = entries[e];
        const int length = entry.lengthBlocks * blockSize;
        // The window of input that ends now; its convolution with this
        // segment belongs offset samples later.
        const long long from = time - length;
        for (int i = 0; i < length; ++i)
        {
            const long long t = from + i;
            // Early windows reach back before time 0 and read silence there; a negative t would
            // also make a wrong index.
            window[i] = t < 0 ? 0.0f : past[static_cast<size_t>(t % historySize)];
        }
        segments[static_cast<size_t>(entry.segment)].process(window, window, length);
        addIntoRing(*accumulator, from + static_cast<long long>(entry.offsetBlocks) * blockSize, window, length);
    }
}

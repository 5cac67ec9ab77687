/*
 * Convolves pairs of input channels with their filters and sums the results into two ears, even
 * channels to the left and odd ones to the right. setup must run first: it fixes the padded filter
 * length and the longest chunk, plans the transforms and sizes every buffer, so that processing
 * works in memory already there. Each chunk then goes either through partitioned convolution,
 * which keeps a delay line of segment spectra, or through one large overlap-save transform. Both
 * read past input from the same ring histories, so a delay line that has missed samples can be
 * rebuilt from them. An odd channel fed the same pointer as its even neighbour puts off copying
 * its history and, after a long enough shared run, reuses the neighbour's spectra.
 */
#include "dsp/BinauralConvolver.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Duvo
{
namespace
{
// Doubles `from` until it reaches atLeast, so the result is a power of two only if `from` is one.
// A result above maxFftSize comes back as -1, which callers have to test for. The 64-bit counter
// keeps the doubling from overflowing before that test.
int nextPowerOfTwo(long long atLeast, int from) noexcept
{
    long long p = from;
    while (p < atLeast)
        p *= 2;
    return p > BinauralConvolver::maxFftSize ? -1 : static_cast<int>(p);
}

// count samples of a ring of `size` from `start` (wrapped) into destination.
void copyFromRing(const float* ring, int size, int start, int count, float* destination) noexcept
{
    // The remainder of a negative number is negative or zero in C++, so one addition brings any
    // start into the ring. Callers pass starts such as write - 2 * blockSize, which are often
    // below zero.
    start %= size;
    if (start < 0)
        start += size;
    const int first = std::min(count, size - start);
    std::memcpy(destination, ring + start, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(destination + first, ring, sizeof(float) * static_cast<size_t>(count - first));
}

// Unlike copyFromRing this does not wrap start, which must already lie in 0 to size - 1. At most
// two pieces are copied, so count may not exceed size.
void copyIntoRing(float* ring, int size, int start, const float* source, int count) noexcept
{
    const int first = std::min(count, size - start);
    std::memcpy(ring + start, source, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(ring, source + first, sizeof(float) * static_cast<size_t>(count - first));
}
} // namespace

// Channels are worked on in pairs, so an odd count is rounded up and there are at least two: 5
// becomes 6, and 0 becomes 2.
BinauralConvolver::BinauralConvolver(int channels)
    : numChannels(std::max(2, channels + (channels & 1))),
      activeChannels(numChannels)
{
}

// Rounds an odd count up to a whole pair and keeps it between 2 and numChannels. Channels past the
// count take no input, so their histories stand still meanwhile.
void BinauralConvolver::setActiveChannels(int count) noexcept
{
    count = std::clamp(count + (count & 1), 2, numChannels);
    activeChannels = count;
}

// Tells which partitioning process would use for a block of n samples, or -1 when no single one
// serves all its chunks. With sub-blocks of 64 and 128 and maxChunk 512, n = 640 splits into 512
// and 128, which both take 128. n = 576 leaves a rest of 64, which takes another partitioning, so
// the answer is -1.
int BinauralConvolver::partitioningFor(int n) const noexcept
{
    if (ffts.empty() || n <= 0)
        return -1;
    // This has to follow the same rule as the search in process, or callers would prepare spectra
    // for a partitioning that is not the one used.
    const auto indexFor = [this](int c) noexcept {
        int index = static_cast<int>(partitionings.size()) - 1;
        while (index >= 0 && c % partitionings[static_cast<size_t>(index)].blockSize != 0)
            --index;
        return index;
    };
    const int first = indexFor(std::min(n, maxChunk));
    const int rest = n % maxChunk;
    if (n > maxChunk && rest != 0 && indexFor(rest) != first)
        return -1;
    return first;
}

// The distance is counted in complex values, from the spectrum of one segment or filter part to
// the next. A transform covers two sub-blocks, hence the factor of 2.
int BinauralConvolver::getPartitionStride(int partitioningIndex) const noexcept
{
    return spectrumDistance(2 * partitionings[static_cast<size_t>(partitioningIndex)].blockSize);
}

int BinauralConvolver::getPartitionCount(int partitioningIndex) const noexcept
{
    return partitionings[static_cast<size_t>(partitioningIndex)].count;
}

// Spectra lie channel by channel, and within a channel part by part. The first request after setup
// transforms the filters of all channels, using timeBuffer as scratch space.
const Platform::Complex* BinauralConvolver::getPartitionFilters(int partitioningIndex, int channel) noexcept
{
    auto& partitioning = partitionings[static_cast<size_t>(partitioningIndex)];
    if (! partitioning.transformed)
        transformFilters(partitioning);
    return partitioning.filterSpectra.data()
        + static_cast<size_t>(channel) * static_cast<size_t>(partitioning.count)
        * static_cast<size_t>(getPartitionStride(partitioningIndex));
}

Platform::Complex* BinauralConvolver::replacePartitionFilters(int partitioningIndex, int channel) noexcept
{
    auto& partitioning = partitionings[static_cast<size_t>(partitioningIndex)];
    // Setting the flag first keeps a later transformFilters from overwriting what the caller puts
    // here. The flag covers the whole partitioning, so the caller must see to it that every other
    // channel holds valid spectra too.
    partitioning.transformed = true;
    return partitioning.filterSpectra.data()
        + static_cast<size_t>(channel) * static_cast<size_t>(partitioning.count)
        * static_cast<size_t>(getPartitionStride(partitioningIndex));
}

// Age 0 is the newest segment, at delayHead, and older ones lie in the slots before it, wrapping
// round. With 4 slots and the head at 1, age 3 is slot (1 - 3 + 4) % 4 = 2. Null means the line
// belongs to another partitioning or is stale for this channel.
const Platform::Complex* BinauralConvolver::getDelayLineSegment(int partitioningIndex, int channel,
                                                                int age) const noexcept
{
    if (partitioningIndex != activePartitioning || delayLineCurrent[static_cast<size_t>(channel)] == 0)
        return nullptr;
    const int count = partitionings[static_cast<size_t>(partitioningIndex)].count;
    const auto step = static_cast<size_t>(getPartitionStride(partitioningIndex));
    return delayLine.data() + static_cast<size_t>(channel) * static_cast<size_t>(count) * step
        + static_cast<size_t>((delayHead - age % count + count) % count) * step;
}

Platform::Complex* BinauralConvolver::replaceDelayLineSegment(int partitioningIndex, int channel, int age) noexcept
{
    if (partitioningIndex != activePartitioning)
        return nullptr;
    // From here on the channel's line counts as current and will not be rebuilt from its history,
    // so the caller has to fill the segments of all ages, not just one.
    delayLineCurrent[static_cast<size_t>(channel)] = 1;
    const int count = partitionings[static_cast<size_t>(partitioningIndex)].count;
    const auto step = static_cast<size_t>(getPartitionStride(partitioningIndex));
    return delayLine.data() + static_cast<size_t>(channel) * static_cast<size_t>(count) * step
        + static_cast<size_t>((delayHead - age % count + count) % count) * step;
}

// Takes in input without convolving it, so that later output still contains its tail. The split
// into chunks keeps each push no longer than the ring.
void BinauralConvolver::keepHistory(const float* const* inputs, int n) noexcept
{
    if (ffts.empty() || n <= 0)
        return;
    const int p = filterSize;
    for (int b = 0; b < n; b += maxChunk)
    {
        const int c = std::min(maxChunk, n - b);
        for (int i = 0; i < activeChannels; i += 2)
        {
            pushSamples(i, inputs[i] + b, c);
            auto& sharedRun = samplesSharedWithPrevious[static_cast<size_t>(i + 1)];
            if (inputs[i + 1] == inputs[i])
            {
                skipSamples(i + 1, c);
                // The cap is the longest run that either processing path asks for, P plus a whole
                // chunk. It also keeps the counter from growing without end.
                sharedRun = std::min(sharedRun + c, p + maxChunk);
            }
            else
            {
                // The lag is counted back from this channel's own write position, so it must be
                // settled before the push moves that position.
                catchUpHistory(i + 1);
                pushSamples(i + 1, inputs[i + 1] + b, c);
                sharedRun = 0;
            }
        }
    }
    // The delay lines have missed these samples. Marking them stale makes the next partitioned
    // block rebuild them from the histories.
    std::fill(delayLineCurrent.begin(), delayLineCurrent.begin() + activeChannels, 0);
}

// Moves the write positions on by n without storing anything. The rings still hold old samples at
// the places passed over, which are there to be filled through historyRunToWrite. Odd channels
// count as fed from their even neighbour and lag behind it.
void BinauralConvolver::skipHistory(int n) noexcept
{
    if (ffts.empty() || n <= 0)
        return;
    const int p = filterSize;
    for (int i = 0; i < activeChannels; i += 2)
    {
        const int size = histories[static_cast<size_t>(i)].getSize();
        int& write = historyWrite[static_cast<size_t>(i)];
        write = (write + n) % size;
        historyRead[static_cast<size_t>(i)] = write;
        skipSamples(i + 1, n);
        auto& sharedRun = samplesSharedWithPrevious[static_cast<size_t>(i + 1)];
        sharedRun = std::min(sharedRun + n, p + maxChunk);
    }
    std::fill(delayLineCurrent.begin(), delayLineCurrent.begin() + activeChannels, 0);
}

// Finds the unbroken piece of ring that ends newestAge samples before the write position, and
// shortens count where the ring wraps. With size 16 and write position 4, asking for 6 samples at
// age 0 gives the 4 at places 0 to 3. A second call with age 4 gives the other 2, at 14 and 15.
const float* BinauralConvolver::historyRun(int channel, int newestAge, int& count) const noexcept
{
    const auto& history = histories[static_cast<size_t>(channel)];
    const int size = history.getSize();
    int end = (historyWrite[static_cast<size_t>(channel)] - newestAge) % size;
    // An end of 0 becomes size: the run then ends at the last place of the ring instead of being
    // empty.
    if (end <= 0)
        end += size;
    count = std::min(count, end);
    return history.data() + (end - count);
}

float* BinauralConvolver::historyRunToWrite(int channel, int newestAge, int& count) noexcept
{
    const float* run = historyRun(channel, newestAge, count);
    if (channel + 1 < numChannels)
    {
        // The following channel may already have copied the samples about to be changed. Raising
        // its lag makes it copy everything from the oldest changed sample onwards again. Meant for
        // an even channel, whose odd partner takes its history from it.
        auto& lag = historyLag[static_cast<size_t>(channel + 1)];
        lag = std::min(std::max(lag, newestAge + count), histories[static_cast<size_t>(channel)].getSize());
    }
    return const_cast<float*>(run);
}

// Lists powers of two and the sizes a quarter and a half above them, in rising order. From 513 to
// 1024 that gives 640, 768 and 1024, so a transform can fit its segment more closely than powers
// of two alone allow.
std::vector<int> BinauralConvolver::fftSizesBetween(int from, int to)
{
    std::vector<int> sizes;
    for (long long c = 1; c <= to; c *= 2)
        for (const long long size : { c, c * 5 / 4, c * 3 / 2 })
            if (size >= from && size <= to && (size == c || c >= 4))
                sizes.push_back(static_cast<int>(size));
    std::sort(sizes.begin(), sizes.end());
    // The smallest powers yield repeats, as 1 * 5 / 4 and 1 * 3 / 2 both round down to 1.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// Plans a size once and hands out the same transform from then on. The objects are held by
// pointer, so references stay good while the list grows. It may allocate and throw, so it belongs
// in setup and planning, not in the noexcept processing methods.
Platform::RealFftBatch& BinauralConvolver::transformOfSize(int size)
{
    for (auto& fft : planned)
        if (fft->getLayout().size == size)
            return *fft;
    Platform::RealFftLayout layout;
    layout.size = size;
    layout.realDistance = size;
    layout.complexDistance = spectrumDistance(size);
    auto fft = std::make_unique<Platform::RealFftBatch>();
    if (! fft->prepare(layout, 1.0f / static_cast<float>(size)))
        throw std::runtime_error("BinauralConvolver: could not plan a transform");
    planned.push_back(std::move(fft));
    return *planned.back();
}

// Planning ahead lets a later setup find its transforms ready. The loop adds the double-length
// transforms of every sub-block size, whatever range was asked for.
void BinauralConvolver::planFftSizes(int minSize, int maxSize)
{
    for (const int size : fftSizesBetween(std::max(minSize, 1), std::min(maxSize, maxFftSize)))
        transformOfSize(size);
    for (int b = minPartition; b <= maxPartition; b *= 2)
        transformOfSize(2 * b);
}

std::vector<int> BinauralConvolver::getPartitionSizes() const
{
    std::vector<int> sizes;
    for (const auto& partitioning : partitionings)
        sizes.push_back(partitioning.blockSize);
    return sizes;
}

void BinauralConvolver::setup(const float* const* filters, int filterLength, int newMaxChunk)
{
    filterLength = std::max(filterLength, 1);
    newMaxChunk = std::max(newMaxChunk, 1);
    const int p = nextPowerOfTwo(filterLength, 2);
    // A filter too long for the largest transform leaves the earlier P in place and is later cut
    // to that length. With no earlier P there is nothing to work with, so setup returns and
    // processing stays idle.
    if (p > 0)
        filterSize = p;
    if (filterSize == 0)
        return;
    // The chunk may not push P + chunk past the largest transform.
    newMaxChunk = std::min(newMaxChunk, maxFftSize - filterSize);
    maxChunk = newMaxChunk;
    // A filter of 300 taps gives P = 512, and with chunks of 256 the sum of 768 gives g = 1024.
    // The transform sizes planned below are then 640, 768 and 1024.
    const int g = nextPowerOfTwo(static_cast<long long>(maxChunk) + filterSize, filterSize);
    largestFftSize = g;

    // A history must reach P samples back from the end of the longest chunk.
    // Histories of the same channel count are kept (grown where too short,
    // oldest samples first), so earlier audio rings on through the new filters.
    const int historySize = g;
    if (static_cast<int>(histories.size()) != numChannels)
    {
        histories.assign(static_cast<size_t>(numChannels), AlignedRingBuffer(historySize, 0.0f));
        historyWrite.assign(static_cast<size_t>(numChannels), 0);
        historyRead.assign(static_cast<size_t>(numChannels), 0);
        historyLag.assign(static_cast<size_t>(numChannels), 0);
        // Fresh histories are all zeros, so equal from the start.
        samplesSharedWithPrevious.assign(static_cast<size_t>(numChannels), filterSize + maxChunk);
    }
    else
    {
        // Catching up relies on both rings of a pair having the same size and layout, which the
        // growing below changes one ring at a time. It must therefore come first.
        for (int i = 1; i < numChannels; i += 2)
            catchUpHistory(i);
        for (size_t i = 0; i < histories.size(); ++i)
        {
            auto& history = histories[i];
            const int oldSize = history.getSize();
            if (oldSize >= filterSize + maxChunk)
                continue;
            AlignedRingBuffer grown(historySize, 0.0f);
            const float* from = history.data();
            float* to = grown.data() + (historySize - oldSize);
            // The write position is where the oldest sample lies, so reading from it goes from
            // oldest to newest. The samples end up at the tail of the new ring, and writing
            // restarts at 0, over the oldest of the added zeros.
            const int newest = historyWrite[i];
            for (int k = 0; k < oldSize; ++k)
                to[k] = from[(newest + k) % oldSize];
            history = std::move(grown);
            historyWrite[i] = 0;
            historyRead[i] = 0;
        }
    }

    // Room for two blocks of the largest transform, because the results of both ears are laid one
    // after the other. The same memory serves as scratch for segments and padded filters, so these
    // uses may not overlap in time.
    timeBuffer = std::make_unique<AlignedRingBuffer>(2 * g, 0.0f);
    const auto distance = static_cast<size_t>(spectrumDistance(g));
    segmentSpectrum.assign(distance, {});
    sums.assign(2 * distance, {});

    ffts.clear();
    spectra.clear();
    const int copyLength = std::min(filterLength, filterSize);
    Platform::AlignedVector<float> padded;
    // A chunk holds at least one sample, so size P itself is never used.
    for (const int c : fftSizesBetween(filterSize + 1, g))
    {
        auto* fft = &transformOfSize(c);
        const auto step = static_cast<size_t>(spectrumDistance(c));
        Platform::AlignedVector<Platform::Complex> filterSpectra(step * static_cast<size_t>(numChannels));
        padded.assign(static_cast<size_t>(c), 0.0f);
        for (int f = 0; f < numChannels; ++f)
        {
            // An absent filter's spectrum is all zeros, as the vector starts.
            if (filters == nullptr || filters[f] == nullptr)
                continue;
            std::fill(padded.begin(), padded.end(), 0.0f);
            if (filters != nullptr && filters[f] != nullptr)
                std::copy(filters[f], filters[f] + copyLength, padded.begin());
            fft->forward(padded.data(), filterSpectra.data() + static_cast<size_t>(f) * step);
        }
        ffts.push_back(fft);
        spectra.push_back(std::move(filterSpectra));
    }

    // Sub-blocks no longer than the filter or the chunk; the oldest segment
    // then reaches (count + 1) * B <= P + B samples back, within every history.
    // Their filter spectra are made on first use (a reload then pays only for
    // the sub-block length in use), from a copy of the filters.
    filterCopyLength = copyLength;
    // The caller's filter arrays are needed only during setup, as the spectra made later come from
    // this copy.
    filterCopy.assign(static_cast<size_t>(numChannels) * static_cast<size_t>(copyLength), 0.0f);
    for (int f = 0; f < numChannels; ++f)
        if (filters != nullptr && filters[f] != nullptr)
            std::copy(filters[f], filters[f] + copyLength,
                      filterCopy.begin() + static_cast<std::ptrdiff_t>(f) * copyLength);
    int partitionCount = 0;
    for (int b = minPartition; b <= std::min({ maxPartition, filterSize, maxChunk }); b *= 2)
        ++partitionCount;
    partitionings.resize(static_cast<size_t>(partitionCount));
    size_t delayLineSize = 0;
    for (int k = 0; k < partitionCount; ++k)
    {
        auto& partitioning = partitionings[static_cast<size_t>(k)];
        const int b = minPartition << k;
        partitioning.blockSize = b;
        // Rounded up, so a shorter last part is counted: 300 taps in parts of 64 make 5, the last
        // with 44 taps.
        partitioning.count = (copyLength + b - 1) / b;
        partitioning.fft = &transformOfSize(2 * b);
        // The resized storage may still hold spectra of the former filters, and this keeps them
        // from being used.
        partitioning.transformed = false;
        const auto size = static_cast<size_t>(spectrumDistance(2 * b)) * static_cast<size_t>(partitioning.count)
            * static_cast<size_t>(numChannels);
        partitioning.filterSpectra.resize(size);
        delayLineSize = std::max(delayLineSize, size);
    }
    // One delay line serves all partitionings in turn and is sized for the most demanding. A
    // change of partitioning therefore makes its contents meaningless.
    delayLine.resize(delayLineSize);
    delayLineCurrent.assign(static_cast<size_t>(numChannels), 0);
    // The first partitioning has the shortest sub-blocks and so the most segments, which makes its
    // count enough for the others.
    seriesInputs.assign(partitionings.empty() ? 0 : static_cast<size_t>(partitionings.front().count), nullptr);
    activePartitioning = -1;
    delayHead = 0;
}

void BinauralConvolver::transformFilters(Partitioning& partitioning) noexcept
{
    const int b = partitioning.blockSize;
    const auto step = static_cast<size_t>(spectrumDistance(2 * b));
    float* padded = timeBuffer->data();
    for (int f = 0; f < numChannels; ++f)
    {
        const float* filter = filterCopy.data() + static_cast<size_t>(f) * static_cast<size_t>(filterCopyLength);
        for (int j = 0; j < partitioning.count; ++j)
        {
            const int taps = std::min(b, filterCopyLength - j * b);
            std::copy(filter + j * b, filter + j * b + taps, padded);
            // Each part of B taps is followed by at least B zeros. In a transform of 2B values the
            // wrapped part of the result then stays in the first half, and the second half is the
            // true convolution.
            std::fill(padded + taps, padded + 2 * b, 0.0f);
            partitioning.fft->forward(
                padded,
                partitioning.filterSpectra.data()
                    + (static_cast<size_t>(f) * static_cast<size_t>(partitioning.count) + static_cast<size_t>(j))
                        * step);
        }
    }
    partitioning.transformed = true;
}

// Cuts the block into chunks of at most maxChunk and chooses a method for each. The results
// replace what left and right held. Before setup has succeeded, or for n of zero or less, they are
// left untouched.
void BinauralConvolver::process(const float* const* inputs, float* left, float* right, int n) noexcept
{
    if (ffts.empty() || n <= 0)
        return;
    for (int b = 0; b < n; b += maxChunk)
    {
        const int c = std::min(maxChunk, n - b);
        // The longest sub-block that divides the chunk.
        int index = static_cast<int>(partitionings.size()) - 1;
        while (index >= 0 && c % partitionings[static_cast<size_t>(index)].blockSize != 0)
            --index;
        if (index >= 0)
            processPartitioned(inputs, left, right, b, c, index);
        else
        {
            processOverlapSave(inputs, left, right, b, c);
            // Overlap-save moves the histories on but not the delay line. Dropping the active
            // partitioning makes the next partitioned chunk start again from the histories.
            activePartitioning = -1;
        }
    }
}

// Copies into an odd channel the samples it skipped while sharing its neighbour's input. With size
// 16, write position 3 and a lag of 5, it copies places 14 and 15, then 0 to 2. Callers may have
// pushed the even channel's next block already. Any old samples that push replaced lie where the
// odd channel's own block is about to go.
void BinauralConvolver::catchUpHistory(int channel) noexcept
{
    int& lag = historyLag[static_cast<size_t>(channel)];
    if (lag == 0)
        return;
    // Both rings have the same size and write position (they always take the
    // same number of samples), so the missing samples lie at the same places.
    const auto& from = histories[static_cast<size_t>(channel - 1)];
    auto& to = histories[static_cast<size_t>(channel)];
    const int size = to.getSize();
    int start = (historyWrite[static_cast<size_t>(channel)] - lag) % size;
    if (start < 0)
        start += size;
    const int first = std::min(lag, size - start);
    std::memcpy(to.data() + start, from.data() + start, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(to.data(), from.data(), sizeof(float) * static_cast<size_t>(lag - first));
    lag = 0;
}

// Transforms the last count + 1 sub-blocks of history into overlapping segments, each starting one
// sub-block earlier than the one before. The current sub-block must already be in the ring, since
// segment 0 ends at the write position.
void BinauralConvolver::rebuildDelayLine(int channel, const Partitioning& partitioning) noexcept
{
    if ((channel & 1) != 0)
        catchUpHistory(channel);
    const int blockSize = partitioning.blockSize;
    const int count = partitioning.count;
    const auto step = static_cast<size_t>(spectrumDistance(2 * blockSize));
    Platform::Complex* line = delayLine.data() + static_cast<size_t>(channel) * static_cast<size_t>(count) * step;
    const auto& history = histories[static_cast<size_t>(channel)];
    const int end = historyWrite[static_cast<size_t>(channel)];
    float* segment = timeBuffer->data();
    for (int j = 0; j < count; ++j)
    {
        copyFromRing(history.data(), history.getSize(), end - (j + 2) * blockSize, 2 * blockSize, segment);
        const int slot = (delayHead - j + count) % count;
        partitioning.fft->forward(segment, line + static_cast<size_t>(slot) * step);
    }
}

void BinauralConvolver::pushSamples(int channel, const float* input, int count) noexcept
{
    auto& history = histories[static_cast<size_t>(channel)];
    const int size = history.getSize();
    int& write = historyWrite[static_cast<size_t>(channel)];
    copyIntoRing(history.data(), size, write, input, count);
    write = (write + count) % size;
    // Between calls the read position equals the write position. Overlap-save counts P samples
    // back from it, so every way of advancing a history has to move both.
    historyRead[static_cast<size_t>(channel)] = write;
}

void BinauralConvolver::skipSamples(int channel, int count) noexcept
{
    const int size = histories[static_cast<size_t>(channel)].getSize();
    int& write = historyWrite[static_cast<size_t>(channel)];
    write = (write + count) % size;
    historyRead[static_cast<size_t>(channel)] = write;
    int& lag = historyLag[static_cast<size_t>(channel)];
    // A lag of the full ring size already means copying everything, so it need not grow beyond
    // that.
    lag = std::min(lag + count, size);
}

void BinauralConvolver::pushSubBlock(int channel, const float* input, const Partitioning& partitioning) noexcept
{
    pushSamples(channel, input, partitioning.blockSize);
}

void BinauralConvolver::skipSubBlock(int channel, const Partitioning& partitioning) noexcept
{
    skipSamples(channel, partitioning.blockSize);
}

// Lists the segments from newest to oldest, so that segment j meets filter part j. With 4 slots
// and the head at 1, the order is 1, 0, 3, 2.
void BinauralConvolver::pointAtDelayLine(int channel, const Partitioning& partitioning) noexcept
{
    const int count = partitioning.count;
    const auto step = static_cast<size_t>(spectrumDistance(2 * partitioning.blockSize));
    const Platform::Complex* line = delayLine.data() + static_cast<size_t>(channel) * static_cast<size_t>(count) * step;
    for (int j = 0; j < count; ++j)
        seriesInputs[static_cast<size_t>(j)] = line + static_cast<size_t>((delayHead - j + count) % count) * step;
}

// Convolves a chunk one sub-block at a time. Each sub-block adds one spectrum per channel, and the
// products of all kept segments with their filter parts are summed before one backward transform
// per ear. The caller has made sure that c is a multiple of the sub-block length.
void BinauralConvolver::processPartitioned(const float* const* inputs, float* left, float* right, int b, int c,
                                           int partitioningIndex) noexcept
{
    auto& partitioning = partitionings[static_cast<size_t>(partitioningIndex)];
    // This has to come before any segment is prepared, since it uses timeBuffer as well.
    if (! partitioning.transformed)
        transformFilters(partitioning);
    if (activePartitioning != partitioningIndex)
    {
        std::fill(delayLineCurrent.begin(), delayLineCurrent.end(), 0);
        activePartitioning = partitioningIndex;
        delayHead = 0;
    }
    const int p = filterSize;
    const int blockSize = partitioning.blockSize;
    const int count = partitioning.count;
    const auto& fft = *partitioning.fft;
    const auto step = static_cast<size_t>(spectrumDistance(2 * blockSize));
    const auto channelStride = static_cast<size_t>(count) * step;
    const int bins = blockSize + 1;
    const int stride = static_cast<int>(step);
    float* segments = timeBuffer->data();
    Platform::Complex* leftSum = sums.data();
    Platform::Complex* rightSum = sums.data() + step;

    // The newest segment of a channel into its delay line, or the whole line
    // from its history when it is stale.
    const auto transform = [&](int i) noexcept {
        if (delayLineCurrent[static_cast<size_t>(i)] == 0)
        {
            rebuildDelayLine(i, partitioning);
            delayLineCurrent[static_cast<size_t>(i)] = 1;
            return;
        }
        if ((i & 1) != 0)
            catchUpHistory(i);
        const auto& history = histories[static_cast<size_t>(i)];
        const int size = history.getSize();
        const int start = historyWrite[static_cast<size_t>(i)] - 2 * blockSize;
        // Transformed where it lies whole and on a cache line (the transform's
        // vector code needs aligned data), copied out otherwise.
        const float* segment = segments;
        // The segment ends at the write position, so a start of zero or more means that it does
        // not wrap.
        if (start >= 0 && start % 16 == 0)
            segment = history.data() + start;
        else
            copyFromRing(history.data(), size, start, 2 * blockSize, segments);
        fft.forward(segment,
                    delayLine.data() + static_cast<size_t>(i) * channelStride + static_cast<size_t>(delayHead) * step);
    };

    for (int s = 0; s < c; s += blockSize)
    {
        // The head moves once per sub-block for all channels and lands on the oldest slot, which
        // the newest spectrum then replaces. An active channel that writes nothing there has to be
        // marked stale.
        delayHead = (delayHead + 1) % count;
        std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(2 * step), Platform::Complex());
        // Channel pairs: the even one into the left ear, the odd one into the right.
        for (int i = 0; i < activeChannels; i += 2)
        {
            pushSubBlock(i, inputs[i] + b + s, partitioning);
            // An odd channel fed the even one's pointer takes the same history:
            // its copy waits until something reads it.
            if (inputs[i + 1] == inputs[i])
                skipSubBlock(i + 1, partitioning);
            else
            {
                // As in keepHistory, the lag must be settled before the channel's own samples move
                // its write position.
                catchUpHistory(i + 1);
                pushSubBlock(i + 1, inputs[i + 1] + b + s, partitioning);
            }
            transform(i);
            pointAtDelayLine(i, partitioning);
            const Platform::Complex* leftFilter =
                partitioning.filterSpectra.data() + static_cast<size_t>(i) * channelStride;
            const Platform::Complex* rightFilter = leftFilter + channelStride;

            // As in overlap-save: an odd channel fed the same signal as the one
            // before it for all that its segments cover takes that one's spectra.
            auto& sharedRun = samplesSharedWithPrevious[static_cast<size_t>(i + 1)];
            const bool shared = inputs[i + 1] == inputs[i];
            sharedRun = shared ? std::min(sharedRun + blockSize, p + maxChunk) : 0;
            if (shared && sharedRun >= p + blockSize)
            {
                // Nothing was written at the head for this channel, so its line now has a gap.
                // Once the inputs differ, the line is rebuilt from the history.
                delayLineCurrent[static_cast<size_t>(i + 1)] = 0;
                Platform::multiplyAddComplexSeriesPair(seriesInputs.data(), leftFilter, rightFilter, stride, count,
                                                       leftSum, rightSum, bins);
                continue;
            }
            Platform::multiplyAddComplexSeries(seriesInputs.data(), leftFilter, stride, count, leftSum, bins);
            transform(i + 1);
            pointAtDelayLine(i + 1, partitioning);
            Platform::multiplyAddComplexSeries(seriesInputs.data(), rightFilter, stride, count, rightSum, bins);
        }

        const int e = 2 * blockSize;
        fft.backward(leftSum, segments);
        fft.backward(rightSum, segments + e);
        // The first half of each result is spoiled by wrap-around, so only the last blockSize
        // samples go out.
        std::memcpy(left + b + s, segments + blockSize, sizeof(float) * static_cast<size_t>(blockSize));
        std::memcpy(right + b + s, segments + e + blockSize, sizeof(float) * static_cast<size_t>(blockSize));
    }
}

// Convolves a chunk in one go, with a segment of P past samples and the chunk itself. Used when no
// sub-block length divides the chunk.
void BinauralConvolver::processOverlapSave(const float* const* inputs, float* left, float* right, int b, int c) noexcept
{
    const int p = filterSize;
    float* segments = timeBuffer->data();
    int sizeIndex = 0;
    // Picks the smallest transform that holds the segment: with P = 512, a chunk of 100 needs 612
    // and takes 640. The search ends because the largest size covers P + maxChunk.
    while (ffts[static_cast<size_t>(sizeIndex)]->getLayout().size < p + c)
        ++sizeIndex;
    auto& fft = *ffts[static_cast<size_t>(sizeIndex)];
    const int e = fft.getLayout().size;
    const auto step = static_cast<size_t>(spectrumDistance(e));
    const Platform::Complex* filterSpectra = spectra[static_cast<size_t>(sizeIndex)].data();
    const int bins = e / 2 + 1;
    std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(2 * step), Platform::Complex());

    for (int i = 0; i < activeChannels; ++i)
    {
        if ((i & 1) != 0)
            catchUpHistory(i);
        auto& history = histories[static_cast<size_t>(i)];
        const int size = history.getSize();
        float* ring = history.data();
        int& write = historyWrite[static_cast<size_t>(i)];
        int& read = historyRead[static_cast<size_t>(i)];

        const float* in = inputs[i] + b;
        // Ring copies in at most two pieces each: size is at least P + c.
        const int firstIn = std::min(c, size - write);
        std::memcpy(ring + write, in, sizeof(float) * static_cast<size_t>(firstIn));
        std::memcpy(ring, in + firstIn, sizeof(float) * static_cast<size_t>(c - firstIn));
        write = (write + c) % size;
        // The segment: the P samples before the chunk, then the chunk.
        read = (read - p) % size;
        if (read < 0)
            read += size;

        // The renderer feeds both ears of a direction from one signal: when
        // channel i has had the same input as channel i - 1 for the whole
        // segment (P + c samples), the segments are equal and the spectrum
        // is reused.
        auto& sharedRun = samplesSharedWithPrevious[static_cast<size_t>(i)];
        const bool shared = (i & 1) != 0 && inputs[i] == inputs[i - 1];
        sharedRun = shared ? std::min(sharedRun + c, p + maxChunk) : 0;
        // Skipping leaves the previous channel's spectrum in segmentSpectrum. That is the right
        // one, because an even channel never counts as shared and so has just been transformed.
        if (! (shared && sharedRun >= p + c))
        {
            // One segment at a time: it is transformed at once, so they can share a buffer.
            float* segment = segments;
            const int firstOut = std::min(p + c, size - read);
            std::memcpy(segment, ring + read, sizeof(float) * static_cast<size_t>(firstOut));
            std::memcpy(segment + firstOut, ring, sizeof(float) * static_cast<size_t>(p + c - firstOut));
            std::fill(segment + p + c, segment + e, 0.0f);
            fft.forward(segment, segmentSpectrum.data());
        }
        // Going back P and on by P + c brings the read position level with the write position
        // again.
        read = (read + p + c) % size;
        // Even channels sum into the left ear, odd ones into the right, in channel order.
        Platform::multiplyAddComplex(segmentSpectrum.data(), filterSpectra + static_cast<size_t>(i) * step,
                                     sums.data() + static_cast<size_t>(i & 1) * step, bins);
    }

    for (int ear = 0; ear < 2; ++ear)
        fft.backward(sums.data() + static_cast<size_t>(ear) * step, segments + ear * e);
    // With at most P taps, the first P results may lack older input or hold wrapped values, while
    // the c after them are complete.
    std::memcpy(left + b, segments + p, sizeof(float) * static_cast<size_t>(c));
    std::memcpy(right + b, segments + e + p, sizeof(float) * static_cast<size_t>(c));
}
} // namespace Duvo

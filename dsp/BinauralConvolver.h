#pragma once

#include "platform/AlignedMemory.h"
#include "platform/AlignedRingBuffer.h"
#include "platform/ComplexMath.h"
#include "platform/Fft.h"

#include <memory>
#include <vector>

namespace Duvo
{
// Convolves numChannels inputs, each with its own impulse response, and sums
// the even-numbered results into the left output and the odd-numbered ones
// into the right. Uniform overlap-save without latency: each chunk's segment
// holds the P samples before it, so a filter of up to P taps never wraps.
// The spectra of every filter are precomputed for each FFT size between P and
// G (5/4, 3/2 and 2 times each power of two from P), and each chunk uses the
// smallest size that holds P + chunk samples: a 512-sample chunk through
// 2048 taps takes a 2560-point transform, not a 4096-point one. Spectra stay
// in the transform's own layout, and each segment's spectrum is added into
// its ear while it is still in the cache.
// A chunk of whole sub-blocks (64 to 1024 samples, a power of two) goes
// through a partitioned form instead, still without latency: per sub-block a
// 2B-point transform per channel into a delay line of spectra, and per ear a
// multiply-add over the filter's B-tap partitions. It is cheaper wherever a
// chunk allows it; overlap-save takes the rest, and the delay line is rebuilt
// from the history when the partitioned form resumes. A sub-block length's
// filter partitions are transformed on its first chunk.
// setup allocates and plans; process allocates nothing and takes no lock.
class BinauralConvolver
{
public:
    static constexpr int maxFftSize = 1 << 24;
    // Sub-block lengths of the partitioned form.
    static constexpr int minPartition = 64;
    static constexpr int maxPartition = 1024;

    explicit BinauralConvolver(int numChannels = 64);

    // filters[i] addresses filterLength floats. Histories of the same channel
    // count are kept when they are long enough, so a re-setup mid-stream goes
    // on without a gap.
    void setup(const float* const* filters, int filterLength, int maxChunk);

    // Plans the transforms of the sizes setup can use from minSize to maxSize ahead,
    // so that later set-ups with these sizes plan nothing (FFTW's planner
    // takes a process-wide lock). Not real-time safe.
    void planFftSizes(int minSize, int maxSize);

    // Convolves n samples of every input; left and right are overwritten.
    // Does nothing before the first setup. An odd channel given the same
    // pointer as the channel before it shares that channel's transform.
    void process(const float* const* inputs, float* left, float* right, int n) noexcept;

    // The channels process and keepHistory take, from the first (even, at most
    // numChannels); the others keep still until they are taken again.
    void setActiveChannels(int count) noexcept;
    int getActiveChannels() const noexcept { return activeChannels; }

    // Takes n samples of every active input into its history without
    // convolving; the delay lines go stale and are rebuilt from the histories
    // when process resumes. Same sharing rule as process.
    void keepHistory(const float* const* inputs, int n) noexcept;

    // Moves every active channel's history on by n samples without writing
    // them: the caller writes those it needs (historyRunToWrite) before the
    // histories are taken again (an odd channel counts as carrying channel
    // i - 1's samples).
    // The delay lines go stale, as with keepHistory.
    void skipHistory(int n) noexcept;
    // Up to count samples of an even channel's history in one piece of
    // memory, the newest of them `newestAge` samples before the newest sample
    // taken; count comes back as the samples the piece holds (at least one).
    const float* historyRun(int channel, int newestAge, int& count) const noexcept;
    // The same, to write: the odd channel after it takes the same samples.
    float* historyRunToWrite(int channel, int newestAge, int& count) noexcept;
    // The samples a history holds (every channel's is this long).
    int getHistorySize() const noexcept { return histories.empty() ? 0 : histories.front().getSize(); }

    // The partitioning process(n) takes for every chunk of n samples, or -1
    // when some chunk goes through overlap-save or chunks differ.
    int partitioningFor(int n) const noexcept;
    // Complex values from one filter partition's spectrum to the next.
    int getPartitionStride(int partitioningIndex) const noexcept;
    int getPartitionCount(int partitioningIndex) const noexcept;
    // A channel's filter partitions (getPartitionCount of them,
    // getPartitionStride apart), transformed first where they are not yet.
    const Platform::Complex* getPartitionFilters(int partitioningIndex, int channel) noexcept;
    // The same, to write: the partitioning then takes what the caller wrote
    // (until the next setup) and transforms nothing itself.
    Platform::Complex* replacePartitionFilters(int partitioningIndex, int channel) noexcept;

    // A channel's delay-line spectrum of the segment that ends `age` sub-blocks
    // before the newest sample taken, or nullptr unless the partitioning is
    // the active one and the line is current.
    const Platform::Complex* getDelayLineSegment(int partitioningIndex, int channel, int age) const noexcept;
    // The same, to write (nullptr unless the partitioning is the active one):
    // the channel's line then counts as current, so the caller writes all of it.
    Platform::Complex* replaceDelayLineSegment(int partitioningIndex, int channel, int age) noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getFilterSize() const noexcept { return filterSize; }
    int getMaxChunk() const noexcept { return maxChunk; }
    int getLargestFftSize() const noexcept { return largestFftSize; }
    int getNumFftSizes() const noexcept { return static_cast<int>(ffts.size()); }
    int getFftSize(int index) const noexcept { return ffts[static_cast<size_t>(index)]->getLayout().size; }
    // The sub-block lengths the partitioned form takes, smallest first.
    std::vector<int> getPartitionSizes() const;

private:
    int numChannels;
    Platform::RealFftBatch& transformOfSize(int size);
    // Writes the samples historyLag says the channel's history lacks; before
    // anything reads or moves that history.
    void catchUpHistory(int channel) noexcept;
    // Complex values from one spectrum of this FFT size to the next: whole cache lines.
    static int spectrumDistance(int size) noexcept { return (size / 2 + 1 + 7) / 8 * 8; }

    // The sizes setup picks from in [from, to], smallest first.
    static std::vector<int> fftSizesBetween(int from, int to);

    std::vector<std::unique_ptr<Platform::RealFftBatch>> planned; // kept across set-ups
    std::vector<Platform::RealFftBatch*> ffts;                     // in use, smallest first
    // Per FFT size: numChannels filter spectra, spectrumDistance apart.
    std::vector<Platform::AlignedVector<Platform::Complex>> spectra;
    std::vector<AlignedRingBuffer> histories;            // per channel: past input
    std::vector<int> historyWrite, historyRead;
    // Per odd channel: how many of its newest history samples were left
    // unwritten because they are channel i - 1's (fed the same pointer).
    std::vector<int> historyLag;
    std::vector<int> samplesSharedWithPrevious; // per channel: how many recent samples equal channel i - 1's
    std::unique_ptr<AlignedRingBuffer> timeBuffer;       // 2G: the segment, then the left and right results
    // One segment's spectrum and the left and right sums, of the largest size.
    Platform::AlignedVector<Platform::Complex> segmentSpectrum, sums;
    // The partitioned form for one sub-block length B: numChannels times
    // `count` filter partitions of B taps, each as a 2B-point spectrum.
    struct Partitioning
    {
        int blockSize = 0;
        int count = 0;
        Platform::RealFftBatch* fft = nullptr;
        Platform::AlignedVector<Platform::Complex> filterSpectra;
        bool transformed = false; // filterSpectra hold the current filters
    };
    std::vector<Partitioning> partitionings;   // smallest B first
    Platform::AlignedVector<float> filterCopy; // numChannels filters of filterCopyLength taps
    int filterCopyLength = 0;
    // Per channel `count` segment spectra of the active partitioning, the
    // newest at delayHead; a channel's are stale unless delayLineCurrent.
    Platform::AlignedVector<Platform::Complex> delayLine;
    std::vector<char> delayLineCurrent;
    std::vector<const Platform::Complex*> seriesInputs; // per partition, newest first
    int activePartitioning = -1;
    int delayHead = 0;

    void processOverlapSave(const float* const* inputs, float* left, float* right, int b, int c) noexcept;
    void processPartitioned(const float* const* inputs, float* left, float* right, int b, int c,
                            int partitioningIndex) noexcept;
    void rebuildDelayLine(int channel, const Partitioning& partitioning) noexcept;
    void transformFilters(Partitioning& partitioning) noexcept;
    // Takes channel's newest sub-block into its history and its delay line.
    void pushSubBlock(int channel, const float* input, const Partitioning& partitioning) noexcept;
    // Moves an odd channel's history on by a sub-block left to catchUpHistory.
    void skipSubBlock(int channel, const Partitioning& partitioning) noexcept;
    void pushSamples(int channel, const float* input, int count) noexcept;
    void skipSamples(int channel, int count) noexcept;
    // Points seriesInputs at a delay line's spectra, newest first.
    void pointAtDelayLine(int channel, const Partitioning& partitioning) noexcept;

    int activeChannels = 0;
    int maxChunk = 4096;
    int filterSize = 0;  // P: power of two >= the filter length
    int largestFftSize = 0; // G
};
} // namespace Duvo

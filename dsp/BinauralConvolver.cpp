#include "dsp/BinauralConvolver.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Duvo
{
namespace
{
int nextPowerOfTwo(long long atLeast, int from) noexcept
{
    long long p = from;
    while (p < atLeast)
        p *= 2;
    return p > BinauralConvolver::maxFftSize ? -1 : static_cast<int>(p);
}
} // namespace

BinauralConvolver::BinauralConvolver(int channels) : numChannels(std::max(2, channels + (channels & 1)))
{
}

std::vector<int> BinauralConvolver::fftSizesBetween(int from, int to)
{
    std::vector<int> sizes;
    for (long long c = 1; c <= to; c *= 2)
        for (const long long size : { c, c * 5 / 4, c * 3 / 2 })
            if (size >= from && size <= to && (size == c || c >= 4))
                sizes.push_back(static_cast<int>(size));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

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

void BinauralConvolver::planFftSizes(int minSize, int maxSize)
{
    for (const int size : fftSizesBetween(std::max(minSize, 1), std::min(maxSize, maxFftSize)))
        transformOfSize(size);
}

void BinauralConvolver::setup(const float* const* filters, int filterLength, int newMaxChunk)
{
    filterLength = std::max(filterLength, 1);
    newMaxChunk = std::max(newMaxChunk, 1);
    const int p = nextPowerOfTwo(filterLength, 2);
    if (p > 0)
        filterSize = p;
    if (filterSize == 0)
        return;
    // The chunk may not push P + chunk past the largest transform.
    newMaxChunk = std::min(newMaxChunk, maxFftSize - filterSize);
    maxChunk = newMaxChunk;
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
        // Fresh histories are all zeros, so equal from the start.
        samplesSharedWithPrevious.assign(static_cast<size_t>(numChannels), filterSize + maxChunk);
    }
    else
    {
        for (size_t i = 0; i < histories.size(); ++i)
        {
            auto& history = histories[i];
            const int oldSize = history.getSize();
            if (oldSize >= filterSize + maxChunk)
                continue;
            AlignedRingBuffer grown(historySize, 0.0f);
            const float* from = history.data();
            float* to = grown.data() + (historySize - oldSize);
            const int newest = historyWrite[i];
            for (int k = 0; k < oldSize; ++k)
                to[k] = from[(newest + k) % oldSize];
            history = std::move(grown);
            historyWrite[i] = 0;
            historyRead[i] = 0;
        }
    }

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
            std::fill(padded.begin(), padded.end(), 0.0f);
            if (filters != nullptr && filters[f] != nullptr)
                std::copy(filters[f], filters[f] + copyLength, padded.begin());
            fft->forward(padded.data(), filterSpectra.data() + static_cast<size_t>(f) * step);
        }
        ffts.push_back(fft);
        spectra.push_back(std::move(filterSpectra));
    }
}

void BinauralConvolver::process(const float* const* inputs, float* left, float* right, int n) noexcept
{
    if (ffts.empty() || n <= 0)
        return;
    const int p = filterSize;
    float* segments = timeBuffer->data();

    for (int b = 0; b < n; b += maxChunk)
    {
        const int c = std::min(maxChunk, n - b);
        int sizeIndex = 0;
        while (ffts[static_cast<size_t>(sizeIndex)]->getLayout().size < p + c)
            ++sizeIndex;
        auto& fft = *ffts[static_cast<size_t>(sizeIndex)];
        const int e = fft.getLayout().size;
        const auto step = static_cast<size_t>(spectrumDistance(e));
        const Platform::Complex* filterSpectra = spectra[static_cast<size_t>(sizeIndex)].data();
        const int bins = e / 2 + 1;
        std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(2 * step), Platform::Complex());

        for (int i = 0; i < numChannels; ++i)
        {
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
            read = (read + p + c) % size;
            // Even channels sum into the left ear, odd ones into the right, in channel order.
            Platform::multiplyAddComplex(segmentSpectrum.data(), filterSpectra + static_cast<size_t>(i) * step,
                                         sums.data() + static_cast<size_t>(i & 1) * step, bins);
        }

        for (int ear = 0; ear < 2; ++ear)
            fft.backward(sums.data() + static_cast<size_t>(ear) * step, segments + ear * e);
        std::memcpy(left + b, segments + p, sizeof(float) * static_cast<size_t>(c));
        std::memcpy(right + b, segments + e + p, sizeof(float) * static_cast<size_t>(c));
    }
}
} // namespace Duvo

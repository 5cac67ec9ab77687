/*
 * Convolves a stream with one fixed response. setup transforms the response once and restarts the
 * stream; process transforms each hop, multiplies the spectra and adds the result to a ring of
 * sums that carries the tails between calls. Neither takes a lock, so they must not overlap.
 */
#include "dsp/FftConvolutionSegment.h"

#include <algorithm>
#include <cstring>
#include <vector>

void FftConvolutionSegment::setup(const float* impulseResponse, int length)
{
    const float silence = 0.0f;
    if (impulseResponse == nullptr || length < 1)
    {
        impulseResponse = &silence;
        length = 1;
    }
    int half = 1;
    while (half < length)
        half *= 2;
    const int n = 2 * half;

    // Everything that allocates finishes before a member changes, so a throw leaves the former
    // set-up intact.
    auto newOverlap = std::make_unique<AlignedRingBuffer>(4 * n, 0.0f);
    auto newWorkspace = std::make_unique<AlignedRingBuffer>(4 * n, 0.0f);
    auto newFft = std::make_unique<Platform::RealFft>(n);

    std::vector<float> padded(static_cast<size_t>(n), 0.0f);
    std::copy(impulseResponse, impulseResponse + length, padded.begin());
    float* areas = newWorkspace->data();
    newFft->forward(padded.data(), areas + n);

    fft = std::move(newFft);
    overlap = std::move(newOverlap);
    workspace = std::move(newWorkspace);
    fftSize = n;
    position = 0;
    timeBlock = areas;
    filterSpectrum = areas + n;
    inputSpectrum = areas + 2 * n;
    product = areas + 3 * n;
}

void FftConvolutionSegment::process(const float* in, float* out, int n) noexcept
{
    if (n < 1 || fft == nullptr)
        return;
    const int size = fftSize;
    const int hop = size / 2;
    const int ringSize = overlap->getSize();
    float* sums = overlap->data();

    for (int s = 0; s < n; s += hop)
    {
        const int b = std::min(n - s, hop);
        // Clears the previous hop's result, which would otherwise be transformed along with a
        // short hop.
        std::fill(timeBlock, timeBlock + size, 0.0f);
        std::memcpy(timeBlock, in + s, sizeof(float) * static_cast<size_t>(b));

        fft->forward(timeBlock, inputSpectrum);
        Platform::multiplyPerm(inputSpectrum, filterSpectrum, product, size);
        fft->inverse(product, timeBlock);

        // Add this hop's result onto the running sums (N samples ahead of the
        // position, wrapping), then hand out the b samples that are complete.
        for (int i = 0, index = position; i < size; ++i)
        {
            sums[index] += timeBlock[i];
            if (++index == ringSize)
                index = 0;
        }
        for (int i = 0, index = position; i < b; ++i)
        {
            out[s + i] = sums[index];
            // Cleared once handed out, since the ring comes round to this slot again.
            sums[index] = 0.0f;
            if (++index == ringSize)
                index = 0;
        }
        // With N = 8 and n = 6 from position 0, the hops are 4 and 2: sums 0 to 3 go out, then 4
        // and 5, and the position ends at 6.
        position = (position + b) % ringSize;
    }
}

#pragma once

#include "platform/AlignedRingBuffer.h"
#include "platform/RealFft.h"

#include <memory>

// Convolves a stream with one impulse response by FFT overlap-add, without
// latency: hops of up to N / 2 samples against a response of up to N / 2
// taps make every circular product an exact linear convolution.
// setup allocates and plans (message thread); process allocates nothing.
class FftConvolutionSegment
{
public:
    FftConvolutionSegment() = default;

    // N = twice the smallest power of two >= length. A length below 1 (or a
    // null response) sets up the response {0}: silence out.
    void setup(const float* impulseResponse, int length);

    // n < 1, or a segment never set up, writes nothing. in and out may be the same array.
    void process(const float* in, float* out, int n) noexcept;

    int getFftSize() const noexcept { return fftSize; }

private:
    std::unique_ptr<Platform::RealFft> fft;
    std::unique_ptr<AlignedRingBuffer> overlap;   // 4N running sums; read and write positions move together
    std::unique_ptr<AlignedRingBuffer> workspace; // four areas of N floats
    float* filterSpectrum = nullptr;              // area 1
    float* inputSpectrum = nullptr;               // area 2
    float* product = nullptr;                     // area 3: the spectrum product, then the old sums
    float* timeBlock = nullptr;                   // area 0: the padded input hop, then its result
    int fftSize = 0;
    int position = 0;
};

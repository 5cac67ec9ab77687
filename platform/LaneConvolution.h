#pragma once

#include "platform/AlignedMemory.h"
#include "platform/ComplexMath.h"

#include <vector>

namespace Platform
{
// Many channels, each convolved with its own response of L taps (a power of
// two from 8 to maxLength), eight channels at a time across the lanes of a
// vector: a frame of up to L samples per channel, padded to 2L, becomes its
// full linear convolution of 2L samples. Each frame goes through one complex
// transform of L points forward and one back, the response applied to the
// pair of bins k and L - k in between (the split into the real frame's
// spectrum folded into the responses' factors), all without leaving the
// cache. The same operations in the same order on every processor (no
// fused multiply-add), so results do not depend on the machine; they differ
// from a transform per channel at float rounding.
// prepare allocates; convolve allocates nothing and takes no lock.
class LaneConvolution
{
public:
    static constexpr int maxLength = 512;
    // The channels one pass of the kernel takes together.
    static constexpr int groupChannels = 8;

    static bool isSupportedLength(int length) noexcept;

    // Room for this many channels of responses this long (allocates unless
    // the shape stays). False (and unprepared) for a length the transforms
    // do not take.
    bool prepare(int length, int channels);
    // The responses from their spectra: channel c's L + 1 bins of the
    // 2L-point transform of its padded response at spectra + c * distance,
    // scale times smaller than the unscaled transform. Allocates nothing.
    void setResponseSpectra(const Complex* spectra, long distance, double scale) noexcept;
    bool isPrepared() const noexcept { return length > 0; }
    int getLength() const noexcept { return length; }
    int getChannels() const noexcept { return channels; }

    // Channel c: the frame in[c * inDistance + k], k < valid (at most L;
    // zeros after), convolved into frames[c * frameDistance + k], k < 2L.
    void convolve(const float* in, long inDistance, int valid, float* frames, long frameDistance) const noexcept;
    // The same for channels first .. first + count - 1 only (first a multiple
    // of groupChannels), their frames from frames on: the same bits as those
    // channels of the whole convolve.
    void convolve(const float* in, long inDistance, int valid, float* frames, long frameDistance, int first,
                  int count) const noexcept;

    // What a kernel reads (plain pointers: the kernels use no inline code
    // of the library); private to the implementation.
    struct Tables
    {
        int size = 0;                   // L, the complex transform's points
        const float* cosines = nullptr; // e^(-2 pi i j / L), j < L / 2
        const float* sines = nullptr;
        const int* reversed = nullptr; // bit-reversed order of L elements
    };

private:
    int length = 0;
    int channels = 0;
    std::vector<float> cosines, sines;
    std::vector<int> reversed;
    Tables tables;
    // Per group of eight channels and bin k < L: alpha_k and beta_k, real and
    // imaginary parts, eight lanes each.
    AlignedVector<float> factors;
};
} // namespace Platform

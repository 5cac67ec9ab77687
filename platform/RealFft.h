#pragma once

#include "platform/AlignedMemory.h"

namespace Platform
{
// A real FFT of a power-of-two (or, asked for, a smooth even) size whose spectra use the packed "Perm" order:
// [Re X0, Re X(N/2), Re X1, Im X1, ..., Re X(N/2-1), Im X(N/2-1)], N floats in
// all. The forward transform is unscaled, the inverse divides by N, so
// inverse(forward(x)) == x.
//
// Construction plans the transforms (allocates, takes the planner lock): do it
// in prepare, never on the audio thread. forward, inverse and multiplyPerm
// allocate nothing and take no lock. One object must not run two transforms at
// once (it owns its scratch buffers); different objects may run in parallel.
class RealFft
{
public:
    static constexpr int maxOrder = 24;

    enum class Sizes
    {
        powersOfTwo,
        // Also even sizes whose only prime factors are 2, 3 and 5: FFTW runs
        // them about as fast per sample, and a convolver can pick one just
        // long enough instead of doubling.
        smooth
    };

    // size must be a power of two from 1 to 2^maxOrder (or, for Sizes::smooth,
    // a smooth even size up to it), else std::invalid_argument.
    explicit RealFft(int size, Sizes allowed = Sizes::powersOfTwo);
    static bool isSmoothSize(int size) noexcept;
    ~RealFft();

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int getSize() const noexcept { return size; }
    int getOrder() const noexcept { return order; } // the smallest power of two that holds the size

    // N real samples in, N Perm floats out. input and output may be the same array.
    void forward(const float* input, float* perm) noexcept;

    // N Perm floats in, N real samples out, divided by N. The input is left
    // intact; input and output may be the same array.
    void inverse(const float* perm, float* output) noexcept;

private:
    struct Plans;

    int size = 0;
    int order = 0;
    AlignedArray<float> real;    // N samples: the planned real-side array
    AlignedArray<float> complex; // N / 2 + 1 interleaved bins: the planned complex-side array
    Plans* plans = nullptr;
};

// The bin-wise complex product of two Perm spectra of n floats:
// out = a x b. out may be a or b.
void multiplyPerm(const float* a, const float* b, float* out, int n) noexcept;

// out += a x b in Perm order, for accumulating several filtered spectra.
void multiplyAddPerm(const float* a, const float* b, float* out, int n) noexcept;

// The magnitudes of all n bins of a Perm spectrum of n floats (n a power of
// two), the upper half mirrored from the lower as a real signal's spectrum is.
// perm and magnitudes must not overlap.
void permMagnitudes(const float* perm, float* magnitudes, int n) noexcept;
} // namespace Platform

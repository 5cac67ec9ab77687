#pragma once

#include <vector>

namespace Platform
{
// Real DFTs of one power-of-two size N, many at once, laid out across lanes:
// element j of transform t at x[j * stride + t], bin k (0 .. N/2) at
// re[k * binStride + t] and im[k * binStride + t]. Consecutive transforms
// sit side by side, so each step works on eight of them in one vector, and
// sets of short transforms (a value per delay line at every sample) need no
// transposing into contiguous vectors first.
//
// The same operations in the same order on every processor (no fused
// multiply-add), so results do not depend on the machine. prepare allocates;
// forward and backward allocate nothing and take no lock.
class LaneRealDft
{
public:
    static constexpr int maxSize = 1024;

    // size a power of two from 2 to maxSize; false (and unprepared) otherwise.
    bool prepare(int size);
    bool isPrepared() const noexcept { return size > 0; }
    int getSize() const noexcept { return size; }
    static bool isSupportedSize(int size) noexcept;

    // Unscaled forward transforms of count transforms.
    void forward(const float* in, long stride, float* re, float* im, long binStride, int count) const noexcept;

    // scale times the unscaled inverse transforms (1 / N gives the inverse);
    // the imaginary parts of the DC and Nyquist bins are ignored. re and im
    // are left as they are; out may not overlap them.
    void backward(const float* re, const float* im, long binStride, float* out, long stride, int count,
                  float scale) const noexcept;

    // What a kernel reads (plain pointers: the kernels use no inline code
    // of the library); private to the implementation.
    struct Twiddles
    {
        const float* cosines = nullptr;
        const float* sines = nullptr;
        const float* splitCosines = nullptr;
        const float* splitSines = nullptr;
        const int* reversed = nullptr;
    };

private:
    struct Tables
    {
        // e^(-2 pi i j / M) for the half-size complex transform, j < M / 2.
        std::vector<float> cosines, sines;
        // e^(-2 pi i k / N) for the split into bins, k <= M.
        std::vector<float> splitCosines, splitSines;
        // Bit-reversed order of M elements.
        std::vector<int> reversed;
    };

    int size = 0;
    Tables tables;
    Twiddles twiddles;
};
} // namespace Platform

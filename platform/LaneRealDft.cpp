/*
 * Prepares the tables for real DFTs of N points, each worked as a complex transform of M = N / 2
 * points, and passes the transforms to one of two kernels. prepare fills the vectors, then points
 * twiddles into them and sets size last. forward and backward read only twiddles and size, so
 * prepare must not run alongside them.
 */
#include "platform/LaneRealDft.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>

namespace Platform
{
namespace LaneDftKernels
{
void forwardAvx2(const LaneRealDft::Twiddles&, int, const float*, long, float*, float*, long, int) noexcept;
void forwardBaseline(const LaneRealDft::Twiddles&, int, const float*, long, float*, float*, long, int) noexcept;
void backwardAvx2(const LaneRealDft::Twiddles&, int, const float*, const float*, long, float*, long, int, float) noexcept;
void backwardBaseline(const LaneRealDft::Twiddles&, int, const float*, const float*, long, float*, long, int,
                      float) noexcept;
} // namespace LaneDftKernels

bool LaneRealDft::isSupportedSize(int n) noexcept
{
    // The range test comes first because 0 would pass the bit test; 12 fails it, as 12 & 11 = 8.
    return n >= 2 && n <= maxSize && (n & (n - 1)) == 0;
}

bool LaneRealDft::prepare(int newSize)
{
    if (! isSupportedSize(newSize))
    {
        // Size 0 turns forward and backward into no-ops, even if older tables remain.
        size = 0;
        return false;
    }
    if (newSize == size)
        return true;
    const int m = newSize / 2;
    // In double, then rounded once: the tables are exact to the last bit.
    const double pi = 3.14159265358979323846;
    // For N = 2, M / 2 is 0: one entry keeps the table from being empty.
    tables.cosines.assign(static_cast<std::size_t>(std::max(1, m / 2)), 1.0f);
    tables.sines.assign(tables.cosines.size(), 0.0f);
    for (int j = 0; j < m / 2; ++j)
    {
        tables.cosines[static_cast<std::size_t>(j)] = static_cast<float>(std::cos(2.0 * pi * j / m));
        // The minus sign is the forward direction's; the kernels negate the sines for the inverse.
        tables.sines[static_cast<std::size_t>(j)] = static_cast<float>(-std::sin(2.0 * pi * j / m));
    }
    tables.splitCosines.assign(static_cast<std::size_t>(m + 1), 1.0f);
    tables.splitSines.assign(static_cast<std::size_t>(m + 1), 0.0f);
    for (int k = 0; k <= m; ++k)
    {
        tables.splitCosines[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(2.0 * pi * k / newSize));
        tables.splitSines[static_cast<std::size_t>(k)] = static_cast<float>(-std::sin(2.0 * pi * k / newSize));
    }
    int bits = 0;
    while ((1 << bits) < m)
        ++bits;
    tables.reversed.assign(static_cast<std::size_t>(m), 0);
    for (int j = 0; j < m; ++j)
    {
        int r = 0;
        // Mirrors the low bits of j: with M = 8, 3 (011) becomes 6 (110).
        for (int b = 0; b < bits; ++b)
            r |= ((j >> b) & 1) << (bits - 1 - b);
        tables.reversed[static_cast<std::size_t>(j)] = r;
    }
    // Taken only after every assign, since an assign may move a vector's storage.
    twiddles = { tables.cosines.data(), tables.sines.data(), tables.splitCosines.data(), tables.splitSines.data(),
                 tables.reversed.data() };
    size = newSize;
    return true;
}

void LaneRealDft::forward(const float* in, long stride, float* re, float* im, long binStride, int count) const noexcept
{
    if (size < 2 || count < 1)
        return;
    // Both kernels give the same bits, so the choice affects speed alone.
    if (hasAvx2())
        LaneDftKernels::forwardAvx2(twiddles, size, in, stride, re, im, binStride, count);
    else
        LaneDftKernels::forwardBaseline(twiddles, size, in, stride, re, im, binStride, count);
}

void LaneRealDft::backward(const float* re, const float* im, long binStride, float* out, long stride, int count,
                           float scale) const noexcept
{
    // Returning here leaves out untouched.
    if (size < 2 || count < 1)
        return;
    if (hasAvx2())
        LaneDftKernels::backwardAvx2(twiddles, size, re, im, binStride, out, stride, count, scale);
    else
        LaneDftKernels::backwardBaseline(twiddles, size, re, im, binStride, out, stride, count, scale);
}
} // namespace Platform

// The lane transforms' kernel, compiled once per instruction set (see
// LaneRealDftAvx2.cpp and LaneRealDftBaseline.cpp). Private to platform/.
// Eight lanes in one vector of the compiler's (two halves on the baseline),
// the operations in the written order and none contracted into fused
// multiply-adds, so that both builds give the same bits.
#include "platform/LaneRealDft.h"

#define TESSARIL_LANE_NAME2(a, b) a##b
#define TESSARIL_LANE_NAME(a, b) TESSARIL_LANE_NAME2(a, b)

namespace Platform
{
namespace LaneDftKernels
{
namespace
{
constexpr int lanes = 8;
typedef float Lane __attribute__((vector_size(32)));
typedef float UnalignedLane __attribute__((vector_size(32), aligned(4)));

inline Lane splat(float x) noexcept
{
    return Lane { x, x, x, x, x, x, x, x };
}

// valid lanes from source, zeros after them.
inline Lane load(const float* source, int valid) noexcept
{
    if (valid == lanes)
        return *reinterpret_cast<const UnalignedLane*>(source);
    Lane v = splat(0.0f);
    for (int l = 0; l < valid; ++l)
        v[l] = source[l];
    return v;
}

inline void store(float* destination, Lane v, int valid) noexcept
{
    if (valid == lanes)
    {
        *reinterpret_cast<UnalignedLane*>(destination) = v;
        return;
    }
    for (int l = 0; l < valid; ++l)
        destination[l] = v[l];
}

// Radix-2 decimation in time over a bit-reversed input, in place.
void complexStages(Lane* zr, Lane* zi, int m, const LaneRealDft::Twiddles& tables, bool inverse) noexcept
{
    for (int length = 2; length <= m; length *= 2)
    {
        const int half = length / 2, step = m / length;
        for (int j = 0; j < half; ++j)
        {
            const Lane c = splat(tables.cosines[j * step]);
            const Lane s = splat(inverse ? -tables.sines[j * step] : tables.sines[j * step]);
            for (int start = 0; start < m; start += length)
            {
                const int a = start + j, b = a + half;
                const Lane tr = c * zr[b] - s * zi[b];
                const Lane ti = c * zi[b] + s * zr[b];
                zr[b] = zr[a] - tr;
                zi[b] = zi[a] - ti;
                zr[a] = zr[a] + tr;
                zi[a] = zi[a] + ti;
            }
        }
    }
}
} // namespace

void TESSARIL_LANE_NAME(forward, TESSARIL_KERNEL_SUFFIX)(const LaneRealDft::Twiddles& tables, int n, const float* in,
                                                        long stride, float* re, float* im, long binStride,
                                                        int count) noexcept
{
    const int m = n / 2;
    Lane zr[LaneRealDft::maxSize / 2];
    Lane zi[LaneRealDft::maxSize / 2];
    const Lane half = splat(0.5f);
    for (int t = 0; t < count; t += lanes)
    {
        const int valid = count - t < lanes ? count - t : lanes;
        for (int j = 0; j < m; ++j)
        {
            const long r = tables.reversed[j];
            zr[j] = load(in + 2 * r * stride + t, valid);
            zi[j] = load(in + (2 * r + 1) * stride + t, valid);
        }
        complexStages(zr, zi, m, tables, false);

        store(re + t, zr[0] + zi[0], valid);
        store(im + t, splat(0.0f), valid);
        store(re + m * binStride + t, zr[0] - zi[0], valid);
        store(im + m * binStride + t, splat(0.0f), valid);
        for (int k = 1; k < m; ++k)
        {
            // Even and odd halves from the half-size transform, then the odd
            // one turned by e^(-2 pi i k / N).
            const Lane c = splat(tables.splitCosines[k]), s = splat(tables.splitSines[k]);
            const Lane er = half * (zr[k] + zr[m - k]);
            const Lane ei = half * (zi[k] - zi[m - k]);
            const Lane ore = half * (zi[k] + zi[m - k]);
            const Lane oim = half * (zr[m - k] - zr[k]);
            store(re + k * binStride + t, er + (c * ore - s * oim), valid);
            store(im + k * binStride + t, ei + (c * oim + s * ore), valid);
        }
    }
}

void TESSARIL_LANE_NAME(backward, TESSARIL_KERNEL_SUFFIX)(const LaneRealDft::Twiddles& tables, int n, const float* re,
                                                         const float* im, long binStride, float* out, long stride,
                                                         int count, float scale) noexcept
{
    const int m = n / 2;
    Lane zr[LaneRealDft::maxSize / 2];
    Lane zi[LaneRealDft::maxSize / 2];
    const Lane factor = splat(scale);
    for (int t = 0; t < count; t += lanes)
    {
        const int valid = count - t < lanes ? count - t : lanes;
        for (int k = 0; k < m; ++k)
        {
            const Lane ar = load(re + k * binStride + t, valid);
            const Lane br = load(re + (m - k) * binStride + t, valid);
            const Lane ai = k == 0 ? splat(0.0f) : load(im + k * binStride + t, valid);
            const Lane bi = k == 0 ? splat(0.0f) : load(im + (m - k) * binStride + t, valid);
            // Twice the even and odd halves' spectra; the odd one turned back.
            const Lane c = splat(tables.splitCosines[k]), s = splat(-tables.splitSines[k]);
            const Lane sr = ar + br;
            const Lane si = ai - bi;
            const Lane dr = ar - br;
            const Lane di = ai + bi;
            const Lane ore = dr * c - di * s;
            const Lane oim = dr * s + di * c;
            const int r = tables.reversed[k];
            zr[r] = sr - oim;
            zi[r] = si + ore;
        }
        complexStages(zr, zi, m, tables, true);
        for (int j = 0; j < m; ++j)
        {
            store(out + 2L * j * stride + t, zr[j] * factor, valid);
            store(out + (2L * j + 1) * stride + t, zi[j] * factor, valid);
        }
    }
}
} // namespace LaneDftKernels
} // namespace Platform

// The lane transforms' kernel, compiled once per instruction set (see
// LaneRealDftAvx2.cpp and LaneRealDftBaseline.cpp). Private to platform/.
// Eight lanes in one vector of the compiler's (two halves on the baseline),
// the operations in the written order and none contracted into fused
// multiply-adds, so that both builds give the same bits.
#include "platform/LaneRealDft.h"

#include <type_traits>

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

// The radix-2 butterfly of decimation in time on a, b. Unturned: the
// twiddle is 1 and -0 (or +0), whose turn keeps every value (only an exact
// zero's sign could flip), so it is left out.
template <bool unturned>
inline void butterfly(Lane& ar, Lane& ai, Lane& br, Lane& bi, Lane c, Lane s) noexcept
{
    Lane tr = br, ti = bi;
    if (! unturned)
    {
        tr = c * br - s * bi;
        ti = c * bi + s * br;
    }
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

struct Twiddle
{
    Lane c, s;
};

inline Twiddle twiddleAt(const LaneRealDft::Twiddles& tables, int index, bool inverse) noexcept
{
    return { splat(tables.cosines[index]), splat(inverse ? -tables.sines[index] : tables.sines[index]) };
}

// The stage of this length alone, one pass.
template <bool unturned>
inline void singleColumn(Lane* zr, Lane* zi, int m, int length, int j, Twiddle w) noexcept
{
    const int half = length / 2;
    for (int start = 0; start < m; start += length)
    {
        const int a = start + j, b = a + half;
        butterfly<unturned>(zr[a], zi[a], zr[b], zi[b], w.c, w.s);
    }
}

// The stages of this length and twice it in one pass: elements j, j + h,
// j + 2h and j + 3h (h = length / 2) of each block of 2 length take both
// stages' butterflies between them, each element the same operations in the
// same order as stage by stage.
template <bool unturned>
inline void pairColumn(Lane* zr, Lane* zi, int m, int length, int j, Twiddle w, Twiddle wa, Twiddle wb) noexcept
{
    const int half = length / 2;
    for (int start = 0; start < m; start += 2 * length)
    {
        const int a0 = start + j, a1 = a0 + half, a2 = a0 + length, a3 = a2 + half;
        Lane r0 = zr[a0], i0 = zi[a0], r1 = zr[a1], i1 = zi[a1];
        Lane r2 = zr[a2], i2 = zi[a2], r3 = zr[a3], i3 = zi[a3];
        butterfly<unturned>(r0, i0, r1, i1, w.c, w.s);
        butterfly<unturned>(r2, i2, r3, i3, w.c, w.s);
        butterfly<unturned>(r0, i0, r2, i2, wa.c, wa.s);
        butterfly<false>(r1, i1, r3, i3, wb.c, wb.s);
        zr[a0] = r0;
        zi[a0] = i0;
        zr[a1] = r1;
        zi[a1] = i1;
        zr[a2] = r2;
        zi[a2] = i2;
        zr[a3] = r3;
        zi[a3] = i3;
    }
}

// Radix-2 decimation in time over a bit-reversed input, in place, from the
// stage of length 4 on (the caller does the first); stages in pairs.
void complexStages(Lane* zr, Lane* zi, int m, const LaneRealDft::Twiddles& tables, bool inverse) noexcept
{
    int length = 4;
    for (; 2 * length <= m; length *= 4)
    {
        const int half = length / 2, step = m / length;
        for (int j = 0; j < half; ++j)
        {
            const Twiddle w = twiddleAt(tables, j * step, inverse);
            const Twiddle wa = twiddleAt(tables, j * step / 2, inverse);
            const Twiddle wb = twiddleAt(tables, (j + half) * step / 2, inverse);
            if (j == 0)
                pairColumn<true>(zr, zi, m, length, j, w, wa, wb);
            else
                pairColumn<false>(zr, zi, m, length, j, w, wa, wb);
        }
    }
    if (length <= m)
    {
        const int half = length / 2, step = m / length;
        singleColumn<true>(zr, zi, m, length, 0, twiddleAt(tables, 0, inverse));
        for (int j = 1; j < half; ++j)
            singleColumn<false>(zr, zi, m, length, j, twiddleAt(tables, j * step, inverse));
    }
}

// groups consecutive sets of eight transforms from t on (the last one valid
// wide), set g in z[g m ..]: the loads and stores of the sets go row
// by row together, so that each row's cache line is fetched once for all of
// them (rows a power of two apart share a few sets, and one set's work
// evicts them).
template <int groups>
void forwardGroups(const LaneRealDft::Twiddles& tables, int m, const float* in, long stride, float* re, float* im,
                   long binStride, int t, int valid, Lane* zr, Lane* zi) noexcept
{
    const Lane half = splat(0.5f);
    const auto width = [&](int g) { return g == groups - 1 ? valid : lanes; };
    if (m == 1)
        for (int g = 0; g < groups; ++g)
        {
            zr[g * m + 0] = load(in + t + g * lanes, width(g));
            zi[g * m + 0] = load(in + stride + t + g * lanes, width(g));
        }
    // The first stage (twiddle 1) as the pairs come in.
    for (int j = 0; j + 1 < m; j += 2)
    {
        const long r = tables.reversed[j], s = tables.reversed[j + 1];
        for (int g = 0; g < groups; ++g)
        {
            const float* x = in + t + g * lanes;
            zr[g * m + j] = load(x + 2 * r * stride, width(g));
            zi[g * m + j] = load(x + (2 * r + 1) * stride, width(g));
            zr[g * m + j + 1] = load(x + 2 * s * stride, width(g));
            zi[g * m + j + 1] = load(x + (2 * s + 1) * stride, width(g));
            butterfly<true>(zr[g * m + j], zi[g * m + j], zr[g * m + j + 1], zi[g * m + j + 1], Lane {}, Lane {});
        }
    }
    for (int g = 0; g < groups; ++g)
        complexStages(zr + g * m, zi + g * m, m, tables, false);

    for (int g = 0; g < groups; ++g)
    {
        const int u = t + g * lanes;
        store(re + u, zr[g * m + 0] + zi[g * m + 0], width(g));
        store(im + u, splat(0.0f), width(g));
        store(re + m * binStride + u, zr[g * m + 0] - zi[g * m + 0], width(g));
        store(im + m * binStride + u, splat(0.0f), width(g));
    }
    for (int k = 1; k < m; ++k)
    {
        // Even and odd halves from the half-size transform, then the odd
        // one turned by e^(-2 pi i k / N).
        const Lane c = splat(tables.splitCosines[k]), s = splat(tables.splitSines[k]);
        for (int g = 0; g < groups; ++g)
        {
            const Lane* xr = zr + g * m;
            const Lane* xi = zi + g * m;
            const Lane er = half * (xr[k] + xr[m - k]);
            const Lane ei = half * (xi[k] - xi[m - k]);
            const Lane ore = half * (xi[k] + xi[m - k]);
            const Lane oim = half * (xr[m - k] - xr[k]);
            store(re + k * binStride + t + g * lanes, er + (c * ore - s * oim), width(g));
            store(im + k * binStride + t + g * lanes, ei + (c * oim + s * ore), width(g));
        }
    }
}

template <int groups>
void backwardGroups(const LaneRealDft::Twiddles& tables, int m, const float* re, const float* im, long binStride,
                    float* out, long stride, int t, int valid, float scale, Lane* zr, Lane* zi) noexcept
{
    const Lane factor = splat(scale);
    const auto width = [&](int g) { return g == groups - 1 ? valid : lanes; };
    // Twice the even and odd halves' spectra at bin k; the odd one turned back.
    const auto unsplit = [&](int k, int g, Lane& zrk, Lane& zik) {
        const int u = t + g * lanes;
        const Lane ar = load(re + k * binStride + u, width(g));
        const Lane br = load(re + (m - k) * binStride + u, width(g));
        const Lane ai = k == 0 ? splat(0.0f) : load(im + k * binStride + u, width(g));
        const Lane bi = k == 0 ? splat(0.0f) : load(im + (m - k) * binStride + u, width(g));
        const Lane c = splat(tables.splitCosines[k]), s = splat(-tables.splitSines[k]);
        const Lane sr = ar + br;
        const Lane si = ai - bi;
        const Lane dr = ar - br;
        const Lane di = ai + bi;
        const Lane ore = dr * c - di * s;
        const Lane oim = dr * s + di * c;
        zrk = sr - oim;
        zik = si + ore;
    };
    if (m == 1)
        for (int g = 0; g < groups; ++g)
            unsplit(0, g, zr[g * m + 0], zi[g * m + 0]);
    // Bins k and k + m / 2 land side by side in the bit-reversed order:
    // the first stage (twiddle 1) as they come.
    for (int k = 0; k < m / 2; ++k)
    {
        const int r = tables.reversed[k];
        for (int g = 0; g < groups; ++g)
        {
            unsplit(k, g, zr[g * m + r], zi[g * m + r]);
            unsplit(k + m / 2, g, zr[g * m + r + 1], zi[g * m + r + 1]);
            butterfly<true>(zr[g * m + r], zi[g * m + r], zr[g * m + r + 1], zi[g * m + r + 1], Lane {}, Lane {});
        }
    }
    for (int g = 0; g < groups; ++g)
        complexStages(zr + g * m, zi + g * m, m, tables, true);
    for (int j = 0; j < m; ++j)
        for (int g = 0; g < groups; ++g)
        {
            store(out + 2L * j * stride + t + g * lanes, zr[g * m + j] * factor, width(g));
            store(out + (2L * j + 1) * stride + t + g * lanes, zi[g * m + j] * factor, width(g));
        }
}

// Two sets at a time up to this many points (their z arrays share one pair
// of arrays on the stack).
constexpr int pairedMaxPoints = LaneRealDft::maxSize / 4;

// Calls visit(sets, first, valid) over the count transforms: two sets of
// lanes per call while two remain and fit, then one; valid counts the lanes
// of the last set that hold transforms.
template <typename Visit>
inline void visitGroups(int m, int count, Visit&& visit) noexcept
{
    int t = 0;
    if (m <= pairedMaxPoints)
        for (; count - t > lanes; t += 2 * lanes)
            visit(std::integral_constant<int, 2> {}, t, count - t - lanes < lanes ? count - t - lanes : lanes);
    for (; t < count; t += lanes)
        visit(std::integral_constant<int, 1> {}, t, count - t < lanes ? count - t : lanes);
}
} // namespace

void TESSARIL_LANE_NAME(forward, TESSARIL_KERNEL_SUFFIX)(const LaneRealDft::Twiddles& tables, int n, const float* in,
                                                         long stride, float* re, float* im, long binStride,
                                                         int count) noexcept
{
    const int m = n / 2;
    Lane zr[LaneRealDft::maxSize / 2];
    Lane zi[LaneRealDft::maxSize / 2];
    visitGroups(m, count, [&](auto sets, int t, int valid) {
        forwardGroups<decltype(sets)::value>(tables, m, in, stride, re, im, binStride, t, valid, zr, zi);
    });
}

void TESSARIL_LANE_NAME(backward, TESSARIL_KERNEL_SUFFIX)(const LaneRealDft::Twiddles& tables, int n, const float* re,
                                                         const float* im, long binStride, float* out, long stride,
                                                         int count, float scale) noexcept
{
    const int m = n / 2;
    Lane zr[LaneRealDft::maxSize / 2];
    Lane zi[LaneRealDft::maxSize / 2];
    visitGroups(m, count, [&](auto sets, int t, int valid) {
        backwardGroups<decltype(sets)::value>(tables, m, re, im, binStride, out, stride, t, valid, scale, zr, zi);
    });
}
} // namespace LaneDftKernels
} // namespace Platform

// The lane convolution's kernel, compiled once per instruction set (see
// LaneConvolutionAvx2.cpp and LaneConvolutionBaseline.cpp). Private to
// platform/. Eight channels in one vector of the compiler's (two halves on
// the baseline), the operations in the written order and none contracted
// into fused multiply-adds, so that both builds give the same bits.
#include "platform/LaneConvolution.h"

#define TESSARIL_LANE_NAME2(a, b) a##b
#define TESSARIL_LANE_NAME(a, b) TESSARIL_LANE_NAME2(a, b)

namespace Platform
{
namespace LaneConvolutionKernels
{
namespace
{
constexpr int lanes = 8;
typedef float Lane __attribute__((vector_size(32)));
typedef float UnalignedLane __attribute__((vector_size(32), aligned(4)));

inline Lane splat(float x) noexcept { return Lane { x, x, x, x, x, x, x, x }; }

// valid samples from source, zeros after them.
inline Lane loadRow(const float* source, int valid) noexcept
{
    if (valid >= lanes)
        return *reinterpret_cast<const UnalignedLane*>(source);
    Lane v = splat(0.0f);
    for (int l = 0; l < valid; ++l)
        v[l] = source[l];
    return v;
}

inline void storeRow(float* destination, Lane v) noexcept { *reinterpret_cast<UnalignedLane*>(destination) = v; }

// Rows become columns: r[i][j] -> r[j][i].
inline void transpose(Lane* r) noexcept
{
    // __builtin_shufflevector takes its lane indices as constants; GCC and clang both have it.
    Lane t[8], u[8];
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4)
    {
        u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i)
    {
        r[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

inline void turn(Lane& r, Lane& i, Lane c, Lane s) noexcept
{
    const Lane tr = r * c - i * s;
    i = r * s + i * c;
    r = tr;
}

struct Twiddles
{
    Lane c1, s1, c2, s2, c3, s3;
};

// The twiddles of the pass of this length (q = length / 4) at j:
// e^(-2 pi i n / length) for n = j, j + q and 2j, conjugated backward.
inline Twiddles twiddlesAt(const LaneConvolution::Tables& tables, int j, int q, int step, bool conjugate) noexcept
{
    const float* cosines = tables.cosines;
    const float* sines = tables.sines;
    const float sign = conjugate ? -1.0f : 1.0f;
    return { splat(cosines[j * step]),       splat(sign * sines[j * step]),
             splat(cosines[(j + q) * step]), splat(sign * sines[(j + q) * step]),
             splat(cosines[2 * j * step]),   splat(sign * sines[2 * j * step]) };
}

// At j = 0 the first and third twiddles are 1 and -0 (or +0): turning by
// them keeps every value (only an exact zero's sign could flip), so the
// unturned butterflies leave them out. The second, e^(-i pi / 2), is not
// exact in float and stays.

// The decimation-in-frequency butterfly on x = (r0, i0, r1, i1, r2, i2, r3, i3),
// in place; zeroUpper: elements 2 and 3 are zero (the frame's padding).
template <bool unturned, bool zeroUpper>
inline void forwardButterfly(Lane* x, const Twiddles& w) noexcept
{
    Lane ar0, ai0, ar1, ai1, ar2, ai2, ar3, ai3;
    if (zeroUpper)
    {
        ar0 = x[0];
        ai0 = x[1];
        ar1 = x[2];
        ai1 = x[3];
        ar2 = ar0;
        ai2 = ai0;
        ar3 = ar1;
        ai3 = ai1;
    }
    else
    {
        ar0 = x[0] + x[4];
        ai0 = x[1] + x[5];
        ar2 = x[0] - x[4];
        ai2 = x[1] - x[5];
        ar1 = x[2] + x[6];
        ai1 = x[3] + x[7];
        ar3 = x[2] - x[6];
        ai3 = x[3] - x[7];
    }
    if (! unturned)
        turn(ar2, ai2, w.c1, w.s1);
    turn(ar3, ai3, w.c2, w.s2);
    Lane dr = ar0 - ar1, di = ai0 - ai1;
    x[0] = ar0 + ar1;
    x[1] = ai0 + ai1;
    if (! unturned)
        turn(dr, di, w.c3, w.s3);
    x[2] = dr;
    x[3] = di;
    dr = ar2 - ar3;
    di = ai2 - ai3;
    x[4] = ar2 + ar3;
    x[5] = ai2 + ai3;
    if (! unturned)
        turn(dr, di, w.c3, w.s3);
    x[6] = dr;
    x[7] = di;
}

// The decimation-in-time butterfly with the conjugate twiddles, in place.
template <bool unturned>
inline void backwardButterfly(Lane* x, const Twiddles& w) noexcept
{
    Lane tr = x[2], ti = x[3];
    if (! unturned)
        turn(tr, ti, w.c3, w.s3);
    const Lane ar0 = x[0] + tr, ai0 = x[1] + ti;
    const Lane ar1 = x[0] - tr, ai1 = x[1] - ti;
    tr = x[6];
    ti = x[7];
    if (! unturned)
        turn(tr, ti, w.c3, w.s3);
    Lane ar2 = x[4] + tr, ai2 = x[5] + ti;
    Lane ar3 = x[4] - tr, ai3 = x[5] - ti;
    if (! unturned)
        turn(ar2, ai2, w.c1, w.s1);
    x[0] = ar0 + ar2;
    x[1] = ai0 + ai2;
    x[4] = ar0 - ar2;
    x[5] = ai0 - ai2;
    turn(ar3, ai3, w.c2, w.s2);
    x[2] = ar1 + ar3;
    x[3] = ai1 + ai3;
    x[6] = ar1 - ar3;
    x[7] = ai1 - ai3;
}

inline void gather(const Lane* zr, const Lane* zi, int i0, int q, Lane* x) noexcept
{
    for (int n = 0; n < 4; ++n)
    {
        x[2 * n] = zr[i0 + n * q];
        x[2 * n + 1] = zi[i0 + n * q];
    }
}

inline void scatter(Lane* zr, Lane* zi, int i0, int q, const Lane* x) noexcept
{
    for (int n = 0; n < 4; ++n)
    {
        zr[i0 + n * q] = x[2 * n];
        zi[i0 + n * q] = x[2 * n + 1];
    }
}

template <bool unturned, bool zeroUpper>
inline void forwardColumn(Lane* zr, Lane* zi, int m, int length, int j, const Twiddles& w) noexcept
{
    const int q = length / 4;
    for (int start = 0; start < m; start += length)
    {
        Lane x[8];
        gather(zr, zi, start + j, q, x);
        forwardButterfly<unturned, zeroUpper>(x, w);
        scatter(zr, zi, start + j, q, x);
    }
}

template <bool unturned>
inline void backwardColumn(Lane* zr, Lane* zi, int m, int length, int j, const Twiddles& w) noexcept
{
    const int q = length / 4;
    for (int start = 0; start < m; start += length)
    {
        Lane x[8];
        gather(zr, zi, start + j, q, x);
        backwardButterfly<unturned>(x, w);
        scatter(zr, zi, start + j, q, x);
    }
}

// Decimation in frequency, natural order in, bit-reversed order out; the
// upper half of the input is zero (the padding of the frame). Stages go in
// pairs (each pair one pass over the data, the two stages' operations as
// they are), an odd one last on its own. From the pass of this length on
// (m, or m / 4 when the caller has done the first).
void forwardStages(Lane* zr, Lane* zi, int m, int length, const LaneConvolution::Tables& tables) noexcept
{
    for (; length >= 4; length /= 4)
    {
        const int q = length / 4, step = m / length;
        // The frame's zeros: the first stage only turns.
        if (length == m)
            forwardColumn<true, true>(zr, zi, m, length, 0, twiddlesAt(tables, 0, q, step, false));
        else
            forwardColumn<true, false>(zr, zi, m, length, 0, twiddlesAt(tables, 0, q, step, false));
        for (int j = 1; j < q; ++j)
        {
            const Twiddles w = twiddlesAt(tables, j, q, step, false);
            if (length == m)
                forwardColumn<false, true>(zr, zi, m, length, j, w);
            else
                forwardColumn<false, false>(zr, zi, m, length, j, w);
        }
    }
    if (length == 2)
    {
        // The last stage: twiddle 1.
        for (int start = 0; start < m; start += 2)
        {
            const Lane dr = zr[start] - zr[start + 1], di = zi[start] - zi[start + 1];
            zr[start] = zr[start] + zr[start + 1];
            zi[start] = zi[start] + zi[start + 1];
            zr[start + 1] = dr;
            zi[start + 1] = di;
        }
    }
}

// Decimation in time, bit-reversed order in, natural order out, with the
// conjugate twiddles: the unscaled inverse. An odd stage first, then pairs;
// up to the pass of length end (m, or m / 4 to leave the last to the caller).
void backwardStages(Lane* zr, Lane* zi, int m, int end, const LaneConvolution::Tables& tables) noexcept
{
    int length = 4;
    int stages = 0;
    while ((1 << stages) < m)
        ++stages;
    if (stages % 2 != 0)
    {
        for (int start = 0; start < m; start += 2)
        {
            const Lane tr = zr[start + 1], ti = zi[start + 1];
            zr[start + 1] = zr[start] - tr;
            zi[start + 1] = zi[start] - ti;
            zr[start] = zr[start] + tr;
            zi[start] = zi[start] + ti;
        }
        length = 8;
    }
    for (; length <= end; length *= 4)
    {
        const int q = length / 4, step = m / length;
        backwardColumn<true>(zr, zi, m, length, 0, twiddlesAt(tables, 0, q, step, true));
        for (int j = 1; j < q; ++j)
            backwardColumn<false>(zr, zi, m, length, j, twiddlesAt(tables, j, q, step, true));
    }
}

// Samples 2k .. 2k + 7 of the group's rows (valid samples, zeros after),
// transposed: z[k + t] = r[2t] + i r[2t + 1].
inline void loadBlock(const float* in, long inDistance, int rows, int valid, int k, Lane* r) noexcept
{
    const int left = valid - 2 * k;
    if (rows == lanes && left >= lanes)
        for (int c = 0; c < lanes; ++c)
            r[c] = *reinterpret_cast<const UnalignedLane*>(in + c * inDistance + 2 * k);
    else
        for (int c = 0; c < lanes; ++c)
            r[c] = c < rows && left > 0 ? loadRow(in + c * inDistance + 2 * k, left) : splat(0.0f);
    transpose(r);
}

// r[2t] + i r[2t + 1] = z[k + t], transposed into samples 2k .. 2k + 7 of the group's rows.
inline void storeBlock(float* frames, long frameDistance, int rows, int k, Lane* r) noexcept
{
    transpose(r);
    for (int c = 0; c < rows; ++c)
        storeRow(frames + c * frameDistance + 2 * k, r[c]);
}

// Z'[k] = alpha_k Z[k] + beta_k conj(Z[m - k]) for the pair k, m - k at once
// (positions p and q of the bit-reversed order).
inline void combine(Lane* zr, Lane* zi, int p, int q, const Lane* kp, const Lane* kq) noexcept
{
    const Lane ar = zr[p], ai = zi[p], br = zr[q], bi = zi[q];
    // kp: alpha_k (re, im), beta_k (re, im); kq the same for m - k.
    zr[p] = (kp[0] * ar - kp[1] * ai) + (kp[2] * br + kp[3] * bi);
    zi[p] = (kp[0] * ai + kp[1] * ar) + (kp[3] * br - kp[2] * bi);
    if (q == p)
        return;
    zr[q] = (kq[0] * br - kq[1] * bi) + (kq[2] * ar + kq[3] * ai);
    zi[q] = (kq[0] * bi + kq[1] * br) + (kq[3] * ar - kq[2] * ai);
}
} // namespace

void TESSARIL_LANE_NAME(convolve, TESSARIL_KERNEL_SUFFIX)(const LaneConvolution::Tables& tables,
                                                          const float* coefficients, int channels, const float* in,
                                                          long inDistance, int valid, float* frames,
                                                          long frameDistance) noexcept
{
    const int m = tables.size;
    Lane zr[LaneConvolution::maxLength];
    Lane zi[LaneConvolution::maxLength];
    for (int group = 0; group < channels; group += lanes)
    {
        const int rows = channels - group < lanes ? channels - group : lanes;
        const float* rowsIn = in + group * inDistance;
        float* rowsOut = frames + group * frameDistance;
        // z[j] = x[2j] + i x[2j + 1] across the group's channels, eight
        // samples of each channel at a time. The upper half of the padded
        // frame is zero: the first stage knows.
        // From 16 points on, the first pass takes its elements j and j + m / 4
        // straight from the loads, four j at a time.
        const int q = m / 4;
        const bool fused = q % 4 == 0;
        if (fused)
            for (int k = 0; k < q; k += 4)
            {
                Lane a[8], b[8];
                loadBlock(rowsIn, inDistance, rows, valid, k, a);
                loadBlock(rowsIn, inDistance, rows, valid, k + q, b);
                for (int t = 0; t < 4; ++t)
                {
                    const int j = k + t;
                    Lane x[8] = { a[2 * t], a[2 * t + 1], b[2 * t], b[2 * t + 1] };
                    const Twiddles w = twiddlesAt(tables, j, q, 1, false);
                    if (j == 0)
                        forwardButterfly<true, true>(x, w);
                    else
                        forwardButterfly<false, true>(x, w);
                    scatter(zr, zi, j, q, x);
                }
            }
        else
            for (int k = 0; k < m / 2; k += 4)
            {
                Lane r[8];
                loadBlock(rowsIn, inDistance, rows, valid, k, r);
                for (int t = 0; t < 4; ++t)
                {
                    zr[k + t] = r[2 * t];
                    zi[k + t] = r[2 * t + 1];
                }
            }
        forwardStages(zr, zi, m, fused ? q : m, tables);
        const Lane* factors = reinterpret_cast<const Lane*>(coefficients) + static_cast<long>(group / lanes) * 4 * m;
        for (int k = 0; k <= m / 2; ++k)
        {
            const int partner = k == 0 ? 0 : m - k;
            combine(zr, zi, tables.reversed[k], tables.reversed[partner], factors + 4 * k, factors + 4 * partner);
        }
        // y[2j] = Re z'[j], y[2j + 1] = Im z'[j]: the frame's 2m samples;
        // from 16 points on straight from the last pass, four j at a time.
        backwardStages(zr, zi, m, fused ? q : m, tables);
        if (fused)
            for (int k = 0; k < q; k += 4)
            {
                Lane r[4][8];
                for (int t = 0; t < 4; ++t)
                {
                    const int j = k + t;
                    Lane x[8];
                    gather(zr, zi, j, q, x);
                    const Twiddles w = twiddlesAt(tables, j, q, 1, true);
                    if (j == 0)
                        backwardButterfly<true>(x, w);
                    else
                        backwardButterfly<false>(x, w);
                    for (int n = 0; n < 4; ++n)
                    {
                        r[n][2 * t] = x[2 * n];
                        r[n][2 * t + 1] = x[2 * n + 1];
                    }
                }
                for (int n = 0; n < 4; ++n)
                    storeBlock(rowsOut, frameDistance, rows, k + n * q, r[n]);
            }
        else
            for (int k = 0; k < m; k += 4)
            {
                Lane r[8];
                for (int t = 0; t < 4; ++t)
                {
                    r[2 * t] = zr[k + t];
                    r[2 * t + 1] = zi[k + t];
                }
                storeBlock(rowsOut, frameDistance, rows, k, r);
            }
    }
}
} // namespace LaneConvolutionKernels
} // namespace Platform

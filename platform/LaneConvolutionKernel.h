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

// Decimation in frequency, natural order in, bit-reversed order out; the
// upper half of the input is zero (the padding of the frame). Stages go in
// pairs (each pair one pass over the data, the two stages' operations as
// they are), an odd one last on its own.
void forwardStages(Lane* zr, Lane* zi, int m, const LaneConvolution::Tables& tables) noexcept
{
    const float* cosines = tables.cosines;
    const float* sines = tables.sines;
    int length = m;
    for (; length >= 4; length /= 4)
    {
        const int q = length / 4, step = m / length;
        for (int j = 0; j < q; ++j)
        {
            const Lane c1 = splat(cosines[j * step]), s1 = splat(sines[j * step]);
            const Lane c2 = splat(cosines[(j + q) * step]), s2 = splat(sines[(j + q) * step]);
            const Lane c3 = splat(cosines[2 * j * step]), s3 = splat(sines[2 * j * step]);
            for (int start = 0; start < m; start += length)
            {
                const int i0 = start + j, i1 = i0 + q, i2 = i1 + q, i3 = i2 + q;
                Lane ar0, ai0, ar1, ai1, ar2, ai2, ar3, ai3;
                if (length == m)
                {
                    // The frame's zeros: the first stage only turns.
                    ar0 = zr[i0];
                    ai0 = zi[i0];
                    ar1 = zr[i1];
                    ai1 = zi[i1];
                    ar2 = ar0;
                    ai2 = ai0;
                    ar3 = ar1;
                    ai3 = ai1;
                }
                else
                {
                    const Lane xr0 = zr[i0], xi0 = zi[i0], xr1 = zr[i1], xi1 = zi[i1];
                    const Lane xr2 = zr[i2], xi2 = zi[i2], xr3 = zr[i3], xi3 = zi[i3];
                    ar0 = xr0 + xr2;
                    ai0 = xi0 + xi2;
                    ar2 = xr0 - xr2;
                    ai2 = xi0 - xi2;
                    ar1 = xr1 + xr3;
                    ai1 = xi1 + xi3;
                    ar3 = xr1 - xr3;
                    ai3 = xi1 - xi3;
                }
                turn(ar2, ai2, c1, s1);
                turn(ar3, ai3, c2, s2);
                Lane dr = ar0 - ar1, di = ai0 - ai1;
                zr[i0] = ar0 + ar1;
                zi[i0] = ai0 + ai1;
                turn(dr, di, c3, s3);
                zr[i1] = dr;
                zi[i1] = di;
                dr = ar2 - ar3;
                di = ai2 - ai3;
                zr[i2] = ar2 + ar3;
                zi[i2] = ai2 + ai3;
                turn(dr, di, c3, s3);
                zr[i3] = dr;
                zi[i3] = di;
            }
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
// conjugate twiddles: the unscaled inverse. An odd stage first, then pairs.
void backwardStages(Lane* zr, Lane* zi, int m, const LaneConvolution::Tables& tables) noexcept
{
    const float* cosines = tables.cosines;
    const float* sines = tables.sines;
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
    for (; length <= m; length *= 4)
    {
        const int q = length / 4, step = m / length;
        for (int j = 0; j < q; ++j)
        {
            const Lane c1 = splat(cosines[j * step]), s1 = splat(-sines[j * step]);
            const Lane c2 = splat(cosines[(j + q) * step]), s2 = splat(-sines[(j + q) * step]);
            const Lane c3 = splat(cosines[2 * j * step]), s3 = splat(-sines[2 * j * step]);
            for (int start = 0; start < m; start += length)
            {
                const int i0 = start + j, i1 = i0 + q, i2 = i1 + q, i3 = i2 + q;
                Lane tr = zr[i1], ti = zi[i1];
                turn(tr, ti, c3, s3);
                const Lane ar0 = zr[i0] + tr, ai0 = zi[i0] + ti;
                const Lane ar1 = zr[i0] - tr, ai1 = zi[i0] - ti;
                tr = zr[i3];
                ti = zi[i3];
                turn(tr, ti, c3, s3);
                Lane ar2 = zr[i2] + tr, ai2 = zi[i2] + ti;
                Lane ar3 = zr[i2] - tr, ai3 = zi[i2] - ti;
                turn(ar2, ai2, c1, s1);
                zr[i0] = ar0 + ar2;
                zi[i0] = ai0 + ai2;
                zr[i2] = ar0 - ar2;
                zi[i2] = ai0 - ai2;
                turn(ar3, ai3, c2, s2);
                zr[i1] = ar1 + ar3;
                zi[i1] = ai1 + ai3;
                zr[i3] = ar1 - ar3;
                zi[i3] = ai1 - ai3;
            }
        }
    }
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
        // z[j] = x[2j] + i x[2j + 1] across the group's channels, eight
        // samples of each channel at a time.
        // The upper half of the padded frame is zero: the first stage knows.
        for (int k = 0; k < m / 2; k += 4)
        {
            Lane r[8];
            const int left = valid - 2 * k;
            for (int c = 0; c < lanes; ++c)
                r[c] = c < rows && left > 0 ? loadRow(in + (group + c) * inDistance + 2 * k, left) : splat(0.0f);
            transpose(r);
            for (int t = 0; t < 4; ++t)
            {
                zr[k + t] = r[2 * t];
                zi[k + t] = r[2 * t + 1];
            }
        }
        forwardStages(zr, zi, m, tables);
        const Lane* factors = reinterpret_cast<const Lane*>(coefficients) + static_cast<long>(group / lanes) * 4 * m;
        for (int k = 0; k <= m / 2; ++k)
        {
            const int partner = (m - k) % m;
            combine(zr, zi, tables.reversed[k], tables.reversed[partner], factors + 4 * k, factors + 4 * partner);
        }
        backwardStages(zr, zi, m, tables);
        // y[2j] = Re z'[j], y[2j + 1] = Im z'[j]: the frame's 2m samples.
        for (int k = 0; k < m; k += 4)
        {
            Lane r[8];
            for (int t = 0; t < 4; ++t)
            {
                r[2 * t] = zr[k + t];
                r[2 * t + 1] = zi[k + t];
            }
            transpose(r);
            for (int c = 0; c < rows; ++c)
                storeRow(frames + (group + c) * frameDistance + 2 * k, r[c]);
        }
    }
}
} // namespace LaneConvolutionKernels
} // namespace Platform

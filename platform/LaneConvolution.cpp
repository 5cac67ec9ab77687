#include "platform/LaneConvolution.h"

#include "platform/CpuFeatures.h"

#include <cmath>

namespace Platform
{
namespace LaneConvolutionKernels
{
void convolveAvx2(const LaneConvolution::Tables&, const float*, int, const float*, long, int, float*, long) noexcept;
void convolveBaseline(const LaneConvolution::Tables&, const float*, int, const float*, long, int, float*,
                      long) noexcept;
} // namespace LaneConvolutionKernels

namespace
{
constexpr int lanes = LaneConvolution::groupChannels;
} // namespace

bool LaneConvolution::isSupportedLength(int n) noexcept { return n >= 8 && n <= maxLength && (n & (n - 1)) == 0; }

bool LaneConvolution::prepare(int newLength, int newChannels)
{
    if (! isSupportedLength(newLength) || newChannels < 1)
    {
        length = 0;
        channels = 0;
        return false;
    }
    if (newLength != length)
    {
        // In double, then rounded once: the tables are exact to the last bit.
        const double pi = 3.14159265358979323846;
        const int m = newLength;
        cosines.assign(static_cast<std::size_t>(m / 2), 1.0f);
        sines.assign(cosines.size(), 0.0f);
        for (int j = 0; j < m / 2; ++j)
        {
            cosines[static_cast<std::size_t>(j)] = static_cast<float>(std::cos(2.0 * pi * j / m));
            sines[static_cast<std::size_t>(j)] = static_cast<float>(-std::sin(2.0 * pi * j / m));
        }
        int bits = 0;
        while ((1 << bits) < m)
            ++bits;
        reversed.assign(static_cast<std::size_t>(m), 0);
        for (int j = 0; j < m; ++j)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((j >> b) & 1) << (bits - 1 - b);
            reversed[static_cast<std::size_t>(j)] = r;
        }
        tables = { m, cosines.data(), sines.data(), reversed.data() };
    }
    const std::size_t size = static_cast<std::size_t>((newChannels + lanes - 1) / lanes) * 4 * newLength * lanes;
    if (factors.size() != size)
        factors.assign(size, 0.0f);
    length = newLength;
    channels = newChannels;
    return true;
}

void LaneConvolution::setResponseSpectra(const Complex* spectra, long distance, double scale) noexcept
{
    if (length < 1)
        return;
    // With the frame packed as z[j] = x[2j] + i x[2j + 1] and Z its L-point
    // transform, the product with the response's 2L-point spectrum H packs
    // back as Z'[k] = alpha_k Z[k] + beta_k conj(Z[L - k]), where S and D are
    // half the sum and difference of H[k] and H[k + L] = conj(H[L - k]) and
    // theta = pi k / L: alpha = S - D sin(theta), beta = i D cos(theta).
    // The inverse's 1 / L is in the factors too.
    const double pi = 3.14159265358979323846;
    const int m = length;
    const double factor = scale / m;
    for (int c = 0; c < channels; ++c)
    {
        const Complex* h = spectra + c * distance;
        float* group = factors.data() + static_cast<std::size_t>(c / lanes) * 4 * m * lanes;
        const int lane = c % lanes;
        for (int k = 0; k < m; ++k)
        {
            const double hr = h[k].real(), hi = h[k].imag();
            const double gr = h[m - k].real(), gi = -h[m - k].imag();
            const double sr = 0.5 * (hr + gr), si = 0.5 * (hi + gi);
            const double dr = 0.5 * (hr - gr), di = 0.5 * (hi - gi);
            const double theta = pi * k / m;
            const double sine = std::sin(theta), cosine = std::cos(theta);
            float* f = group + static_cast<std::size_t>(4 * k) * lanes + lane;
            f[0] = static_cast<float>(factor * (sr - dr * sine));
            f[lanes] = static_cast<float>(factor * (si - di * sine));
            f[2 * lanes] = static_cast<float>(factor * (-di * cosine));
            f[3 * lanes] = static_cast<float>(factor * (dr * cosine));
        }
    }
}

void LaneConvolution::convolve(const float* in, long inDistance, int valid, float* frames,
                               long frameDistance) const noexcept
{
    convolve(in, inDistance, valid, frames, frameDistance, 0, channels);
}

void LaneConvolution::convolve(const float* in, long inDistance, int valid, float* frames, long frameDistance,
                               int first, int count) const noexcept
{
    if (length < 1 || valid < 1 || first < 0 || first % lanes != 0 || first >= channels)
        return;
    count = count < channels - first ? count : channels - first;
    if (count < 1)
        return;
    valid = valid < length ? valid : length;
    // A group's factors: four values of eight lanes per bin.
    const float* groupFactors = factors.data() + static_cast<std::size_t>(first / lanes) * 4 * length * lanes;
    const float* groupIn = in + first * inDistance;
    if (hasAvx2())
        LaneConvolutionKernels::convolveAvx2(tables, groupFactors, count, groupIn, inDistance, valid, frames,
                                             frameDistance);
    else
        LaneConvolutionKernels::convolveBaseline(tables, groupFactors, count, groupIn, inDistance, valid, frames,
                                                 frameDistance);
}
} // namespace Platform

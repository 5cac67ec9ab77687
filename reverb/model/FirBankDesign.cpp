/*
 * Builds FIR coefficients by frequency sampling: a grid of DFT frequencies is laid out, each
 * magnitude column is interpolated onto it, and an inverse transform, a half-length rotation and a
 * window turn the samples into taps. The breakpoints and the length that designFirBank takes can
 * both be derived from a sample rate by the last two functions. Bad input travels as values, not
 * errors: NaN spreads through interpolation and transform into the taps, and an unusable length
 * becomes zero rows.
 */
#include "reverb/model/FirBankDesign.h"

#include "reverb/model/RoomNumerics.h"
#include "reverb/model/VectorHelpers.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// The filters cover 5 ms of signal.
constexpr double filterLengthMs = 5.0;
constexpr double lowestBandHz = 62.5;

using Complex = std::complex<double>;

bool isPowerOfTwo(std::int32_t n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

// In-place radix-2 inverse transform (unscaled), bit-reversed input order.
void inverseRadix2(std::vector<Complex>& x)
{
    const std::size_t n = x.size();
    // j steps through the bit-reversed values of i by carrying from the top bit down: for n = 8 it
    // goes 4, 2, 6, 1, 5, 3, 7. The i < j test swaps each pair once; without it a second swap
    // would undo the first.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = 2.0 * pi / static_cast<double>(len);
        for (std::size_t start = 0; start < n; start += len)
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                // The positive angle selects the inverse direction. Computing each factor afresh
                // keeps rounding from building up as repeated multiplication would.
                const Complex w(std::cos(angle * static_cast<double>(k)), std::sin(angle * static_cast<double>(k)));
                const Complex a = x[start + k];
                const Complex b = w * x[start + k + len / 2];
                x[start + k] = a + b;
                x[start + k + len / 2] = a - b;
            }
    }
}

// Direct inverse DFT (unscaled) for lengths that are not powers of two;
// the room model's own lengths always are.
void inverseDirect(std::vector<Complex>& x)
{
    const std::size_t n = x.size();
    std::vector<Complex> out(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        Complex sum(0.0, 0.0);
        for (std::size_t j = 0; j < n; ++j)
        {
            // Reducing j * k modulo n keeps the angle within one turn, so long transforms do not
            // lose precision to huge arguments.
            const double angle = 2.0 * pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
            sum += x[j] * Complex(std::cos(angle), std::sin(angle));
        }
        out[k] = sum;
    }
    x.swap(out);
}

// The DFT layout of normalised frequencies: rising from 0 to 1, then back.
std::vector<double> frequencyGrid(std::int32_t n)
{
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(n));
    const bool odd = modulo(static_cast<double>(n), 2.0) != 0.0;
    // n = 8 gives m = 5 and 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25. n = 5 gives m = 4 but stops
    // rising at 2/3: 0, 1/3, 2/3, 2/3, 1/3, since an odd length has no Nyquist bin.
    const std::int32_t m = odd ? (n + 3) / 2 : n / 2 + 1;
    auto f = [m](std::int32_t k) { return k == m ? 1.0 : static_cast<double>(k - 1) / static_cast<double>(m - 1); };
    const std::int32_t rising = odd ? m - 1 : m;
    for (std::int32_t k = 1; k <= rising; ++k)
        v.push_back(f(k));
    for (std::int32_t k = m - 1; k >= 2; --k)
        v.push_back(f(k));
    return v;
}

// Piecewise-linear magnitude at q by the bisection over the breakpoints as
// given; NaN outside [x_1, x_11].
double sampleResponse(const double* x, const double* y, double q) noexcept
{
    // Written as a negated range test so that a NaN q also lands here.
    if (! (q >= x[0] && q <= x[firBreakpointCount - 1]))
        return std::numeric_limits<double>::quiet_NaN();
    // low and high are 1-based, and x[low - 1] <= q holds throughout. A q equal to the last
    // breakpoint ends in the last interval with low = 10.
    int low = 1, high = firBreakpointCount;
    while (high > low + 1)
    {
        const int mid = (low + high) / 2;
        if (q >= x[mid - 1])
            low = mid;
        else
            high = mid;
    }
    const double x0 = x[low - 1], x1 = x[low];
    const double y0 = y[low - 1], y1 = y[low];
    // Two breakpoints at one frequency (32 kHz puts 16 kHz on Nyquist): the
    // lower one's magnitude, rather than 0 / 0.
    if (x1 == x0)
        return y0;
    const double r = (q - x0) / (x1 - x0);
    // Exact ends and equal magnitudes skip the blend, where an infinite neighbour times a zero
    // weight would give NaN.
    if (r == 0.0)
        return y0;
    if (r == 1.0)
        return y1;
    if (y0 == y1)
        return y0;
    return (1.0 - r) * y0 + r * y1;
}
} // namespace

void inverseFftColumns(const RoomArray<double>& real, RoomArray<Complex>& result)
{
    const std::int32_t n = real.rows();
    const std::int32_t cols = n > 0 ? real.size() / n : 0;
    result.setSize2D(n, cols);
    std::vector<Complex> column(static_cast<std::size_t>(n));
    for (std::int32_t c = 0; c < cols; ++c)
    {
        for (std::int32_t r = 0; r < n; ++r)
            column[static_cast<std::size_t>(r)] = Complex(real(r, c), 0.0);
        if (isPowerOfTwo(n))
            inverseRadix2(column);
        else
            inverseDirect(column);
        // Both transforms leave their sums unscaled, so the division by n belongs here, once.
        for (std::int32_t r = 0; r < n; ++r)
            result(r, c) = column[static_cast<std::size_t>(r)] / static_cast<double>(n);
    }
}

void designFirBank(double length, const double breakpoints[firBreakpointCount], const RoomArray<double>& magnitudes,
                   RoomArray<double>& result)
{
    // Lengths come from 5 ms at a validated sample rate; anything that is
    // not a sane tap count gives an empty bank rather than a huge one.
    const std::int32_t n = (length >= 1.0 && length <= 1048576.0) ? static_cast<std::int32_t>(length) : 0;
    const std::int32_t bank = magnitudes.cols();

    std::vector<double> window(static_cast<std::size_t>(n), 1.0);
    // A single tap keeps its weight of 1, because n - 1 would divide by zero.
    if (n > 1)
        for (std::int32_t k = 0; k < n; ++k)
            window[static_cast<std::size_t>(k)] = 0.5 * (1.0 - std::cos(2.0 * pi * k / (n - 1)));

    const std::vector<double> grid = frequencyGrid(n);

    bool anyNaN = false;
    for (int k = 0; k < firBreakpointCount; ++k)
        anyNaN = anyNaN || isNaN(breakpoints[k]);

    RoomArray<double> sampled;
    sampled.setSize2D(n, bank);
    sampled.fill(std::numeric_limits<double>::quiet_NaN());
    const std::int32_t magnitudeRows = magnitudes.rows();
    if (! anyNaN && magnitudeRows >= firBreakpointCount)
        for (std::int32_t c = 0; c < bank; ++c)
        {
            double x[firBreakpointCount], y[firBreakpointCount];
            // The bisection needs rising breakpoints, so a falling list is read backwards together
            // with its magnitude rows. Only the first two entries decide the direction.
            const bool reversed = breakpoints[0] > breakpoints[1];
            for (int k = 0; k < firBreakpointCount; ++k)
            {
                const int from = reversed ? firBreakpointCount - 1 - k : k;
                x[k] = breakpoints[from];
                y[k] = magnitudes(from, c);
            }
            for (std::int32_t r = 0; r < n; ++r)
                sampled(r, c) = sampleResponse(x, y, grid[static_cast<std::size_t>(r)]);
        }

    RoomArray<Complex> impulse;
    inverseFftColumns(sampled, impulse);

    result.setSize2D(n, bank);
    const std::int32_t shift = n / 2;
    for (std::int32_t c = 0; c < bank; ++c)
        for (std::int32_t r = 0; r < n; ++r)
        {
            // Rotation moves the peak from tap 0 to the middle: with n = 8, tap 0 goes to 4 and
            // tap 5 to 1. The window is indexed by the destination, since it applies to the
            // centred filter.
            const std::int32_t to = (r + shift) % n;
            result(to, c) = impulse(r, c).real() * window[static_cast<std::size_t>(to)];
        }
}

void octaveBandBreakpoints(double sampleRate, double breakpoints[firBreakpointCount]) noexcept
{
    breakpoints[0] = 0.0;
    for (int b = 0; b < 9; ++b)
        breakpoints[b + 1] = 2.0 * lowestBandHz * std::ldexp(1.0, b) / sampleRate;
    breakpoints[firBreakpointCount - 1] = 1.0;
}

double roomFilterLength(double sampleRate) noexcept
{
    // At 44.1 kHz, 220.5 samples round to 221, and the exponent 8 gives 256 taps.
    const double exponent = nextPow2(std::fabs(roundHalfAway(sampleRate * filterLengthMs / 1000.0)));
    // A rate that is not a number has no length; the exponent is bounded
    // before it becomes an int.
    if (! std::isfinite(exponent))
        return 0.0;
    // The cap at 62 keeps the cast to int defined; lengths that large exceed designFirBank's limit
    // and give an empty bank.
    return std::ldexp(1.0, static_cast<int>(exponent < 0.0 ? 0.0 : (exponent > 62.0 ? 62.0 : exponent)));
}

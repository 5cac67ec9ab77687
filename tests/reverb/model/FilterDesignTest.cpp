/*
 * Checks how the room model turns band data into filters and band values. The tests begin with FIR
 * design from magnitudes at breakpoints, the inverse transform and the filter length, go on to
 * band values interpolated between eight directions, and end with the decay filters built for each
 * delay line. Helpers supply flat magnitudes and measure a finished filter by a direct sum, so
 * that measurement does not lean on the transform under test. Tests that touch persistent state
 * build a fresh workspace, because cached results live there.
 */
#include "GeometryWorkspace.h"
#include "TestArrays.h"

#include "reverb/model/FirBankDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace
{
const double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

// Eleven evenly spaced frequencies, with 1 as Nyquist. designFirBank gets only a pointer to them,
// so their number has to agree with the firBreakpointCount rows of the magnitudes.
std::vector<double> risingBreakpoints()
{
    return { 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1 };
}

// One row per breakpoint and one column per filter. A bank of 0 gives a matrix without columns,
// which the empty-bank check relies on.
RoomArray<double> magnitudesOf(std::int32_t bank, double value)
{
    RoomArray<double> H;
    H.setSize2D(firBreakpointCount, bank);
    H.fill(value);
    return H;
}

// Magnitude of a filter's response at a normalised frequency (1 = Nyquist).
double responseAt(const RoomArray<double>& h, std::int32_t column, double frequency)
{
    // Sums the taps as phasors that turn by pi * frequency per tap. Taking the absolute value at
    // the end drops the phase, so the filter's delay does not show, and the frequency need not
    // fall on a transform bin.
    std::complex<double> sum(0.0, 0.0);
    for (std::int32_t n = 0; n < h.rows(); ++n)
        sum += h(n, column) * std::polar(1.0, -pi * frequency * n);
    return std::abs(sum);
}
} // namespace

TEST(FirBankDesign, DesignsCentredWindowedFilters)
{
    struct Case
    {
        const char* name;
        double length;
        std::vector<double> breakpoints;
        std::int32_t bank;
        std::vector<double> firstColumn;
    };
    // With every magnitude at 1 the unwindowed filter is a single 1 at tap length / 2. Four taps
    // put it at tap 2, where the Hann window is 0.5 * (1 - cos(2 pi * 2 / 3)) = 0.75. A window of
    // two taps is zero at both, so nothing remains. One NaN breakpoint spoils every tap.
    const std::vector<Case> cases = {
        { "unitFour", 4, risingBreakpoints(), 2, { 0, 0, 0.75, 0 } },
        { "reversedBreakpoints", 4, { 1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0 }, 1, { 0, 0, 0.75, 0 } },
        { "nanBreakpoint", 4, { 0, 0.1, 0.2, notANumber, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1 }, 2, { notANumber, notANumber, notANumber, notANumber } },
        { "twoTapsAreWindowedAway", 2, risingBreakpoints(), 1, { 0, 0 } },
        { "singleTap", 1, risingBreakpoints(), 1, { 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RoomArray<double> h;
        designFirBank(c.length, c.breakpoints.data(), magnitudesOf(c.bank, 1.0), h);
        ASSERT_EQ(h.rows(), static_cast<std::int32_t>(c.firstColumn.size()));
        ASSERT_EQ(h.cols(), c.bank);
        // Filters lie one after another in memory, so column col starts at col * rows. Equal
        // magnitudes must give equal columns, hence one expected column serves the whole bank.
        for (std::int32_t col = 0; col < c.bank; ++col)
            EXPECT_TRUE(sameElements(RoomArray<double>::view(h.data() + col * h.rows(), h.rows()), c.firstColumn,
                                     1e-15));
    }

    // An empty bank still reports the tap count as its rows.
    RoomArray<double> empty;
    designFirBank(4, risingBreakpoints().data(), magnitudesOf(0, 1.0), empty);
    EXPECT_EQ(empty.rows(), 4);
    EXPECT_EQ(empty.cols(), 0);
}

TEST(FirBankDesign, FiltersAreLinearPhaseAndFollowTheMagnitudes)
{
    double breakpoints[firBreakpointCount];
    octaveBandBreakpoints(48000.0, breakpoints);
    RoomArray<double> H;
    H.setSize2D(firBreakpointCount, 2);
    for (int k = 0; k < firBreakpointCount; ++k)
    {
        // Falls by half a decibel per breakpoint, so breakpoint 7 stands at -3.5 dB, about 0.668,
        // the value compared below.
        H(k, 0) = std::pow(10.0, -0.5 * k / 20.0); // gently falling
        H(k, 1) = 0.5;
    }
    RoomArray<double> h;
    designFirBank(256, breakpoints, H, h);
    ASSERT_EQ(h.rows(), 256);
    // Zero phase centred on tap 128; the symmetric Hann window of 256 taps
    // is centred half a tap earlier, so compare before the window.
    auto hann = [](std::int32_t n) { return 0.5 * (1.0 - std::cos(2.0 * pi * n / 255.0)); };
    // k stops at 126 because tap 255 is the window's last, where hann is 0 and cannot be divided
    // out. Mirrored taps carry different window values, so each is divided by its own.
    for (std::int32_t k = 1; k < 127; ++k)
        EXPECT_NEAR(h(128 + k, 0) / hann(128 + k), h(128 - k, 0) / hann(128 - k), 1e-12) << k;
    // Well inside the octaves the response follows the breakpoints.
    EXPECT_NEAR(responseAt(h, 0, breakpoints[7]), H(7, 0), 0.01);
    EXPECT_NEAR(responseAt(h, 1, 0.3), 0.5, 1e-3);

    // Below 32 kHz the 16 kHz breakpoint lies beyond Nyquist; the design stays finite.
    octaveBandBreakpoints(22050.0, breakpoints);
    designFirBank(128, breakpoints, H, h);
    for (double v : h)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(FirBankDesign, BreakpointsMeetingAtNyquistGiveAFiniteDesign)
{
    // At 32 kHz the 16 kHz breakpoint coincides with Nyquist.
    double breakpoints[firBreakpointCount];
    octaveBandBreakpoints(32000.0, breakpoints);
    // Exact equality is the precondition of this test: breakpoints 9 and 10 then enclose an
    // interval of zero width.
    ASSERT_EQ(breakpoints[9], 1.0);
    RoomArray<double> H = magnitudesOf(2, 0.8);
    H(firBreakpointCount - 1, 1) = 0.2; // differs from the 16 kHz value at the same frequency
    RoomArray<double> h;
    // 5 ms at 32 kHz are 160 samples, and the next power of two is 256.
    designFirBank(roomFilterLength(32000.0), breakpoints, H, h);
    ASSERT_EQ(h.rows(), 256);
    for (double v : h)
        ASSERT_TRUE(std::isfinite(v));
    // Only column 0 is measured, as its magnitudes are 0.8 throughout. Column 1 jumps at Nyquist
    // and is checked for finite taps alone.
    EXPECT_NEAR(responseAt(h, 0, 0.5), 0.8, 1e-3);
}

TEST(FirBankDesign, InverseTransformMatchesTheDefinition)
{
    // The fixed seed lets a failure be repeated with the same input.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // 8 is a power of two and 6 is not, so both kinds of length are covered.
    for (std::int32_t n : { 8, 6 })
    {
        RoomArray<double> x;
        x.setSize2D(n, 2);
        for (double& v : x)
            v = value(random);
        RoomArray<std::complex<double>> X;
        inverseFftColumns(x, X);
        for (std::int32_t c = 0; c < 2; ++c)
            for (std::int32_t k = 0; k < n; ++k)
            {
                // The definition has a positive exponent and a division by n, applied to each
                // column on its own.
                std::complex<double> expected(0.0, 0.0);
                for (std::int32_t j = 0; j < n; ++j)
                    expected += x(j, c) * std::polar(1.0, 2.0 * pi * j * k / n);
                expected /= static_cast<double>(n);
                EXPECT_NEAR(std::abs(X(k, c) - expected), 0.0, 1e-14) << n << " " << k;
            }
    }
}

TEST(FirBankDesign, RoomFilterLengthIsFiveMillisecondsRoundedUpToAPowerOfTwo)
{
    // 240 samples become 256 and so do 220.5, 480 become 512, and 40 become 64. A NaN rate gives
    // length 0.
    EXPECT_EQ(roomFilterLength(48000), 256);
    EXPECT_EQ(roomFilterLength(44100), 256);
    EXPECT_EQ(roomFilterLength(96000), 512);
    EXPECT_EQ(roomFilterLength(8000), 64);
    EXPECT_EQ(roomFilterLength(notANumber), 0);
}

TEST(SpectralBands, BandValuesFollowTheDirectionBetweenTheEightColumns)
{
    auto space = makeGeometryWorkspace();
    // Band b, direction d: 10 d + b, so every column is told apart.
    double table[RoomModel::spectralTableSize];
    for (int b = 0; b < 9; ++b)
        for (int d = 0; d < 8; ++d)
            table[8 * b + d] = 10.0 * (d + 1) + b;
    // Takes the direction counted from 1, as the case lists do: column(3, 2) reads table[18],
    // which is 32.
    auto column = [&table](int d, int b) { return table[8 * b + (d - 1)]; };

    struct Case
    {
        double azimuth, elevation;
        std::vector<int> columns; // the result is their mean, up to the 1e-6 gain offsets
    };
    // One listed column means the direction coincides with it, two that it lies midway: at azimuth
    // -30, band 0 is (10 + 40) / 2 = 25.
    const std::vector<Case> cases = { { 60, 0, { 3 } },      { 90, 0, { 3, 5 } }, { 0, 90, { 7 } },
                                      { -180, 0, { 2 } },    { 0, -90, { 8 } },   { -30, 0, { 1, 4 } } };
    double result[9];
    for (const Case& c : cases)
    {
        RoomModel::spectralBandsAt(*space, c.azimuth, c.elevation, table, result);
        for (int b = 0; b < 9; ++b)
        {
            double mean = 0.0;
            for (int d : c.columns)
                mean += column(d, b) / double(c.columns.size());
            EXPECT_NEAR(result[b], mean, 5e-4) << c.azimuth << ", " << c.elevation << " band " << b;
        }
    }
    EXPECT_TRUE(space->persistentState->spectralLayoutReady);
    EXPECT_EQ(space->persistentState->spectralSpread.cols(), 8);

    // Equal columns come back unchanged anywhere.
    for (int b = 0; b < 9; ++b)
        for (int d = 0; d < 8; ++d)
            table[8 * b + d] = -2.0 * b;
    // Weights that sum to one leave a constant unchanged, so the tolerance can be far tighter here
    // than for the cases above.
    RoomModel::spectralBandsAt(*space, 37.0, 22.0, table, result);
    for (int b = 0; b < 9; ++b)
        EXPECT_NEAR(result[b], -2.0 * b, 1e-12);
}

TEST(SpectralBands, ADirectionThatCannotBePannedGetsTheMeanOfTheEight)
{
    auto space = makeGeometryWorkspace();
    double table[RoomModel::spectralTableSize];
    for (int j = 0; j < RoomModel::spectralTableSize; ++j)
        table[j] = j % 8; // directions 0 .. 7 in every band
    double result[9];
    // The NaN azimuth leaves no usable gains, and the fallback is (0 + 1 + ... + 7) / 8 = 3.5.
    RoomModel::spectralBandsAt(*space, notANumber, 0.0, table, result);
    for (double v : result)
        EXPECT_DOUBLE_EQ(v, 3.5);
}

// The input runs through the nine bands of one direction before the next, the output through the
// eight directions of one band. Band 2 of direction 5 moves from index 47 to index 21.
TEST(SpectralBands, ParameterOrderBecomesBandMajor)
{
    double parameters[72], table[72];
    for (int j = 0; j < 72; ++j)
        parameters[j] = j; // band j % 9, direction j / 9
    RoomModel::spectralBandTable(parameters, table);
    EXPECT_EQ(table[8 * 2 + 5], 2 + 9 * 5);
    EXPECT_EQ(table[8 * 8 + 7], 71);
}

TEST(DecayFilters, EveryBandLosesWhatItsReverbTimeAsksPerPass)
{
    auto space = makeGeometryWorkspace();
    const double times[9] = { 2, 2, 2, 2, 2, 2, 2, 2, 2 };
    // Values are given column by column, so the two rows are (0, 0, 0) and (100, -30, 0). With
    // equal times in all bands the direction must not change the result.
    const RoomArray<double> directions = makeMatrix(2, 3, { 0, 100, 0, -30, 0, 0 });
    const RoomArray<double> delaysMs = makeVector({ 30, 30 });
    RoomArray<double> h;
    RoomModel::buildDecayFilters(*space, times, 5.0, 48000.0, directions, delaysMs, h);
    ASSERT_EQ(h.rows(), 256);
    ASSERT_EQ(h.cols(), 2);

    // D = 1440 + 128 samples: -60 / (2 * 48000) * 1568 = -0.98 dB in every band.
    const double gain = std::pow(10.0, -0.98 / 20.0);
    double breakpoints[firBreakpointCount];
    octaveBandBreakpoints(48000.0, breakpoints);
    for (std::int32_t l = 0; l < 2; ++l)
        for (int b = 1; b <= 9; ++b)
            EXPECT_NEAR(20.0 * std::log10(responseAt(h, l, breakpoints[b])), -0.98, 1e-3) << l << " band " << b;
    // The same gain in every band leaves a single windowed tap at the centre.
    EXPECT_NEAR(h(128, 0), gain * 0.5 * (1.0 - std::cos(2.0 * pi * 128 / 255)), 1e-9);

    // The same inputs are served from the cache (the mark stays) ...
    space->persistentState->decayFiltersCached[0] = 42.0;
    RoomModel::buildDecayFilters(*space, times, 5.0, 48000.0, directions, delaysMs, h);
    // A designed filter begins at the window's zero, so 42 can only have come from the cached
    // array.
    EXPECT_EQ(h[0], 42.0);
    // ... a changed reverberation time redesigns.
    const double longer[9] = { 2, 2, 2, 2, 2, 2, 2, 2, 2.5 };
    // Only the last band differs, so the comparison of inputs has to reach the ninth time.
    RoomModel::buildDecayFilters(*space, longer, 5.0, 48000.0, directions, delaysMs, h);
    EXPECT_NE(h[0], 42.0);
}

TEST(DecayFilters, ShortTimesAreRaisedToATenthOfTheLongest)
{
    auto space = makeGeometryWorkspace();
    const RoomArray<double> directions = makeMatrix(1, 3, { 20, 10, 0 });
    const RoomArray<double> delaysMs = makeVector({ 47 });
    // The longest time is 30 s, so the floor is 3 s and 0.01 must act exactly like the 3 in the
    // second array.
    const double veryShort[9] = { 0.01, 30, 30, 30, 30, 30, 30, 30, 30 };
    const double raised[9] = { 3, 30, 30, 30, 30, 30, 30, 30, 30 };
    RoomArray<double> a, b;
    RoomModel::buildDecayFilters(*space, veryShort, 5.0, 48000.0, directions, delaysMs, a);
    RoomModel::buildDecayFilters(*space, raised, 5.0, 48000.0, directions, delaysMs, b);
    ASSERT_EQ(a.size(), b.size());
    for (std::int32_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-15);
}

/*
 * Checks the renderer from outside by feeding it impulses, noise or no inputs at all and measuring
 * what comes out of the two ears. The render helper cuts the sources into blocks and passes them
 * to process; energy, onset, lag and phase helpers turn the result into numbers with physical
 * limits. Other tests read back flags, equaliser settings and direction tables, which take effect
 * only once a block has been processed. Tests that compare settings or runs build a new renderer
 * for each, so no filter tail carries over from one to another.
 */
#include "dsp/Implementation.h"
#include "tests/dsp/RendererTesting.h"
#include "tests/support/OctaveBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using Duvo::Implementation;
using RendererTesting::setSystemParameters;

namespace
{
// The audio has to be at least as long as the output buffers, because render reads one input
// sample for each output sample and does not pad.
struct Source
{
    float azimuth, elevation, distance = 1.5f;
    std::vector<float> audio;
};

// Renders `sources` (mode 0) in blocks of `block` samples.
void render(Duvo::Lib& lib, std::vector<Source>& sources, std::vector<float>& left, std::vector<float>& right, int block)
{
    // The left buffer sets the length, so the right one must be at least as long.
    const int total = static_cast<int>(left.size());
    std::vector<Duvo::InputChannel> inputs(sources.size());
    for (int b = 0; b < total; b += block)
    {
        const int n = std::min(block, total - b);
        for (size_t i = 0; i < sources.size(); ++i)
        {
            inputs[i].mode = 0;
            inputs[i].audio = sources[i].audio.data() + b;
            inputs[i].azimuth = &sources[i].azimuth;
            inputs[i].elevation = &sources[i].elevation;
            inputs[i].distance = &sources[i].distance;
        }
        lib.process(inputs, left.data() + b, right.data() + b, n);
    }
}

// The position must lie between 0 and n - 1. The signal has an energy of exactly 1, which gives
// the energy limits in the tests their scale.
std::vector<float> impulse(int n, int at = 0)
{
    std::vector<float> x(static_cast<size_t>(n), 0.0f);
    x[static_cast<size_t>(at)] = 1.0f;
    return x;
}

// Squares and sums in double, so that very small tail samples still count beside large ones.
double energy(const std::vector<float>& x)
{
    double e = 0.0;
    for (float v : x)
        e += double(v) * v;
    return e;
}

// Returns the first index whose magnitude is strictly above the threshold, or -1 when none is.
// Callers that subtract two onsets should keep the -1 in mind: it looks like an arrival before the
// first sample.
int onset(const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > threshold)
            return static_cast<int>(i);
    return -1;
}
} // namespace

TEST(BinauralRenderer, ParameterFlagsFollowOrderedComparison)
{
    Implementation lib;
    lib.setParameter(13, -6.0f);
    EXPECT_TRUE(lib.isParameterChangePending(13));
    std::vector<Duvo::InputChannel> none;
    std::vector<float> left(64), right(64);
    // A block without inputs is enough to make the renderer take up changed parameters.
    lib.process(none, left.data(), right.data(), 64);
    lib.setParameter(5, 1.0f);
    lib.process(none, left.data(), right.data(), 64);
    EXPECT_FALSE(lib.isParameterChangePending(5));
    EXPECT_FLOAT_EQ(lib.getPreDelayBaseSeconds(), 0.01f);

    lib.setParameter(5, 1.0f);
    EXPECT_FALSE(lib.isParameterChangePending(5)) << "an unchanged value sets no flag";
    // NaN differs from whatever was stored, itself included, so setting it twice raises the flag
    // both times, unlike the repeated 1.0 above.
    lib.setParameter(3, std::nanf(""));
    EXPECT_TRUE(lib.isParameterChangePending(3));
    lib.process(none, left.data(), right.data(), 64);
    lib.setParameter(3, std::nanf(""));
    EXPECT_TRUE(lib.isParameterChangePending(3)) << "NaN never compares equal";

    // Indices 19 and -1 must be ignored rather than stored: 19 reads back as 0, and the value set
    // for 13 at the start is still there.
    lib.setParameter(19, 1.0f);
    lib.setParameter(-1, 1.0f);
    EXPECT_EQ(lib.getParameter(19), 0.0f);
    EXPECT_EQ(lib.getParameter(13), -6.0f);
}

TEST(BinauralRenderer, EqualiserPresetsFollowTheModeAtTheNextBlock)
{
    struct Case
    {
        float mode;
        DUVOKZ::ShelvingFilterParamType shelf;
        DUVOKZ::ParametricEQBandParamType band2, band4;
    };
    // The mode 2.7 expects the same preset as 2.0, so a fraction must not round up to 3.
    const Case cases[] = {
        { 0.0f, { 30, 2, 0, 1 }, { 111, 1.0f / 12, 0 }, { 1000, 1, 0 } },
        { 1.0f, { 20, 2, 16, 1 }, { 70, 1.0f / 12, -6 }, { 108, 1.0f / 12, 8 } },
        { 2.0f, { 50, 2, 3, 1 }, { 200, 0.1f, -0.7f }, { 1000, 1, 0 } },
        { 2.7f, { 50, 2, 3, 1 }, { 200, 0.1f, -0.7f }, { 1000, 1, 0 } },
    };
    for (const auto& c : cases)
    {
        Implementation lib;
        lib.setParameter(2, c.mode);
        std::vector<Duvo::InputChannel> none;
        std::vector<float> left(32), right(32);
        lib.process(none, left.data(), right.data(), 32);

        DUVOKZ::ShelvingFilterParamType shelf;
        lib.getShelf(1).getParameters(shelf);
        EXPECT_EQ(shelf.frequencyHz, c.shelf.frequencyHz) << c.mode;
        EXPECT_EQ(shelf.order, c.shelf.order) << c.mode;
        EXPECT_EQ(shelf.gainDb, c.shelf.gainDb) << c.mode;
        EXPECT_EQ(shelf.type, c.shelf.type) << c.mode;
        DUVOKZ::ParametricEQBandParamType band;
        // The number in the field name is one below the index used here: band2 is read through
        // index 3 and band4 through index 5.
        lib.getBand(3).getParameters(band);
        EXPECT_EQ(band.frequencyHz, c.band2.frequencyHz) << c.mode;
        EXPECT_FLOAT_EQ(band.bandwidthOctaves, c.band2.bandwidthOctaves) << c.mode;
        EXPECT_EQ(band.gainDb, c.band2.gainDb) << c.mode;
        lib.getBand(5).getParameters(band);
        EXPECT_EQ(band.frequencyHz, c.band4.frequencyHz) << c.mode;
        EXPECT_EQ(band.gainDb, c.band4.gainDb) << c.mode;
        // Band 0 has the same expected values for each mode, so choosing a preset must leave it
        // alone.
        lib.getBand(0).getParameters(band);
        EXPECT_EQ(band.frequencyHz, 3292.0f) << "set with every sample rate";
        EXPECT_FLOAT_EQ(band.gainDb, -5.6f);
    }
}

// Azimuths grow to the left, as in the room model and the speaker layouts.
TEST(BinauralRenderer, ImpulseFromTheLeftArrivesEarlierAndLouderInTheLeftEar)
{
    for (int rate : { 44100, 48000, 96000 })
    {
        Implementation lib;
        setSystemParameters(lib);
        lib.setIntSetting(rate);
        std::vector<Source> sources = { { 90.0f, 0.0f, 1.5f, impulse(8192) } };
        std::vector<float> left(8192), right(8192);
        render(lib, sources, left, right, 512);
        // A factor of 4 in energy is about 6 dB.
        EXPECT_GT(energy(left), 4.0 * energy(right)) << rate;
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max(peak, std::max(std::abs(left[i]), std::abs(right[i])));
        ASSERT_GT(peak, 0.0f);
        // Both ears use one threshold, a tenth of the louder ear's peak, so the two times are
        // comparable. If the far ear never reached it, its onset of -1 would make the difference
        // negative and fail the check. At 44100 Hz the limit is 0.0003 x 44100 = 13.23, cut to 13,
        // so the right ear must follow by at least 14 samples.
        const int rightOnset = onset(right, 0.1f * peak), leftOnset = onset(left, 0.1f * peak);
        // The head is about 0.6 ms wide for sound from the side.
        EXPECT_GT(rightOnset - leftOnset, static_cast<int>(0.0003 * rate)) << rate;

        // And the mirror image from the right.
        Implementation mirrored;
        setSystemParameters(mirrored);
        mirrored.setIntSetting(rate);
        sources[0].azimuth = -90.0f;
        std::vector<float> left2(8192), right2(8192);
        render(mirrored, sources, left2, right2, 512);
        EXPECT_GT(energy(right2), 4.0 * energy(left2)) << rate;
    }
}

namespace
{
// The lag in samples by which `late` follows `early` most closely, within maxLag.
int crossCorrelationLag(const std::vector<float>& early, const std::vector<float>& late, int maxLag)
{
    int best = 0;
    // Starts below any sum that can occur, so the first lag is always taken, even if it correlates
    // negatively. Ties keep the earlier lag, and two silent signals therefore give -maxLag.
    double bestSum = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        // Both indices have to stay inside their vectors. With a lag of -3 the sum starts at i =
        // 3, which pairs early[3] with late[0].
        for (int i = std::max(0, -lag); i < static_cast<int>(early.size()) && i + lag < static_cast<int>(late.size()); ++i)
            sum += double(early[static_cast<size_t>(i)]) * late[static_cast<size_t>(i + lag)];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// How much later `late` carries the frequency than `early`, in seconds (their
// phase difference at that frequency over its angular frequency).
double phaseDelay(const std::vector<float>& early, const std::vector<float>& late, double rate, double frequencyHz)
{
    // Each sum is one Fourier coefficient at the given frequency, which need not fall on a bin of
    // a transform. The late signal must be at least as long as the early one.
    std::complex<double> a, b;
    for (size_t i = 0; i < early.size(); ++i)
    {
        const auto turn = std::polar(1.0, -2.0 * M_PI * frequencyHz * double(i) / rate);
        a += double(early[i]) * turn;
        b += double(late[i]) * turn;
    }
    // A delay turns the phase of b backwards, so multiplying a by the conjugate of b leaves a
    // positive angle when late lags. The angle wraps at half a period, which is 2 ms at 250 Hz, so
    // only shorter delays are read correctly; the 0.5 to 0.8 ms expected here fit.
    return std::arg(a * std::conj(b)) / (2.0 * M_PI * frequencyHz);
}
} // namespace

TEST(BinauralRenderer, SideSourcesKeepTheirInterauralTimeAndLevelDifferences)
{
    for (int rate : { 44100, 48000, 96000, 192000 })
        for (float azimuth : { 90.0f, -90.0f })
        {
            Implementation lib;
            setSystemParameters(lib);
            lib.setIntSetting(rate);
            std::vector<Source> sources = { { azimuth, 0.0f, 1.5f, impulse(16384) } };
            std::vector<float> left(16384), right(16384);
            render(lib, sources, left, right, 512);
            const auto& nearEar = azimuth > 0 ? left : right;
            const auto& farEar = azimuth > 0 ? right : left;

            // The search covers 2 ms to either side, which is 88 samples at 44100 Hz. Lags are
            // whole samples, so at that rate the limits of 0.5 and 0.8 ms admit 23 to 35.
            const double lagMs = 1000.0 * crossCorrelationLag(nearEar, farEar, rate / 500) / rate;
            EXPECT_GE(lagMs, 0.5) << rate << " " << azimuth;
            EXPECT_LE(lagMs, 0.8) << rate << " " << azimuth;
            // Down to the lowest octaves, where the tables hold an extension of their own.
            std::string lowDelays;
            for (double f : { 60.0, 120.0, 250.0 })
            {
                const double ms = 1000.0 * phaseDelay(nearEar, farEar, rate, f);
                EXPECT_GE(ms, 0.5) << rate << " " << azimuth << " " << f << " Hz";
                EXPECT_LE(ms, 0.8) << rate << " " << azimuth << " " << f << " Hz";
                lowDelays += " " + std::to_string(ms);
            }
            // The band ends at 16 kHz, below half of the lowest rate tested, so the same range can
            // be measured at each rate.
            const double near = OctaveBands::powerBetween(nearEar.data(), 16384, rate, 2000.0, 16000.0);
            const double far = OctaveBands::powerBetween(farEar.data(), 16384, rate, 2000.0, 16000.0);
            EXPECT_GE(10.0 * std::log10(near / far), 6.0) << rate << " " << azimuth;
            std::cout << rate << " Hz, azimuth " << azimuth << ": near ear " << lagMs << " ms ahead, "
                      << 10.0 * std::log10(near / far) << " dB louder above 2 kHz; at 60, 120, 250 Hz"
                      << lowDelays << " ms\n";
        }
}

TEST(BinauralRenderer, SymmetricTablesMirrorPositiveAzimuthsWithEarsExchanged)
{
    Implementation lib;
    setSystemParameters(lib);
    std::vector<Duvo::InputChannel> none;
    std::vector<float> left(64), right(64);
    // One block, even without inputs, makes the renderer load the tables that are read next.
    lib.process(none, left.data(), right.data(), 64);
    const auto& set = lib.getDirectionSet();
    // Direction 17 (72, -11) sounds through direction 19's (-72, -11) tables, ears exchanged.
    Duvo::DirectionSet reference;
    // The rate has to match the tables the renderer has loaded, as the loop compares the values
    // exactly.
    reference.loadDirectionFilters(19, 19, 44100);
    for (int i = 0; i < Duvo::DirectionSet::slotSize; ++i)
    {
        // A direction has two neighbouring slots, one for each ear. Slots 34 and 35 of direction
        // 17 must equal 39 and 38 of direction 19, in that crossed order.
        ASSERT_EQ(set.getEarSlot(2 * 17)[i], reference.getEarSlot(2 * 19 + 1)[i]) << i;
        ASSERT_EQ(set.getEarSlot(2 * 17 + 1)[i], reference.getEarSlot(2 * 19)[i]) << i;
    }
    // Azimuth 180 and negative azimuths keep their own tables.
    reference.loadDirectionFilters(11, 11, 44100);
    // (Near, not equal: the renderer loads under flush-to-zero, the reference does not.)
    for (int i = 0; i < Duvo::DirectionSet::slotSize; ++i)
        ASSERT_NEAR(set.getEarSlot(22)[i], reference.getEarSlot(22)[i], 1e-9) << i;
}

TEST(BinauralRenderer, DiffusePathIsSilentAtZeroMixedAboveZeroAndPreDelayedAboveHalf)
{
    // Each run has its own renderer and the same impulse, so two results can be compared sample
    // for sample without a tolerance.
    auto run = [](float share, float path, float preDelay) {
        Implementation lib;
        setSystemParameters(lib);
        lib.setParameter(7, share);
        lib.setParameter(18, path);
        lib.setParameter(8, preDelay);
        std::vector<Source> sources = { { 30.0f, 0.0f, 1.5f, impulse(4096) } };
        std::vector<float> left(4096), right(4096);
        render(lib, sources, left, right, 256);
        return std::make_pair(left, right);
    };
    const auto dry = run(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(run(0.7f, 0.0f, 0.0f), dry) << "with the path off the diffuse share is never heard";
    EXPECT_NE(run(0.7f, 0.3f, 0.0f), dry) << "mixed in";
    EXPECT_EQ(run(0.0f, 0.3f, 1.0f), dry) << "0.3 does not pre-delay";

    // Pre-delay: 1 x 0.95 x 10 ms = 419 samples at 44.1 kHz.
    const auto delayed = run(0.0f, 1.0f, 1.0f);
    float peak = 0.0f;
    for (float v : dry.first)
        peak = std::max(peak, std::abs(v));
    // Both onsets use the threshold taken from the dry run, so a change in level is not mistaken
    // for one in time.
    const int shift = onset(delayed.first, 0.1f * peak) - onset(dry.first, 0.1f * peak);
    EXPECT_NEAR(shift, 419, 1);
}

TEST(BinauralRenderer, LongBlocksRenderInSlicesLikeShortOnes)
{
    std::vector<float> noise(9000);
    unsigned state = 1;
    for (auto& v : noise)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    std::vector<Source> sources = { { -40.0f, 10.0f, 1.5f, noise }, { 120.0f, -20.0f, 1.5f, noise } };
    Implementation whole, split;
    setSystemParameters(whole);
    setSystemParameters(split);
    std::vector<float> l1(9000), r1(9000), l2(9000), r2(9000);
    render(whole, sources, l1, r1, 9000);
    // The second run uses blocks of 4096, 4096 and 808 samples. The outputs must match bit for
    // bit, so the renderer has to cut the single block of 9000 without changing even the rounding.
    render(split, sources, l2, r2, 4096);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

TEST(BinauralRenderer, NoInputsLeaveTailsThenSilenceAndOddRatesStillSound)
{
    Implementation lib;
    setSystemParameters(lib);
    lib.setParameter(2, 1.0f); // no low-frequency path: its delay line would add its own tail
    std::vector<Source> sources = { { 0.0f, 0.0f, 1.5f, impulse(512) } };
    std::vector<float> left(512), right(512);
    render(lib, sources, left, right, 512);
    std::vector<Duvo::InputChannel> none;
    // This runs 102400 samples, over two seconds at 44.1 or 48 kHz. Each call overwrites the
    // buffers, so the energy measured afterwards is that of the last block alone.
    for (int block = 0; block < 200; ++block)
        lib.process(none, left.data(), right.data(), 512);
    EXPECT_LT(energy(left) + energy(right), 1e-12) << "silence once the filters have rung out";

    Implementation odd;
    setSystemParameters(odd);
    // 32000 Hz has to fall back on the 44100 Hz tables and still give audible output.
    odd.setIntSetting(32000);
    std::vector<float> l(4096), r(4096);
    std::vector<Source> one = { { 45.0f, 0.0f, 1.5f, impulse(4096) } };
    render(odd, one, l, r, 1024);
    EXPECT_EQ(odd.getTableSampleRate(), 44100);
    EXPECT_GT(energy(l) + energy(r), 1e-4);

    // A nonsense rate renders finite audio instead of dividing by zero.
    for (int rate : { 0, -48000 })
    {
        // Only finite samples are required here; the level and the timing at such a rate are left
        // open.
        Implementation broken;
        setSystemParameters(broken);
        broken.setIntSetting(rate);
        render(broken, one, l, r, 1024);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << rate;
    }
}

TEST(BinauralRenderer, FactoryMakesAWorkingRenderer)
{
    // The caller owns the pointer that create returns, and unique_ptr deletes it through the Lib
    // interface. Everything below uses that interface too, which is why render takes a Lib.
    std::unique_ptr<Duvo::Lib> lib(Duvo::Lib::create());
    setSystemParameters(*lib);
    std::vector<Source> sources = { { 0.0f, 0.0f, 1.5f, impulse(1024) } };
    std::vector<float> left(1024), right(1024);
    render(*lib, sources, left, right, 1024);
    EXPECT_GT(energy(left), 1e-4);
    // The ratio may lie between 0.5 and 1.5, so small differences between the ears' tables are
    // allowed.
    EXPECT_NEAR(energy(left) / energy(right), 1.0, 0.5) << "straight ahead is roughly balanced";
}

/*
 * Tests the gliding filters ParametricEQBand and ShelvingFilter from the outside: sines measure
 * settled gain, impulses time the glides, and noise compares the processing paths bit for bit. The
 * helpers feed one channel through processInPlace, and a block keeps its state from call to call,
 * so a second measurement has to let the old state die away or reset first. A new sample rate
 * alone leaves the coefficients as they were, so parameters are set after it. The last argument of
 * setParameters chooses between a jump (true) and a glide of 441 samples (false).
 */
#include "dsp/ParametricEQBand.h"
#include "dsp/ShelvingFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace DUVOKZ;

namespace
{
// Takes the samples by value and filters that copy as a single channel, so the caller keeps its
// input for comparison. Consecutive calls on one block act like one longer stream.
template <typename Block>
std::vector<float> run(Block& block, std::vector<float> samples)
{
    float* io[] = { samples.data() };
    block.processInPlace(io, static_cast<int>(samples.size()));
    return samples;
}

// Each phase is worked out in double from the index, not summed up, so rounding errors do not
// build up over the 1.5 seconds that measuredGainDb asks for.
std::vector<float> sine(float frequencyHz, float sampleRate, int n)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * M_PI * frequencyHz * i / sampleRate));
    return x;
}

// The fixed seed gives the same samples on each call, and a shorter request is a prefix of a
// longer one: noise(1500) equals the first 1500 values of noise(2000).
std::vector<float> noise(int n)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = uniform(generator);
    return x;
}

// The steady-state gain of a block at one frequency, measured with a sine
// after the filter has settled.
template <typename Block>
double measuredGainDb(Block& block, float frequencyHz, float sampleRate)
{
    // The first half second is left out so that a glide and the start-up ringing can die away. The
    // full second after it holds whole periods of any frequency in whole Hertz, which keeps
    // partial cycles out of the energy sums.
    const int settle = static_cast<int>(sampleRate / 2.0f);
    const int measure = static_cast<int>(sampleRate);
    const auto x = sine(frequencyHz, sampleRate, settle + measure);
    const auto y = run(block, x);
    double inEnergy = 0.0, outEnergy = 0.0;
    for (size_t i = static_cast<size_t>(settle); i < x.size(); ++i)
    {
        inEnergy += double(x[i]) * x[i];
        outEnergy += double(y[i]) * y[i];
    }
    // These are energies, hence the factor 10 and not 20: half the amplitude is a quarter of the
    // energy, and 10 * log10(0.25) is about -6 dB.
    return 10.0 * std::log10(outEnergy / inEnergy);
}
} // namespace

TEST(ParametricEQBand, ZeroDecibelBandPassesInputUnchangedOnceItsGlideEnds)
{
    ParametricEQBand band;
    band.setSampleRate(48000.0f);
    band.setParameters({ 2000.0f, 1.0f, -9.0f }, true);
    // Noise at -9 dB fills the filter's history before the gain glides to 0 dB, so the comparison
    // below also covers whatever that history still adds.
    run(band, noise(2000));
    band.setParameters({ 2000.0f, 1.0f, 0.0f }, false);

    const auto x = noise(1500);
    const auto y = run(band, x);
    EXPECT_NE(y[100], x[100]) << "still gliding";
    // The glide takes up samples 0 to 440, so index 442 lies past its end with one sample to
    // spare. From there equality is asked for, not closeness: a 0 dB band may not even round the
    // signal.
    for (size_t i = 442; i < x.size(); ++i)
        ASSERT_EQ(y[i], x[i]) << "sample " << i;
}

TEST(ParametricEQBand, BandGainAtItsCentreMatchesTheSetGain)
{
    struct Case
    {
        float sampleRate;
        ParametricEQBandParamType params;
    };
    // The band of a twelfth of an octave at 108 Hz is the narrowest and rings longest, so it leans
    // most on the settling time.
    const Case cases[] = {
        { 44100.0f, { 3292.0f, 0.82f, -5.6f } },
        { 48000.0f, { 3292.0f, 0.82f, -5.6f } },
        { 96000.0f, { 200.0f, 0.1f, -0.7f } },
        { 44100.0f, { 108.0f, 1.0f / 12.0f, 8.0f } },
    };
    for (const auto& c : cases)
    {
        ParametricEQBand band;
        band.setSampleRate(c.sampleRate);
        band.setParameters(c.params, true);
        EXPECT_NEAR(measuredGainDb(band, c.params.frequencyHz, c.sampleRate), c.params.gainDb, 0.2)
            << c.params.frequencyHz << " Hz at " << c.sampleRate;
    }
}

TEST(ParametricEQBand, NewSampleRateTakesEffectAtTheNextParameters)
{
    ParametricEQBand band;
    // No rate has been set yet, so these coefficients belong to the default of 44.1 kHz. A digital
    // filter knows only the ratio of frequency to rate: 3292 / 44100 is about 0.0746, which at 96
    // kHz lies near 7166 Hz.
    band.setParameters({ 3292.0f, 0.82f, -5.6f }, true);
    band.setSampleRate(96000.0f);
    // Coefficients still those of 44.1 kHz: the dip sits where 3292 Hz lay there.
    EXPECT_NEAR(measuredGainDb(band, 3292.0f * 96000.0f / 44100.0f, 96000.0f), -5.6, 0.2);
    // The values equal those already set and must still bring new coefficients, so setParameters
    // cannot skip its work when the parameters have not changed.
    band.setParameters({ 3292.0f, 0.82f, -5.6f }, true);
    EXPECT_NEAR(measuredGainDb(band, 3292.0f, 96000.0f), -5.6, 0.2);
}

// A fourth-order slope falls about 80 dB per decade, and 2000 Hz is a decade above the corner, so
// the -60 dB bound leaves room. 50 Hz lies two octaves below it and must pass nearly unchanged.
TEST(ShelvingFilter, MinusNinetyDecibelHighShelfActsAsFourthOrderLowPass)
{
    ShelvingFilter shelf;
    shelf.setSampleRate(44100.0f);
    shelf.setParameters({ 200.0f, 4.0f, -90.0f, ShelvingFilterParamType::highShelf }, true);
    EXPECT_NEAR(measuredGainDb(shelf, 50.0f, 44100.0f), 0.0, 1.5);
    shelf.reset();
    // Needed because reset() also puts the parameters back to their defaults; without it the probe
    // would meet a first-order shelf at 1000 Hz.
    shelf.setParameters({ 200.0f, 4.0f, -90.0f, ShelvingFilterParamType::highShelf }, true);
    EXPECT_LT(measuredGainDb(shelf, 2000.0f, 44100.0f), -60.0);
}

TEST(ShelvingFilter, ShelvesReachTheirGainOnTheirSideAndPassTheOther)
{
    struct Case
    {
        ShelvingFilterParamType params;
        float probeHz;
        double expectedDb;
    };
    // Each probe lies more than two octaves from the corner, so the slope between the two sides
    // stays within the 0.3 dB tolerance.
    const Case cases[] = {
        { { 50.0f, 2.0f, 3.0f, ShelvingFilterParamType::lowShelf }, 10.0f, 3.0 },
        { { 50.0f, 2.0f, 3.0f, ShelvingFilterParamType::lowShelf }, 5000.0f, 0.0 },
        { { 2000.0f, 1.0f, -12.0f, ShelvingFilterParamType::highShelf }, 18000.0f, -12.0 },
        { { 2000.0f, 3.0f, -12.0f, ShelvingFilterParamType::highShelf }, 40.0f, 0.0 },
        // Fractional orders crossfade neighbouring stages; both still reach the full gain.
        { { 2000.0f, 2.5f, -12.0f, ShelvingFilterParamType::highShelf }, 40.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        ShelvingFilter shelf;
        shelf.setSampleRate(48000.0f);
        shelf.setParameters(c.params, true);
        EXPECT_NEAR(measuredGainDb(shelf, c.probeHz, 48000.0f), c.expectedDb, 0.3)
            << c.params.frequencyHz << " Hz order " << c.params.order << " probe " << c.probeHz;
    }
}

// A glide is over when a block that glided answers an impulse exactly like one
// that jumped. Silence during the glide keeps both filter states at zero.
TEST(FilterBlocks, GlidesLast441SamplesAtAnySampleRate)
{
    const ParametricEQBandParamType bandFrom{ 500.0f, 1.0f, -12.0f }, bandTo{ 4000.0f, 0.3f, 9.0f };
    // Both ends share the type, so this glide moves frequency, order and gain.
    const ShelvingFilterParamType shelfFrom{ 300.0f, 1.0f, 0.0f, 1 }, shelfTo{ 3000.0f, 3.0f, -20.0f, 1 };

    auto impulseAfterSilence = [](auto& block, int silence) {
        // Only the 256 samples from the impulse on are returned, so the comparison shows the
        // filter as it stands when the silence ends.
        std::vector<float> x(static_cast<size_t>(silence + 256), 0.0f);
        x[static_cast<size_t>(silence)] = 1.0f;
        auto y = run(block, x);
        return std::vector<float>(y.begin() + silence, y.end());
    };

    for (float rate : { 22050.0f, 44100.0f, 96000.0f, 192000.0f })
    {
        // The lengths sit on either side of the glide's end: after 400 samples 41 steps are left
        // and the answers must differ, after 442 they must be equal. The glide is counted in
        // samples, not time, so it lasts 20 ms at 22.05 kHz but about 2.3 ms at 192 kHz.
        for (int silence : { 400, 442 })
        {
            ParametricEQBand gliding, jumped;
            gliding.setSampleRate(rate);
            jumped.setSampleRate(rate);
            gliding.setParameters(bandFrom, true);
            gliding.setParameters(bandTo, false);
            jumped.setParameters(bandTo, true);
            const bool equal = impulseAfterSilence(gliding, silence) == impulseAfterSilence(jumped, silence);
            EXPECT_EQ(equal, silence >= 441) << "band at " << rate << " after " << silence;

            ShelvingFilter glidingShelf, jumpedShelf;
            glidingShelf.setSampleRate(rate);
            jumpedShelf.setSampleRate(rate);
            glidingShelf.setParameters(shelfFrom, true);
            glidingShelf.setParameters(shelfTo, false);
            jumpedShelf.setParameters(shelfTo, true);
            const bool shelfEqual = impulseAfterSilence(glidingShelf, silence) == impulseAfterSilence(jumpedShelf, silence);
            EXPECT_EQ(shelfEqual, silence >= 441) << "shelf at " << rate << " after " << silence;
        }
    }
}

TEST(FilterBlocks, ParametersRoundTripAndResetRestoresDefaults)
{
    ParametricEQBand band;
    band.setParameters({ 70.0f, 1.0f / 12.0f, -6.0f }, true);
    ParametricEQBandParamType bandParams;
    band.getParameters(bandParams);
    EXPECT_EQ(bandParams.frequencyHz, 70.0f);
    EXPECT_EQ(bandParams.gainDb, -6.0f);
    band.reset();
    band.getParameters(bandParams);
    EXPECT_EQ(bandParams.frequencyHz, 1000.0f);
    EXPECT_EQ(bandParams.bandwidthOctaves, 1.0f);
    EXPECT_EQ(bandParams.gainDb, 0.0f);

    ShelvingFilter shelf;
    shelf.setParameters({ 20.0f, 2.0f, 16.0f, 1 }, true);
    shelf.reset();
    ShelvingFilterParamType shelfParams;
    shelf.getParameters(shelfParams);
    EXPECT_EQ(shelfParams.frequencyHz, 1000.0f);
    EXPECT_EQ(shelfParams.order, 1.0f);
    EXPECT_EQ(shelfParams.type, 0);
}

// An order of 0 would divide the stage gain exponent by zero.
TEST(ShelvingFilter, OrderZeroStaysFinite)
{
    ShelvingFilter shelf;
    shelf.setParameters({ 1000.0f, 0.0f, 0.0f, 0 }, true);
    for (float v : run(shelf, noise(512)))
        ASSERT_TRUE(std::isfinite(v));
}

namespace
{
// A stream of parameter changes at given samples: glides, jumps, a new
// filter type or order mid-stream, and a reset.
template <typename Params>
struct Change
{
    // A change takes effect at the first block start at or after this sample, since parameters are
    // set only between blocks. Lists must be in ascending order of this field.
    int at;
    Params params;
    bool immediate;
    // When set, reset() is called in place of setParameters, and params and immediate are ignored.
    bool reset = false;
};

// Runs a block over the stream in the given block lengths (cycled), applying
// each change before the block that holds its sample, against the same block
// stepped one sample at a time: the whole-block passes must give the same bits.
template <typename Block, typename Params>
void expectBlocksMatchSampleBySample(const std::vector<Change<Params>>& changes, const std::vector<int>& lengths,
                                     const char* what)
{
    const auto x = noise(6000);
    Block blocked, stepped;
    for (auto* b : { &blocked, &stepped })
        b->setSampleRate(48000.0f);
    std::vector<float> y(x.size()), reference(x.size());
    size_t next = 0;
    // The cursor lives outside the lambda, so each change is applied once, and the loop stops at
    // the first entry not yet due. Both filters get it at the same sample, or they would differ
    // for reasons other than block length.
    auto apply = [&](int upTo) {
        for (; next < changes.size() && changes[next].at < upTo; ++next)
            for (auto* b : { &blocked, &stepped })
                if (changes[next].reset)
                    b->reset();
                else
                    b->setParameters(changes[next].params, changes[next].immediate);
    };
    int start = 0;
    for (size_t l = 0; start < static_cast<int>(x.size()); ++l)
    {
        const int n = std::min(lengths[l % lengths.size()], static_cast<int>(x.size()) - start);
        // start + 1 lets in changes with at <= start. In blocks of 512 a change at 700 is applied
        // at 1024; in blocks of 4096 the later changes all wait for the second block and are
        // applied there in list order.
        apply(start + 1);
        for (int i = 0; i < n; ++i)
        {
            // x is const, so the cast holds only as long as the filters read their input and write
            // to the separate output.
            float* in[] = { const_cast<float*>(&x[static_cast<size_t>(start + i)]) };
            float* out[] = { &reference[static_cast<size_t>(start + i)] };
            stepped.processSample(in, out);
        }
        float* in[] = { const_cast<float*>(&x[static_cast<size_t>(start)]) };
        float* out[] = { &y[static_cast<size_t>(start)] };
        blocked.process(in, out, n);
        start += n;
    }
    // Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match, which == would not. The
    // first difference ends the check, since later samples would mostly repeat it.
    for (size_t i = 0; i < x.size(); ++i)
        if (std::memcmp(&y[i], &reference[i], sizeof(float)) != 0)
        {
            ADD_FAILURE() << what << ": sample " << i << " gives " << y[i] << " for " << reference[i];
            return;
        }
}

// The mixed list brings in a single sample and a block of exactly one glide length; 4096 leaves a
// shorter last block of 1904 samples.
const std::vector<std::vector<int>> blockLengths = { { 512 }, { 37, 441, 1, 1024 }, { 4096 } };
} // namespace

// Settled filters run whole blocks at once; gliding ones step per sample.
// Either way each sample must be what the one-sample path gives.
TEST(FilterBlocks, WholeBlocksMatchSampleBySampleThroughCoefficientChanges)
{
    using Band = ParametricEQBandParamType;
    // The reset at 3000 makes the last glide start from the default parameters, not from the band
    // set at 1700.
    const std::vector<Change<Band>> bandChanges = {
        { 0, { 3292.0f, 0.82f, -5.6f }, true },           { 700, { 200.0f, 0.1f, 6.0f }, false },
        { 1300, { 1000.0f, 2.0f, -12.0f }, true },        { 1500, { 8000.0f, 0.3f, 9.0f }, false },
        { 1700, { 50.0f, 1.0f, 0.0f }, false },           { 3000, {}, false, true },
        { 3100, { 141.0f, 1.0f / 12.0f, -8.0f }, false },
    };
    using Shelf = ShelvingFilterParamType;
    // The shelf type flips in glides as well as in the jump at 1600, and fractional orders such as
    // 2.5 bring the crossfaded stages into the comparison.
    const std::vector<Change<Shelf>> shelfChanges = {
        { 0, { 50.0f, 2.0f, 3.0f, Shelf::lowShelf }, true },
        { 600, { 200.0f, 4.0f, -90.0f, Shelf::highShelf }, false },
        { 1400, { 3000.0f, 2.5f, -20.0f, Shelf::lowShelf }, false },
        { 1600, { 300.0f, 1.0f, 6.0f, Shelf::highShelf }, true },
        { 2500, { 1000.0f, 3.5f, 12.0f, Shelf::lowShelf }, false },
        { 3000, {}, false, true },
        { 3300, { 20.0f, 1.5f, 16.0f, Shelf::lowShelf }, false },
    };
    for (const auto& lengths : blockLengths)
    {
        expectBlocksMatchSampleBySample<ParametricEQBand>(bandChanges, lengths, "band");
        expectBlocksMatchSampleBySample<ShelvingFilter>(shelfChanges, lengths, "shelf");
    }
}

// Two channels in one pass, one of them gliding while the other has settled,
// must each come out as their filter alone would leave them.
TEST(FilterBlocks, PairsMatchEachChannelFilteredAlone)
{
    const auto x = noise(4000);
    // The right channel is the same noise reversed, so swapped or shared channels would show up.
    std::vector<float> leftInput(x), rightInput(x.rbegin(), x.rend());
    // The pair function is passed as a plain pointer and called without an object, so processPair
    // has to stay static and without overloads for this to compile.
    auto check = [&](auto& firstAlone, auto& secondAlone, auto& first, auto& second, auto pair, auto change,
                     const char* what) {
        std::vector<float> left(leftInput), right(rightInput), leftAlone(leftInput), rightAlone(rightInput);
        int start = 0;
        for (int block = 0; start < static_cast<int>(x.size()); ++block)
        {
            // Lengths run 512, 441, 512 and repeat, with 117 samples in the ninth and last block.
            const int n = std::min(block % 3 == 1 ? 441 : 512, static_cast<int>(x.size()) - start);
            change(block, first, second);
            change(block, firstAlone, secondAlone);
            pair(first, left.data() + start, second, right.data() + start, n);
            float* l[] = { leftAlone.data() + start };
            float* r[] = { rightAlone.data() + start };
            firstAlone.processInPlace(l, n);
            secondAlone.processInPlace(r, n);
            start += n;
        }
        EXPECT_EQ(0, std::memcmp(left.data(), leftAlone.data(), sizeof(float) * left.size())) << what << " left";
        EXPECT_EQ(0, std::memcmp(right.data(), rightAlone.data(), sizeof(float) * right.size())) << what << " right";
    };

    // The first two filters run alone and the last two as the pair; all four must start out equal.
    ParametricEQBand bands[4];
    auto bandChange = [](int block, ParametricEQBand& a, ParametricEQBand& b) {
        if (block == 0)
        {
            a.setParameters({ 3292.0f, 0.82f, -5.6f }, true);
            b.setParameters({ 200.0f, 0.1f, -0.7f }, true);
        }
        // Only the first channel glides here, for 441 of the block's 512 samples, so the pair also
        // passes from gliding to settled within one block.
        if (block == 2)
            a.setParameters({ 1000.0f, 1.0f, 8.0f }, false);
        // Block 4 is 441 samples long, so the second channel's glide fills it exactly.
        if (block == 4)
            b.setParameters({ 70.0f, 1.0f / 12.0f, -6.0f }, false);
    };
    check(bands[0], bands[1], bands[2], bands[3], &ParametricEQBand::processPair, bandChange, "bands");

    using Shelf = ShelvingFilterParamType;
    ShelvingFilter shelves[4];
    auto shelfChange = [](int block, ShelvingFilter& a, ShelvingFilter& b) {
        if (block == 0)
        {
            a.setParameters({ 50.0f, 2.0f, 3.0f, Shelf::lowShelf }, true);
            // Orders 2 and 1.3 differ, so the two channels of a pair need not share a filter
            // structure.
            b.setParameters({ 5000.0f, 1.3f, -9.0f, Shelf::highShelf }, true);
        }
        if (block == 2)
            a.setParameters({ 400.0f, 3.2f, 6.0f, Shelf::lowShelf }, false);
        if (block == 4)
            b.setParameters({ 200.0f, 4.0f, -90.0f, Shelf::highShelf }, false);
    };
    check(shelves[0], shelves[1], shelves[2], shelves[3], &ShelvingFilter::processPair, shelfChange, "shelves");
}

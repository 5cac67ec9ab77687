/*
 * Runs whole builds of the room model and checks the outputs against the parameter store. Each
 * test edits parameters through BuiltModel, calls rebuild and reads the model's own output object.
 * State kept in the workspace survives from one build to the next, so several tests compare a
 * repeated or incremental build with an earlier or a fresh one. Others check shapes, silence at
 * the ends of the dry/wet range, and input that could produce NaN or mismatched list lengths.
 */
#include "reverb/model/RoomModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Index = ReverbParameterIndex;

namespace
{
// A model after its constructor's build, with helpers to rebuild after edits.
struct BuiltModel
{
    std::unique_ptr<RoomModel> model = std::make_unique<RoomModel>();

    // Writes go straight into the parameter store; the outputs stay as they were until the next
    // rebuild().
    double& operator[](int index) { return model->parameters[index]; }
    // Returns a reference to the model's one output object, so a later rebuild also changes what
    // an earlier result shows. Tests that compare two builds must copy the first.
    const RoomModelOutputs& rebuild()
    {
        RoomModel::build(model->workspace, model->parameters, model->outputs);
        return model->outputs;
    }
    const RoomModelOutputs& outputs() const { return model->outputs; }
};

template <int Capacity, int Counts>
std::vector<double> valuesOf(const RoomBlock<Capacity, Counts>& block)
{
    // The length comes from the block's current counts and not from its Capacity, so entries
    // beyond the present shape are left out of comparisons.
    return std::vector<double>(block.values, block.values + block.elementCount());
}

template <int Capacity, int Counts>
bool allFinite(const RoomBlock<Capacity, Counts>& block)
{
    for (double v : valuesOf(block))
        if (! std::isfinite(v))
            return false;
    return true;
}
} // namespace

TEST(RoomModelBuild, CountsAndShapesFollowTheStore)
{
    BuiltModel m;
    m[Index::numberOfFdnLines] = 16;
    m[Index::numberOfSources] = 5;
    m[Index::numberOfSpeakers] = 7;
    const RoomModelOutputs& o = m.rebuild();
    EXPECT_EQ(o.fdnLineCount, 16.0);
    EXPECT_EQ(o.sourceCount, 5.0);
    EXPECT_EQ(o.dryInputCount, 5.0);
    EXPECT_EQ(o.dryOutputCount, 7.0);
    EXPECT_EQ(o.wetOutputCount, 7.0);
    EXPECT_EQ(o.fdnMatrix.counts[0] * o.fdnMatrix.counts[1], 256);
    EXPECT_EQ(o.fdnDelays.elementCount(), 16);
    EXPECT_EQ(o.directDelays.counts[0], 5);
    EXPECT_EQ(o.dryMatrix.counts[0], 5);
    EXPECT_EQ(o.dryMatrix.counts[1], 7);
    EXPECT_EQ(o.wetMatrix.counts[0], 16);
    EXPECT_EQ(o.wetMatrix.counts[1], 7);
    EXPECT_EQ(o.reflectionDelays.counts[0], 5); // row by row: (columns, rows)
    EXPECT_EQ(o.reflectionDelays.counts[1], 16);
    EXPECT_EQ(o.lineDirections.counts[0], 16);
    EXPECT_EQ(o.spectralFilters.counts[0], 256);
    EXPECT_EQ(o.spectralFilters.counts[1], 16);
    EXPECT_EQ(o.decayFilterLength, 256.0);
    EXPECT_GE(o.shortestFdnDelay, 16.0);
    double shortest = 1e300;
    for (double d : valuesOf(o.fdnDelays))
        shortest = std::min(shortest, d);
    // The reported value has a floor of 16: a shortest line of 10 would be reported as 16, one of
    // 300 as 300.
    EXPECT_EQ(o.shortestFdnDelay, std::max(16.0, shortest));
}

TEST(RoomModelBuild, FilterLengthFollowsTheSampleRate)
{
    // The lengths agree with 5 ms rounded up to a power of two: 48000 gives 240 samples and 256
    // taps, 44100 gives 220.5 and 256, 96000 gives 480 and 512, 8000 gives 40 and 64.
    const struct { double rate, taps; } cases[] = { { 48000, 256 }, { 44100, 256 }, { 96000, 512 }, { 8000, 64 } };
    BuiltModel m;
    for (const auto& c : cases)
    {
        m[Index::samplingFrequency] = c.rate;
        const RoomModelOutputs& o = m.rebuild();
        EXPECT_EQ(o.spectralFilterLength, c.taps) << c.rate;
        EXPECT_EQ(o.decayFilterLength, c.taps) << c.rate;
    }
    // The loop leaves the store at 8000 Hz, so the rate must be set back before the modulation
    // check, which expects cycles per sample.
    m[Index::samplingFrequency] = 48000;
    m[Index::modulationFrequency] = 2;
    EXPECT_EQ(m.rebuild().modulationRate, 2.0 / 48000.0);
}

TEST(RoomModelBuild, DryWetRatioEndsSilenceTheirPathExactly)
{
    BuiltModel m;
    m[Index::dryWetRatio] = 1.0;
    for (double v : valuesOf(m.rebuild().dryMatrix))
        EXPECT_EQ(v, 0.0);
    // A ratio need not be 0 to mute the wet path: 0.005 is already low enough to count as silence.
    // The comparison is with exact zero, since a tiny residue would still be a signal.
    m[Index::dryWetRatio] = 0.005;
    for (double v : valuesOf(m.rebuild().wetMatrix))
        EXPECT_EQ(v, 0.0);
}

TEST(RoomModelBuild, WithoutPanningTheMatricesAreDiagonal)
{
    BuiltModel m;
    m[Index::numberOfSources] = 3;
    // With panning off the speaker count no longer sets the outputs: the wet path gets one per
    // line (8) and the dry path one per source (3).
    m[Index::usePanning] = 0;
    const RoomModelOutputs& o = m.rebuild();
    EXPECT_EQ(o.wetOutputCount, 8.0);
    EXPECT_EQ(o.dryOutputCount, 3.0);
    ASSERT_EQ(o.wetMatrix.counts[0], 8);
    ASSERT_EQ(o.wetMatrix.counts[1], 8);
    // The wet diagonal must repeat this one gain exactly. The dry diagonal is only required to be
    // positive, so its gains may differ between sources.
    const double diagonal = o.wetMatrix.values[0];
    EXPECT_GT(diagonal, 0.0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(o.wetMatrix.values[r + 8 * c], r == c ? diagonal : 0.0);
    ASSERT_EQ(o.dryMatrix.counts[0], 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c)
                EXPECT_EQ(o.dryMatrix.values[r + 3 * c], 0.0);
            else
                EXPECT_GT(o.dryMatrix.values[r + 3 * c], 0.0);
}

TEST(RoomModelBuild, VolumeAloneTouchesOnlyTheWetMatrix)
{
    BuiltModel m;
    // About 2.7 MB: on the heap.
    const auto beforeCopy = std::make_unique<RoomModelOutputs>(m.outputs());
    const RoomModelOutputs& before = *beforeCopy;
    m[Index::volume] = 7.0;
    const RoomModelOutputs& after = m.rebuild();
    EXPECT_EQ(valuesOf(after.spectralFilters), valuesOf(before.spectralFilters));
    EXPECT_EQ(valuesOf(after.decayFilters), valuesOf(before.decayFilters));
    EXPECT_EQ(valuesOf(after.dryMatrix), valuesOf(before.dryMatrix));
    EXPECT_EQ(valuesOf(after.fdnMatrix), valuesOf(before.fdnMatrix));
    const double ratio = after.wetMatrix.values[0] / before.wetMatrix.values[0];
    EXPECT_NEAR(ratio, std::pow(10.0, 6.0 / 20.0), 1e-9); // volume 1 dB -> 7 dB
}

TEST(RoomModelBuild, RebuildingTheSameStoreGivesTheSameOutputs)
{
    BuiltModel m;
    m[Index::numberOfFdnLines] = 12;
    const auto firstCopy = std::make_unique<RoomModelOutputs>(m.rebuild());
    const RoomModelOutputs& first = *firstCopy;
    const RoomModelOutputs& second = m.rebuild();
    EXPECT_EQ(valuesOf(second.spectralFilters), valuesOf(first.spectralFilters));
    EXPECT_EQ(valuesOf(second.wetMatrix), valuesOf(first.wetMatrix));
    EXPECT_EQ(valuesOf(second.fdnMatrix), valuesOf(first.fdnMatrix));
    EXPECT_EQ(valuesOf(second.reflectionDelays), valuesOf(first.reflectionDelays));
}

TEST(RoomModelBuild, UnpannableLayoutsLeaveFiniteSilentMatrices)
{
    // Every speaker in one spot: no triangle covers most directions.
    BuiltModel m;
    m[Index::numberOfSpeakers] = 3;
    // Three equal directions span no volume, so a matrix made from them has no inverse. Dividing
    // by its zero determinant would spread infinities or NaN through the gains.
    for (int k = 0; k < 3; ++k)
    {
        m[Index::speakerAzimuth + k] = 10.0;
        m[Index::speakerElevation + k] = 0.0;
    }
    const RoomModelOutputs& o = m.rebuild();
    EXPECT_TRUE(allFinite(o.dryMatrix));
    EXPECT_TRUE(allFinite(o.wetMatrix));
}

TEST(RoomModelBuild, FractionalOrTooSmallCountsKeepListsAndCountsTogether)
{
    // Assembly truncates a stored count to get the list length, while validation rounds it and
    // raises it to at least 1. For 2.5 that means 2 entries but a count of 3, and for 0.4 none but
    // a count of 1; the outputs must still agree on one number.
    const struct { double stored, expected; } cases[] = { { 2.5, 3 }, { 0.0, 1 }, { 0.4, 1 }, { 300.0, 256 } };
    for (const auto& c : cases)
    {
        BuiltModel m;
        m[Index::numberOfSources] = c.stored;
        m[Index::numberOfSpeakers] = c.stored;
        const RoomModelOutputs& o = m.rebuild();
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(o.sourceCount, c.expected);
        EXPECT_EQ(o.directDelays.counts[0], c.expected);
        EXPECT_EQ(o.dryMatrix.counts[0], c.expected);
        EXPECT_EQ(o.dryMatrix.counts[1], c.expected);
        EXPECT_EQ(o.reflectionGains.counts[0], c.expected);
        EXPECT_TRUE(allFinite(o.dryMatrix));
        EXPECT_TRUE(allFinite(o.wetMatrix));
    }
}

TEST(RoomModelBuild, CachedSourceRowsGiveTheDryMatrixOfAFreshBuild)
{
    // A model that has built every earlier state keeps most source rows from
    // its cache; a fresh model pans every source. Their dry matrices must be
    // the same to the bit after each kind of change.
    BuiltModel cached;
    cached[Index::numberOfSources] = 12;
    cached[Index::numberOfSpeakers] = 22;
    cached.rebuild();
    struct Step
    {
        const char* what;
        int index;
        double value;
    };
    // The steps add up: each edit stays in the store for the ones after it, so the NaN position is
    // still there when the count rises to 14. That last step asks for sources 12 and 13, which had
    // no row in the builds before.
    const Step steps[] = {
        { "source 0 moves", Index::sourceX, 0.2 },
        { "source 5 moves", Index::sourceY + 5, 0.8 },
        { "source 3 spreads", Index::sourceSpread + 3, 120.0 },
        { "listener turns", Index::listenerOrientationYaw, 30.0 },
        { "a speaker moves", Index::speakerAzimuth + 4, -40.0 },
        { "p changes", Index::sourcePanningGainNormalization, 1.0 },
        { "source 11 moves", Index::sourceZ + 11, 0.9 },
        { "NaN position", Index::sourceX + 2, std::nan("") },
        { "more sources", Index::numberOfSources, 14.0 },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        cached[step.index] = step.value;
        const std::vector<double> incremental = valuesOf(cached.rebuild().dryMatrix);
        BuiltModel fresh;
        // The whole store is copied, not just the latest edit, so that both models build from
        // identical parameters and can differ only in what they kept from earlier builds.
        std::copy(cached.model->parameters, cached.model->parameters + RoomModel::parameterCount,
                  fresh.model->parameters);
        const std::vector<double> full = valuesOf(fresh.rebuild().dryMatrix);
        ASSERT_EQ(incremental.size(), full.size());
        // Comparing bytes accepts identical NaN values, which == would reject, and tells 0.0 from
        // -0.0, which == would not.
        EXPECT_EQ(std::memcmp(incremental.data(), full.data(), sizeof(double) * full.size()), 0);
    }
}

/*
 * Checks how raw parameters become the inputs of a build. assembleInputs copies the store into
 * typed fields and lists, then validateInputs clamps, rounds or wraps the values in place, so the
 * tests call them in that order. Most cases change one parameter of the factory set and compare
 * one field afterwards. Two rules run through the tables: NaN passes through most settings
 * unchanged, and list lengths are fixed at assembly, before the counts are validated.
 */
#include "reverb/model/RoomModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Index = ReverbParameterIndex;

namespace
{
const double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Inputs assembled from the factory parameters with one parameter changed.
class RoomModelInputsTest : public ::testing::Test
{
protected:
    // These are the plain factory values, with 4 sources and 22 speakers, and not the smaller
    // counts a constructed RoomModel starts with.
    RoomModelInputsTest() : parameters(RoomModel::parameterCount)
    {
        RoomModel::initParameters(parameters.data());
    }

    std::unique_ptr<RoomModelInputs> validated(int index, double value)
    {
        // Working on a copy keeps the fixture's parameters at their factory values, so the cases
        // of a table do not affect one another.
        std::vector<double> p = parameters;
        p[static_cast<std::size_t>(index)] = value;
        auto inputs = std::make_unique<RoomModelInputs>();
        RoomModel::assembleInputs(p.data(), *inputs);
        RoomModel::validateInputs(*inputs);
        return inputs;
    }

    std::vector<double> parameters;
};

::testing::AssertionResult same(double actual, double expected)
{
    // NaN is unequal to itself, so an expected NaN has to be matched with isnan; a plain == would
    // fail even when the result is right.
    if (std::isnan(expected) ? std::isnan(actual) : actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}
} // namespace

TEST_F(RoomModelInputsTest, SampleRatesSnapToTheNearestStandardRate)
{
    // 46050 lies exactly 1950 from both 44100 and 48000, and the tie goes to the lower rate. NaN
    // ends at the lowest rate, 8000, and is not passed on as it is for other settings.
    const struct { double rate, expected; } cases[] = {
        { 44000, 44100 }, { 46050, 44100 }, { 500000, 384000 }, { 0, 8000 },   { NaN, 8000 },
        { 48000, 48000 }, { 11025, 11025 }, { 90000, 88200 },   { -5, 8000 }, { 370000, 384000 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(validated(Index::samplingFrequency, c.rate)->samplingFrequency, c.expected)) << c.rate;
}

TEST_F(RoomModelInputsTest, ScalarSettingsAreClampedOrRoundedIntoRange)
{
    using Field = std::function<double(const RoomModelInputs&)>;
    const Field lines = [](const RoomModelInputs& in) { return in.numberOfFdnLines; };
    const Field seed = [](const RoomModelInputs& in) { return in.matrixSeed; };
    const Field ratio = [](const RoomModelInputs& in) { return in.dryWetRatio; };
    const Field sources = [](const RoomModelInputs& in) { return in.numberOfSources; };
    const Field grid = [](const RoomModelInputs& in) { return in.spatialGrid; };
    const Field volume = [](const RoomModelInputs& in) { return in.volume; };
    const Field roomX = [](const RoomModelInputs& in) { return in.roomSize[0]; };
    const Field yaw = [](const RoomModelInputs& in) { return in.listenerOrientation[0]; };
    const Field reverbTime = [](const RoomModelInputs& in) { return in.reverbTimes[0]; };
    const Field spectral = [](const RoomModelInputs& in) { return in.spectralBands[5]; };

    // The table holds references to the Field objects above, so these must be named variables that
    // outlive it. Counts are rounded as well as limited (8.5 lines become 9, 3 become the minimum
    // of 8), infinity is clamped like a large number (50 m), and NaN stays NaN.
    const struct { int index; double value; const Field& field; double expected; } cases[] = {
        { Index::numberOfFdnLines, 3, lines, 8 },
        { Index::numberOfFdnLines, 8.5, lines, 9 },
        { Index::numberOfFdnLines, 100, lines, 64 },
        { Index::numberOfFdnLines, NaN, lines, NaN },
        { Index::matrixSeed, 200, seed, 128 },
        { Index::matrixSeed, -3, seed, 0 },
        { Index::dryWetRatio, NaN, ratio, NaN },
        { Index::dryWetRatio, 1.5, ratio, 1 },
        { Index::numberOfSources, 300, sources, 256 },
        { Index::numberOfSources, 2.5, sources, 3 },
        { Index::spatialGrid, 1.4, grid, 1 },
        { Index::volume, -40, volume, -12 },
        { Index::roomSizeX, 0.2, roomX, 1 },
        { Index::roomSizeX, inf, roomX, 50 },
        { Index::listenerOrientationYaw, 270, yaw, 180 },
        { Index::reverbTimeBand, 0, reverbTime, 0.01 },
        { Index::spectralBand + 5, 3, spectral, 0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(c.field(*validated(c.index, c.value)), c.expected)) << "index " << c.index << " = " << c.value;
}

TEST_F(RoomModelInputsTest, SpeakerAzimuthsWrapAndElevationsClamp)
{
    // Azimuths wrap into -180 up to but not including 180: 190 - 360 = -170, 540 - 720 = -180, and
    // 180 itself becomes -180. An infinite angle has no remainder and turns into NaN. Elevations
    // do not wrap; 95 stops at 90.
    const struct { double azimuth, elevation, expectedAzimuth, expectedElevation; } cases[] = {
        { 190, 95, -170, 90 }, { 180, 0, -180, 0 }, { -180, -95, -180, -90 },
        { 540, 10, -180, 10 }, { -190, 0, 170, 0 }, { NaN, NaN, NaN, NaN }, { inf, 0, NaN, 0 },
    };
    for (const auto& c : cases)
    {
        std::vector<double> p = parameters;
        // Speaker 1 is edited and not speaker 0. Angles are stored column by column, so its
        // azimuth is at 1 and its elevation at 1 + m, here 23.
        p[Index::speakerAzimuth + 1] = c.azimuth;
        p[Index::speakerElevation + 1] = c.elevation;
        auto inputs = std::make_unique<RoomModelInputs>();
        RoomModel::assembleInputs(p.data(), *inputs);
        RoomModel::validateInputs(*inputs);
        const std::int32_t m = inputs->speakerAngles.counts[0];
        ASSERT_EQ(m, 22);
        EXPECT_TRUE(same(inputs->speakerAngles.values[1], c.expectedAzimuth)) << c.azimuth;
        EXPECT_TRUE(same(inputs->speakerAngles.values[1 + m], c.expectedElevation)) << c.elevation;
    }
}

TEST_F(RoomModelInputsTest, ListsFollowTheStoredCountsAndValidationNeverChangesThem)
{
    // (stored numberOfSources, list length); a count past the lists or a NaN
    // must not size a list beyond its 256 entries.
    const struct { double count; std::int32_t length; double validated; } cases[] = {
        { 4, 4, 4 }, { 3.7, 3, 4 }, { 0.5, 0, 1 }, { 1000, 256, 256 }, { NaN, 0, NaN }, { -inf, 0, 1 },
    };
    // Length and validated count can differ: 3.7 is cut to 3 entries but rounds to 4, and 0.5
    // gives an empty list with a count of 1. NaN gives an empty list too, while the count stays
    // NaN.
    for (const auto& c : cases)
    {
        std::vector<double> p = parameters;
        p[Index::numberOfSources] = c.count;
        p[Index::numberOfSpeakers] = c.count;
        auto inputs = std::make_unique<RoomModelInputs>();
        RoomModel::assembleInputs(p.data(), *inputs);
        RoomModel::validateInputs(*inputs);

        EXPECT_EQ(inputs->sourcePositions.counts[0], c.length) << c.count;
        EXPECT_EQ(inputs->sourcePositions.counts[1], 3);
        EXPECT_EQ(inputs->sourceSpreads.counts[0], c.length);
        EXPECT_EQ(inputs->sourceDryWet.counts[0], c.length);
        EXPECT_EQ(inputs->sourcePreDelays.size(), c.length);
        EXPECT_EQ(inputs->sourceGains.size(), c.length);
        EXPECT_EQ(inputs->speakerAngles.counts[0], c.length);
        EXPECT_EQ(inputs->speakerAngles.counts[1], 2);
        EXPECT_TRUE(same(inputs->numberOfSources, c.validated));
        EXPECT_TRUE(same(inputs->numberOfSpeakers, c.validated));
    }
}

TEST_F(RoomModelInputsTest, PerSourceValuesAreClampedAndFilterLengthsAreFive)
{
    // With n = 4 sources the positions are stored as n x values, then y, then z. So the y of
    // source 1 is at n + 1 = 5 and the z of source 2 at 2n + 2 = 10.
    std::vector<double> p = parameters;
    p[Index::sourceX + 0] = -0.5;
    p[Index::sourceY + 1] = 2.0;
    p[Index::sourceZ + 2] = NaN;
    p[Index::sourceSpread + 0] = 200;
    p[Index::sourceDryWet + 3] = -1;
    // One pre-delay parameter feeds the entry of each source, so the loop below expects the same
    // limit of 100 throughout.
    p[Index::preDelay] = 250;
    auto inputs = std::make_unique<RoomModelInputs>();
    RoomModel::assembleInputs(p.data(), *inputs);
    // The filter lengths are set on the assembled inputs, after assembleInputs, so that validation
    // meets one value above 5 and one below. Both must come out as 5, which a clamp to a wider
    // range would not give.
    inputs->spectralFilterLengthMs = 12;
    inputs->decayFilterLengthMs = -3;
    RoomModel::validateInputs(*inputs);

    const std::int32_t n = inputs->sourcePositions.counts[0];
    ASSERT_EQ(n, 4);
    EXPECT_EQ(inputs->sourcePositions.values[0], 0.0);
    EXPECT_EQ(inputs->sourcePositions.values[n + 1], 1.0);
    EXPECT_TRUE(std::isnan(inputs->sourcePositions.values[2 * n + 2]));
    EXPECT_EQ(inputs->sourceSpreads.values[0], 180.0);
    EXPECT_EQ(inputs->sourceDryWet.values[3], 0.0);
    for (double delay : inputs->sourcePreDelays)
        EXPECT_EQ(delay, 100.0);
    for (double gain : inputs->sourceGains)
        EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(inputs->spectralFilterLengthMs, 5.0);
    EXPECT_EQ(inputs->decayFilterLengthMs, 5.0);

    // The settings block runs contiguously from the spectral bands to modulationType.
    EXPECT_EQ(inputs->settingsBlock() + RoomModelInputs::settingsBlockSize - 1, &inputs->modulationType);
}

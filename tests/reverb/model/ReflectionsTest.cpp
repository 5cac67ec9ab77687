#include "GeometryWorkspace.h"
#include "TestArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct Source
{
    double x, y, z; // fractions of the room size
    double dryWet = 0.5;
    double preDelayMs = 0.0;
};

// The factory room (12 x 7.42 x 4.58, 8 lines, grid 0, room modes on) with
// the listener at its centre and the focus, fall-off and near field off.
// Line 0 has lattice (0, 0, -1); lines 2 and 3 point along -x and +x.
class ReflectionsTest : public ::testing::Test
{
protected:
    ReflectionsTest() : space(makeGeometryWorkspace()), inputs(std::make_unique<RoomModelInputs>())
    {
        const double room[3] = { 12, 7.42, 4.58 };
        for (int c = 0; c < 3; ++c)
        {
            inputs->roomSize[c] = room[c];
            inputs->listenerPosition[c] = 0.5;
        }
        inputs->numberOfFdnLines = 8;
        inputs->spatialGrid = 0;
        inputs->roomModes = 1;
        inputs->directDelay = 1;
        inputs->fallOffWet = 0;
        inputs->ratioOfMovingEarlyReflections = 0;
        inputs->directionFocus = 0;
        inputs->nearFieldRadius = 0;
        inputs->nearFieldCurve = 1.2;
        RoomModel::buildLineDirections(*space, inputs->roomSize, inputs->numberOfFdnLines, inputs->roomModes,
                                       inputs->spatialGrid, geometry);
    }

    const ReflectionTaps& run(const std::vector<Source>& sources)
    {
        const std::int32_t n = static_cast<std::int32_t>(sources.size());
        inputs->numberOfSources = n;
        inputs->sourcePositions.counts[0] = n;
        inputs->sourcePositions.counts[1] = 3;
        inputs->sourceDryWet.counts[0] = n;
        inputs->sourcePreDelays.setSize1D(n);
        for (std::int32_t s = 0; s < n; ++s)
        {
            inputs->sourcePositions.values[s] = sources[std::size_t(s)].x;
            inputs->sourcePositions.values[s + n] = sources[std::size_t(s)].y;
            inputs->sourcePositions.values[s + 2 * n] = sources[std::size_t(s)].z;
            inputs->sourceDryWet.values[s] = sources[std::size_t(s)].dryWet;
            inputs->sourcePreDelays[s] = sources[std::size_t(s)].preDelayMs;
        }
        RoomModel::buildReflections(*space, *inputs, geometry, taps);
        return taps;
    }

    double delayMs(std::int32_t line, std::int32_t source) const
    {
        return taps.reflectionDelayRatios(line, source) * geometry.fdnDelaysMs[line];
    }

    std::unique_ptr<RoomModelWorkspace> space;
    std::unique_ptr<RoomModelInputs> inputs;
    DelayLineGeometry geometry;
    ReflectionTaps taps;
};

constexpr double msPerMetre = 1000.0 / 343.0;
} // namespace

TEST_F(ReflectionsTest, FixedFloorLineReflectsAtTheRoomHeight)
{
    const struct
    {
        double directDelay;
        Source source;
        double delayMs;
    } cases[] = {
        // A fixed line's image is one room height away whatever the source does.
        { 1, { 0.5, 0.9, 0.5 }, 13.353 },
        { 1, { 0.1, 0.2, 0.3 }, 13.353 },
        { 1, { 0.5, 0.9, 0.5, 0.5, 20.0 }, 33.353 },
        // Counted from the direct sound (2.968 m away).
        { 0, { 0.5, 0.9, 0.5 }, (4.58 - 0.4 * 7.42) * msPerMetre },
    };
    for (const auto& c : cases)
    {
        inputs->directDelay = c.directDelay;
        const ReflectionTaps& t = run({ c.source });
        ASSERT_EQ(t.reflectionDelayRatios.rows(), 8);
        ASSERT_EQ(t.reflectionDelayRatios.cols(), 1);
        EXPECT_NEAR(delayMs(0, 0), c.delayMs, 0.001);
        EXPECT_NEAR(t.reflectionTapGains(0, 0), 1.0 / std::sqrt(4.58), 1e-12);
    }
}

TEST_F(ReflectionsTest, WetLevelOfTheSourceScalesEveryTap)
{
    const struct
    {
        double dryWet, level;
    } cases[] = {
        { 0.0, 0.0 },                           // -100 dB counts as silence
        { 0.005, 0.0 },                         // -65 dB too
        { 0.01, std::pow(10.0, -30.0 / 20.0) },
        { 0.5, 1.0 },
        { 1.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        const ReflectionTaps& t = run({ { 0.7, 0.3, 0.6, c.dryWet } });
        for (std::int32_t i = 0; i < 8; ++i)
        {
            const double reference = 1.0 / std::sqrt(std::max(1.0, t.reflectionDelayRatios(i, 0) * geometry.fdnDelaysMs[i] / msPerMetre));
            if (c.level == 0.0)
                EXPECT_EQ(t.reflectionTapGains(i, 0), 0.0) << "dry/wet " << c.dryWet << ", line " << i;
            else
                EXPECT_NEAR(t.reflectionTapGains(i, 0), reference * c.level, 1e-12) << "dry/wet " << c.dryWet;
        }
    }
}

TEST_F(ReflectionsTest, FullFocusPutsTheAwayLine96DbBelowTheFacingOne)
{
    // Source along +x: line 3 (-90, 0) faces it, line 2 (90, 0) points away;
    // both lines' fixed images lie 12 m off, so only the focus differs.
    inputs->directionFocus = 1;
    const ReflectionTaps& t = run({ { 0.9, 0.5, 0.5 } });
    const double gapDb = 20.0 * std::log10(t.reflectionTapGains(3, 0) / t.reflectionTapGains(2, 0));
    EXPECT_NEAR(gapDb, 96.0, 1e-9);

    // After normalisation the focus gains have a root-mean-square of 1.
    double sumSquares = 0.0;
    for (std::int32_t i = 0; i < 8; ++i)
    {
        const double e = t.reflectionDelayRatios(i, 0) * geometry.fdnDelaysMs[i] / msPerMetre;
        const double focus = t.reflectionTapGains(i, 0) * std::sqrt(std::max(1.0, e));
        sumSquares += focus * focus;
    }
    EXPECT_NEAR(sumSquares / 8.0, 1.0, 1e-12);

    // Negative focus favours the away line; a source at the listener has no direction.
    inputs->directionFocus = -1;
    run({ { 0.9, 0.5, 0.5 }, { 0.5, 0.5, 0.5 } });
    EXPECT_NEAR(20.0 * std::log10(taps.reflectionTapGains(2, 0) / taps.reflectionTapGains(3, 0)), 96.0, 1e-9);
    EXPECT_DOUBLE_EQ(taps.reflectionTapGains(2, 1), taps.reflectionTapGains(3, 1));
}

TEST_F(ReflectionsTest, NearFieldSoftensTheFocus)
{
    inputs->directionFocus = 1;
    inputs->nearFieldRadius = 10;
    inputs->nearFieldCurve = 0; // exponent 1: linear in the distance
    run({ { 0.5 + 4.8 / 12.0, 0.5, 0.5 } }); // 4.8 m into a 10 m near field keeps 48 % of the focus
    const double gapDb = 20.0 * std::log10(taps.reflectionTapGains(3, 0) / taps.reflectionTapGains(2, 0));
    EXPECT_NEAR(gapDb, 96.0 * 4.8 / 10.0, 1e-6);
}

TEST_F(ReflectionsTest, OnlyTheMovingShareOfLinesFollowsTheSource)
{
    inputs->ratioOfMovingEarlyReflections = 0.5;
    run({ { 0.2, 0.3, 0.4 }, { 0.8, 0.6, 0.3 } });
    for (std::int32_t i = 0; i < 8; ++i)
    {
        const bool moving = i < 4;
        const double a = delayMs(i, 0);
        const double b = delayMs(i, 1);
        if (moving)
            EXPECT_NE(a, b) << "line " << i;
        else
            EXPECT_DOUBLE_EQ(a, b) << "line " << i;
    }

    // The moving floor line mirrors the source below the floor; the listener stays at the centre.
    const double dx = 0.2 * 12 - 6, dy = 0.3 * 7.42 - 3.71, dz = -0.4 * 4.58 - 2.29;
    EXPECT_NEAR(delayMs(0, 0), std::sqrt(dx * dx + dy * dy + dz * dz) * msPerMetre, 1e-9);
}

TEST_F(ReflectionsTest, FallOffScalesByDistanceFromOneMetre)
{
    const struct
    {
        double fallOffWet, distanceM, factor;
    } cases[] = {
        { 6, 2.0, 2.0 },
        { 6, 0.5, 1.0 }, // closer than 1 m counts as 1 m
        { 0, 2.0, 1.0 },
        { -3, 4.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        inputs->fallOffWet = c.fallOffWet;
        run({ { 0.5 + c.distanceM / 12.0, 0.5, 0.5 } });
        EXPECT_NEAR(taps.reflectionTapGains(0, 0), c.factor / std::sqrt(4.58), 1e-12) << c.fallOffWet << " at " << c.distanceM;
    }
}

TEST_F(ReflectionsTest, TapsCountedFromTheDirectSoundNeverGoNegative)
{
    // A 50 x 50 x 4 room with the source in the far corner: the fixed floor
    // line's image (4 m) arrives long before the direct sound (about 70 m).
    inputs->roomSize[0] = 50;
    inputs->roomSize[1] = 50;
    inputs->roomSize[2] = 4;
    inputs->listenerPosition[0] = 0;
    inputs->listenerPosition[1] = 0;
    inputs->directDelay = 0;
    inputs->ratioOfMovingEarlyReflections = 0.5;
    RoomModel::buildLineDirections(*space, inputs->roomSize, 8, 1, 0, geometry);
    const ReflectionTaps& t = run({ { 1, 1, 0.5 } });
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_GE(t.reflectionDelayRatios(i, 0), 0.0) << "line " << i;
    // Fixed lines 4 (0, 1, 0) and 5 (0, 0, 1): images 50 m and 4 m away.
    EXPECT_EQ(t.reflectionDelayRatios(4, 0), 0.0);
    EXPECT_EQ(t.reflectionDelayRatios(5, 0), 0.0);
    // Moving lines take a longer path than the direct one by themselves.
    EXPECT_GT(t.reflectionDelayRatios(0, 0), 0.0);
}

TEST_F(ReflectionsTest, NoSourcesGiveEmptyTaps)
{
    const ReflectionTaps& t = run({});
    EXPECT_EQ(t.reflectionDelayRatios.size(), 0);
    EXPECT_EQ(t.reflectionTapGains.size(), 0);
}

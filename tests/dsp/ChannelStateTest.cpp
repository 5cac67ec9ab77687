#include "dsp/ChannelState.h"
#include "dsp/DirectionSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using Duvo::ChannelState;

namespace
{
constexpr float rad2deg = 57.29578f;

Duvo::InputChannel constantRecord(int mode, const float& azimuth, const float& elevation, const float& distance)
{
    Duvo::InputChannel record;
    record.mode = mode;
    record.azimuth = &azimuth;
    record.elevation = &elevation;
    record.distance = &distance;
    return record;
}
} // namespace

TEST(ChannelState, GlidesInModeOneReachTheTargetAtTheNextBlockTheLongWayRound)
{
    struct Case
    {
        float from, to;
        float ticks[4];
    };
    const Case cases[] = {
        { 0.0f, 90.0f, { 0.0f, 22.5f, 45.0f, 67.5f } },
        { 170.0f, -170.0f, { 170.0f, 85.0f, 0.0f, -85.0f } },
    };
    for (const auto& c : cases)
    {
        ChannelState state;
        state.prepare(0.0f, 0.0f, 1.5f, 64);
        const float elevation = 0.0f, distance = 1.5f;
        // A fresh channel glides from 0: park it at the start first.
        state.updatePositions(constantRecord(1, c.from, elevation, distance));
        state.updatePositions(constantRecord(1, c.to, elevation, distance));
        ASSERT_EQ(state.getNumTicks(), 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(state.getAzimuthRadians(k) * rad2deg, c.ticks[k], 1e-3) << c.from << " to " << c.to;
        state.updatePositions(constantRecord(1, c.to, elevation, distance));
        EXPECT_NEAR(state.getAzimuthRadians(0) * rad2deg, c.to, 1e-3) << "the next block starts on the target";
    }

    // A new channel starts its glide at azimuth 0.
    ChannelState fresh;
    fresh.prepare(0.0f, 0.0f, 1.5f, 32);
    const float azimuth = 40.0f, elevation = 0.0f, distance = 1.5f;
    fresh.updatePositions(constantRecord(1, azimuth, elevation, distance));
    EXPECT_NEAR(fresh.getAzimuthRadians(0), 0.0f, 1e-6);
    EXPECT_NEAR(fresh.getAzimuthRadians(1) * rad2deg, 20.0f, 1e-3);
}

TEST(ChannelState, ModesZeroAndPerSampleReadTheirValuesAndLeaveTheGlideAlone)
{
    ChannelState state;
    state.prepare(0.0f, 0.0f, 1.5f, 40);
    EXPECT_EQ(state.getNumTicks(), 3) << "16, 16 and 8 samples";

    const float azimuth = 30.0f, elevation = 0.0f, distance = 2.0f;
    state.updatePositions(constantRecord(0, azimuth, elevation, distance));
    Duvo::DirectionSet set;
    state.computeDirections();
    state.findTriangles(set);
    state.computeGains(set);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(state.getTriangle(k), state.getTriangle(0));
        EXPECT_NEAR(state.getAzimuthDegrees(k), 30.0f, 1e-3);
        float norm = 0.0f;
        for (int j = 0; j < 3; ++j)
            norm += state.getGain(k, j) * state.getGain(k, j);
        EXPECT_NEAR(norm, 1.0f, 1e-5);
    }
    EXPECT_EQ(state.getPreviousAzimuth(), 0.0f);

    std::vector<float> azimuths(40), elevations(40, 10.0f), distances(40, 1.0f);
    for (int i = 0; i < 40; ++i)
        azimuths[static_cast<size_t>(i)] = static_cast<float>(i);
    Duvo::InputChannel perSample;
    perSample.mode = 7;
    perSample.azimuth = azimuths.data();
    perSample.elevation = elevations.data();
    perSample.distance = distances.data();
    state.updatePositions(perSample);
    EXPECT_NEAR(state.getAzimuthRadians(1) * rad2deg, 16.0f, 1e-4);
    EXPECT_NEAR(state.getAzimuthRadians(2) * rad2deg, 32.0f, 1e-4);
    EXPECT_EQ(state.getPreviousAzimuth(), 0.0f);

    // Non-finite positions read as straight ahead instead of indexing the grid with NaN.
    const float nan = std::nanf("");
    state.updatePositions(constantRecord(0, nan, nan, nan));
    state.computeDirections();
    state.findTriangles(set);
    state.computeGains(set);
    EXPECT_NEAR(state.getAzimuthDegrees(0), 0.0f, 1e-4);
    EXPECT_TRUE(std::isfinite(state.getGain(0, 0)));
}

TEST(ChannelState, RenderAddsGainedInputToTheTriangleBusesAndBlockLimitIsEnforced)
{
    Duvo::DirectionSet set;
    ChannelState state;
    const int n = 40;
    state.prepare(0.0f, 0.0f, 1.5f, n);
    const float azimuth = -50.0f, elevation = 20.0f, distance = 1.5f;
    state.updatePositions(constantRecord(0, azimuth, elevation, distance));
    state.computeDirections();
    state.findTriangles(set);
    state.computeGains(set);
    std::vector<float> input(n, 0.5f), buses(static_cast<size_t>(32 * n), 0.0f);
    state.render(input.data(), set, buses.data(), n);
    const auto& t = set.getTriangle(state.getTriangle(0));
    for (int j = 0; j < 3; ++j)
        for (int s = 0; s < n; ++s)
            ASSERT_FLOAT_EQ(buses[static_cast<size_t>(t.vertices[j] * n + s)], 0.5f * state.getGain(0, j));

    ChannelState big;
    EXPECT_NO_THROW(big.prepare(0.0f, 0.0f, 1.5f, 4096));
    try
    {
        big.prepare(0.0f, 0.0f, 1.5f, 4097);
        FAIL() << "4097 samples must be refused";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "block size too big (> 4096 samples)");
    }
}

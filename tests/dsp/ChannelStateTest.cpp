/*
 * Drives ChannelState block by block and reads back what each stage leaves behind: updatePositions
 * turns a record into positions per tick of 16 samples, then computeDirections, findTriangles and
 * computeGains build on one another in that order, and render mixes the input into 32 buses.
 * prepare has to come first, since it sets the starting position and the block size. The state
 * carries values from block to block, so several tests depend on the order in which blocks are
 * fed. The last test sets such a long-lived state against fresh ones that see a single tick.
 */
#include "dsp/ChannelState.h"
#include "dsp/DirectionSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

using Duvo::ChannelState;

namespace
{
constexpr float rad2deg = 57.29578f;

// The record stores pointers, not values, so the caller's floats must stay alive while it is in
// use. One float per field is enough for modes 0 and 1; the tests that use modes 2 and 7 supply
// one per sample.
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

// Within a mode 1 block, tick k of K stands at from + (to - from) * k / K. The target itself is
// therefore missing from the block and first appears at tick 0 of the next one.
TEST(ChannelState, GlidesInModeOneReachTheTargetAtTheNextBlockTheLongWayRound)
{
    struct Case
    {
        float from, to;
        float ticks[4];
    };
    // From 170 to -170 the plain difference is -340, so four ticks step by -85: 170, 85, 0, -85.
    // The 20 degree way across 180 is not taken.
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
        // Repeating the target makes a glide of length zero, which exposes where the previous one
        // ended.
        state.updatePositions(constantRecord(1, c.to, elevation, distance));
        EXPECT_NEAR(state.getAzimuthRadians(0) * rad2deg, c.to, 1e-3) << "the next block starts on the target";
    }

    // A new channel starts its glide at azimuth 0.
    ChannelState fresh;
    // 32 samples make two ticks, so the 40 degree glide advances by 20 per tick.
    fresh.prepare(0.0f, 0.0f, 1.5f, 32);
    const float azimuth = 40.0f, elevation = 0.0f, distance = 1.5f;
    fresh.updatePositions(constantRecord(1, azimuth, elevation, distance));
    EXPECT_NEAR(fresh.getAzimuthRadians(0), 0.0f, 1e-6);
    EXPECT_NEAR(fresh.getAzimuthRadians(1) * rad2deg, 20.0f, 1e-3);
}

TEST(ChannelState, ModesZeroAndPerSampleReadTheirValuesAndLeaveTheGlideAlone)
{
    ChannelState state;
    // The tick count rounds up: 40 samples are two full ticks and a short one, and the short one
    // still gets its own position and gains.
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
        // The three gains are normalised to unit power: their squares, not the gains themselves,
        // add up to 1.
        float norm = 0.0f;
        for (int j = 0; j < 3; ++j)
            norm += state.getGain(k, j) * state.getGain(k, j);
        EXPECT_NEAR(norm, 1.0f, 1e-5);
    }
    // Still the 0 given to prepare, although the block was just placed at 30. A mode that wrote
    // its azimuth here would move the start of a later mode 1 glide.
    EXPECT_EQ(state.getPreviousAzimuth(), 0.0f);

    // The azimuth ramp equals the sample index, so the value a tick reports tells which sample it
    // read: tick 1 gives 16 and tick 2 gives 32, the first sample of each.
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
    // The buses lie one after another, n floats each, so sample s of bus v is at v * n + s. They
    // start at zero because render adds to what is there.
    std::vector<float> input(n, 0.5f), buses(static_cast<size_t>(32 * n), 0.0f);
    state.render(input.data(), set, buses.data(), n);
    // Tick 0 can stand for the whole block here, as a mode 0 position is the same in each tick.
    const auto& t = set.getTriangle(state.getTriangle(0));
    for (int j = 0; j < 3; ++j)
        for (int s = 0; s < n; ++s)
            ASSERT_FLOAT_EQ(buses[static_cast<size_t>(t.vertices[j] * n + s)], 0.5f * state.getGain(0, j));

    ChannelState big;
    // 4096 is the largest block accepted, so the two calls sit on either side of the limit.
    EXPECT_NO_THROW(big.prepare(0.0f, 0.0f, 1.5f, 4096));
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared too.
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

// A source at rest reuses the direction, triangle and gains of the tick (or
// block) before. Each tick must still be what a state that saw only that one
// tick works out, bit for bit, including the signs of zero angles.
TEST(ChannelState, TicksMatchEachTickWorkedOutAloneWhetherTheSourceRestsOrMoves)
{
    Duvo::DirectionSet set;
    constexpr int n = 256, ticks = n / ChannelState::samplesPerTick;
    using Block = std::vector<std::pair<float, float>>; // azimuth, elevation per tick
    // One state runs through these blocks in order, so the first tick of a block is compared with
    // the last tick of the block before. Reordering them changes which reuse is exercised.
    std::vector<Block> blocks;
    blocks.push_back(Block(ticks, { 30.0f, 0.0f }));
    blocks.push_back(Block(ticks, { 30.0f, 0.0f })); // the same again, from the block before
    // Ticks 0 to 7 rest at the old position and 8 to 15 at a new one, so reuse has to stop in the
    // middle of a block and then start again.
    Block jump(ticks, { 30.0f, 0.0f });
    for (int k = ticks / 2; k < ticks; ++k)
        jump[static_cast<size_t>(k)] = { 110.0f, 20.0f };
    blocks.push_back(jump);
    // 0.0f == -0.0f is true, so a rest check by plain comparison would reuse a result with the
    // wrong sign. Ticks 0 to 3 already give the four sign pairs: (+,-), (+,+), (-,+), (-,-).
    Block zeros;
    for (int k = 0; k < ticks; ++k)
        zeros.push_back({ k % 4 < 2 ? 0.0f : -0.0f, k % 3 == 0 ? -0.0f : 0.0f });
    blocks.push_back(zeros);
    // 180 and -180 name the same direction but are different values, and at the poles the azimuth
    // has no influence on the point. Elevation flips from 90 to -90 at tick 8.
    Block ends;
    for (int k = 0; k < ticks; ++k)
        ends.push_back({ k % 2 == 0 ? 180.0f : -180.0f, k < 8 ? 90.0f : -90.0f });
    blocks.push_back(ends);
    // No two ticks agree: azimuth climbs from -170 to 145 and elevation falls from 40 to -35.
    Block moving;
    for (int k = 0; k < ticks; ++k)
        moving.push_back({ -170.0f + 21.0f * static_cast<float>(k), 40.0f - 5.0f * static_cast<float>(k) });
    blocks.push_back(moving);
    blocks.push_back(Block(ticks, { 30.0f, 0.0f }));

    std::vector<float> input(n);
    for (int s = 0; s < n; ++s)
        input[static_cast<size_t>(s)] = std::sin(0.1f * static_cast<float>(s)) + 0.25f;
    // Comparing floats with EXPECT_EQ would accept 0.0f for -0.0f; comparing their bit patterns
    // does not.
    auto bits = [](float v) {
        unsigned u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };

    ChannelState state;
    state.prepare(0.0f, 0.0f, 1.5f, n);
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        std::vector<float> azimuths(n), elevations(n), distances(n, 1.5f);
        // All 16 samples of a tick share one position, so the value is the same whichever of them
        // the tick reads.
        for (int s = 0; s < n; ++s)
        {
            const auto& tick = blocks[b][static_cast<size_t>(s / ChannelState::samplesPerTick)];
            azimuths[static_cast<size_t>(s)] = tick.first;
            elevations[static_cast<size_t>(s)] = tick.second;
        }
        Duvo::InputChannel record;
        record.mode = 2;
        record.azimuth = azimuths.data();
        record.elevation = elevations.data();
        record.distance = distances.data();
        state.updatePositions(record);
        state.computeDirections();
        state.findTriangles(set);
        state.computeGains(set);
        std::vector<float> buses(static_cast<size_t>(32 * n), 0.0f), expectedBuses(buses);
        state.render(input.data(), set, buses.data(), n);

        for (int k = 0; k < ticks; ++k)
        {
            // A new state for each tick has nothing to reuse, which makes it the reference.
            ChannelState alone;
            alone.prepare(0.0f, 0.0f, 1.5f, ChannelState::samplesPerTick);
            const auto& tick = blocks[b][static_cast<size_t>(k)];
            alone.updatePositions(constantRecord(0, tick.first, tick.second, distances[0]));
            alone.computeDirections();
            alone.findTriangles(set);
            alone.computeGains(set);
            const auto at = static_cast<size_t>(k * ChannelState::samplesPerTick);
            // The last argument is the distance between buses, not the sample count: this state
            // was prepared for 16 samples but writes into buses n apart. Shifting the base by `at`
            // puts bus v at v * n + at, the place where the long block wrote that tick.
            alone.render(input.data() + at, set, expectedBuses.data() + at, n);
            SCOPED_TRACE(testing::Message() << "block " << b << " tick " << k);
            EXPECT_EQ(bits(state.getAzimuthDegrees(k)), bits(alone.getAzimuthDegrees(0)));
            EXPECT_EQ(bits(state.getElevationDegrees(k)), bits(alone.getElevationDegrees(0)));
            EXPECT_EQ(state.getTriangle(k), alone.getTriangle(0));
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(bits(state.getGain(k, j)), bits(alone.getGain(0, j)));
        }
        // Compares the full 32 buses, so a stray write to a bus outside the triangle shows as
        // well.
        EXPECT_EQ(0, std::memcmp(buses.data(), expectedBuses.data(), sizeof(float) * buses.size())) << "block " << b;
    }
}

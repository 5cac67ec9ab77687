/*
 * Checks what RoomModel::buildDirectPaths makes of a source's position, dry/wet value and spread:
 * a gain, a delay, a direction and an effective spread. The fixture holds one input set and one
 * result; run() writes a single source into the inputs, rebuilds, and returns a reference to that
 * shared result. Tests set room-wide inputs such as the near-field radius before they call run(),
 * which leaves those values alone. The last test goes round run() and fills the inputs from a
 * model's parameters by assembly and validation.
 */
#include "reverb/model/RoomModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
struct Source
{
    double x, y, z; // fractions of a 10 m cube, listener at its centre
    double dryWet;
    double spread;
};

// One source in a 10 m cube with the listener in the middle, validated like a build.
class DirectPathsTest : public ::testing::Test
{
protected:
    DirectPathsTest() : inputs(std::make_unique<RoomModelInputs>())
    {
        for (double& size : inputs->roomSize)
            size = 10.0;
        for (double& position : inputs->listenerPosition)
            position = 0.5;
        inputs->directDelay = 1.0;
        inputs->fallOffDry = -6.0;
        // In metres, and smaller than the 0.5 m of the closest off-centre case in the first test,
        // so there the spread widens for the source at the listener alone.
        inputs->nearFieldRadius = 0.2;
        inputs->nearFieldCurve = 1.2;
    }

    // The returned reference is to the fixture's own member, so the next call overwrites what it
    // shows.
    const DirectPaths& run(const Source& source)
    {
        inputs->numberOfSources = 1;
        // One row of x, y and z. With a single row the three values are contiguous whether storage
        // runs by rows or by columns.
        inputs->sourcePositions.counts[0] = 1;
        inputs->sourcePositions.counts[1] = 3;
        inputs->sourcePositions.values[0] = source.x;
        inputs->sourcePositions.values[1] = source.y;
        inputs->sourcePositions.values[2] = source.z;
        inputs->sourceDryWet.counts[0] = 1;
        inputs->sourceDryWet.values[0] = source.dryWet;
        inputs->sourceSpreads.counts[0] = 1;
        inputs->sourceSpreads.values[0] = source.spread;
        // Unit gain, so dryGains shows just the effect of distance and dry/wet.
        inputs->sourceGains.setSize1D(1);
        inputs->sourceGains.fill(1.0);
        RoomModel::buildDirectPaths(*inputs, paths);
        return paths;
    }

    std::unique_ptr<RoomModelInputs> inputs;
    DirectPaths paths;
};
} // namespace

TEST_F(DirectPathsTest, DistanceGivesGainAndDelayAndOffsetGivesDirection)
{
    // The first case lies (0.9 - 0.5) * 10 = 4 m away, two doublings beyond 1 m. The expected gain
    // is exactly 0.25, so -6 dB per doubling counts as a true halving, not as 10^(-12/20) =
    // 0.2512. Azimuth is 0 along +y and grows towards -x; with no horizontal offset it is -90, as
    // atan2(0, 0) less 90 degrees gives.
    const struct
    {
        Source source;
        double gain, delayMs, azimuth, elevation, spread;
    } cases[] = {
        // 4 m along +y: -6 dB per doubling beyond 1 m, 4 m / 343 m/s.
        { { 0.5, 0.9, 0.5, 0.5, 30 }, 0.25, 11.661807580174926, 0, 0, 30 },
        { { 0.9, 0.5, 0.5, 0.5, 0 }, 0.25, 11.661807580174926, -90, 0, 0 },
        { { 0.1, 0.5, 0.5, 0.5, 0 }, 0.25, 11.661807580174926, 90, 0, 0 },
        { { 0.5, 0.1, 0.5, 0.5, 0 }, 0.25, 11.661807580174926, -180, 0, 0 },
        { { 0.5, 0.5, 0.7, 0.5, 0 }, 0.5, 5.830903790087463, -90, 90, 0 },
        // Within 1 m there is no fall-off.
        { { 0.5, 0.55, 0.5, 0.5, 0 }, 1.0, 0.5 * 1000 / 343, 0, 0, 0 },
        // At the listener: no delay, no fall-off, full spread.
        { { 0.5, 0.5, 0.5, 0.5, 10 }, 1.0, 0, -90, 0, 180 },
        // Fully wet: -100 dB is below the silence threshold.
        { { 0.5, 0.9, 0.5, 1.0, 0 }, 0.0, 11.661807580174926, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const DirectPaths& p = run(c.source);
        // The shapes are asserted first because the checks below index into these arrays.
        ASSERT_EQ(p.dryGains.size(), 1);
        ASSERT_EQ(p.directions.rows(), 1);
        ASSERT_EQ(p.directions.cols(), 2);
        const std::string where = "source at " + std::to_string(c.source.x) + ", " + std::to_string(c.source.y)
                                  + ", " + std::to_string(c.source.z);
        EXPECT_NEAR(p.dryGains[0], c.gain, 1e-12) << where;
        EXPECT_NEAR(p.directDelaysMs[0], c.delayMs, 1e-9) << where;
        EXPECT_NEAR(p.directions(0, 0), c.azimuth, 1e-9) << where;
        EXPECT_NEAR(p.directions(0, 1), c.elevation, 1e-9) << where;
        EXPECT_NEAR(p.effectiveSpreads[0], c.spread, 1e-9) << where;
    }
    EXPECT_NEAR(run({ 0.5, 0.9, 0.5, 0.5, 0 }).directDelaysMs[0], 11.662, 0.0005);
}

TEST_F(DirectPathsTest, NearFieldWidensSourcesInsideTheRadius)
{
    // curve 0: exponent 1, so the spread moves linearly with nearness.
    inputs->nearFieldRadius = 10.0;
    inputs->nearFieldCurve = 0.0;
    // Nearness is 1 - 4 / 10 = 0.6, and it scales the 150 degrees left between the source's own 30
    // and full 180, which gives 120.
    EXPECT_NEAR(run({ 0.5, 0.9, 0.5, 0.5, 30 }).effectiveSpreads[0], 30 + 150 * 0.6, 1e-9);

    // curve 3: exponent 8, widening only very close.
    inputs->nearFieldCurve = 3.0;
    // The exponent is 2 to the power of the curve, here 2^3 = 8, so the same nearness of 0.6 now
    // adds about 3 degrees.
    EXPECT_NEAR(run({ 0.5, 0.9, 0.5, 0.5, 0 }).effectiveSpreads[0], 180 * std::pow(0.6, 8), 1e-9);

    // Radius 0: only a source exactly at the listener widens.
    inputs->nearFieldRadius = 0.0;
    EXPECT_NEAR(run({ 0.5, 0.5000001, 0.5, 0.5, 20 }).effectiveSpreads[0], 20, 1e-9);
    // Distance and radius are both zero here, so a plain division would yield NaN; the exact
    // comparison demands full spread.
    EXPECT_EQ(run({ 0.5, 0.5, 0.5, 0.5, 20 }).effectiveSpreads[0], 180.0);
}

TEST_F(DirectPathsTest, DirectDelayOffGivesZeroDelays)
{
    inputs->directDelay = 0.0;
    EXPECT_EQ(run({ 0.5, 0.9, 0.5, 0.5, 0 }).directDelaysMs[0], 0.0);
    // The corner is about 8.66 m away and would otherwise be delayed by some 25 ms.
    EXPECT_EQ(run({ 0.0, 0.0, 0.0, 0.5, 0 }).directDelaysMs[0], 0.0);
}

TEST_F(DirectPathsTest, EveryAssembledSourceGetsAPath)
{
    auto model = std::make_unique<RoomModel>();
    // Must be set before assembleInputs, which reads the parameters to fill the inputs.
    model->parameters[ReverbParameterIndex::numberOfSources] = 4;
    RoomModel::assembleInputs(model->parameters, *inputs);
    RoomModel::validateInputs(*inputs);
    RoomModel::buildDirectPaths(*inputs, paths);
    EXPECT_EQ(paths.dryGains.size(), 4);
    EXPECT_EQ(paths.effectiveSpreads.size(), 4);
    EXPECT_EQ(paths.directions.rows(), 4);
    EXPECT_EQ(paths.directDelaysMs.size(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(std::isfinite(paths.dryGains[i]));
        // A positive delay also means that none of the four assembled positions coincides with the
        // listener.
        EXPECT_GT(paths.directDelaysMs[i], 0.0);
    }
}

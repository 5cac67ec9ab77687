/*
 * Checks the fixed set of directions and the triangles between them, partly by reading the tables
 * and partly through ChannelState, which looks up a triangle for a position and turns it into
 * three gains. The geometry tests share one constant set. The loading test builds its own, because
 * loading filters overwrites the ear slots. ChannelState needs computeDirections, findTriangles
 * and computeGains in that order before a triangle or gain is read.
 */
#include "dsp/ChannelState.h"
#include "dsp/DirectionSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using Duvo::DirectionSet;

namespace
{
// Built on the first call and then shared by the tests that only read it. It is const, so one test
// cannot disturb another through it.
const DirectionSet& directionSet()
{
    static const DirectionSet set;
    return set;
}

// Multiplies the point as a row vector with the matrix, so column k holds the weights of vertex k.
// The matrix acts as the inverse of the three corner points: putting in corner j must give 1 for j
// and 0 for the other two.
void gainsOf(const DirectionSet::Triangle& t, const float p[3], float g[3])
{
    for (int k = 0; k < 3; ++k)
        g[k] = t.matrix[0][k] * p[0] + t.matrix[1][k] * p[1] + t.matrix[2][k] * p[2];
}
} // namespace

TEST(DirectionSet, EveryDirectionHasGainOneOnItselfInItsTrianglesAndInItsLookup)
{
    const auto& set = directionSet();
    for (int d = 0; d < DirectionSet::numDirections; ++d)
    {
        const auto& direction = set.getDirection(d);
        int containing = 0;
        for (int t = 0; t < DirectionSet::numTriangles; ++t)
        {
            const auto& triangle = set.getTriangle(t);
            for (int j = 0; j < 3; ++j)
            {
                if (triangle.vertices[j] != d)
                    continue;
                ++containing;
                float g[3];
                gainsOf(triangle, direction.point, g);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(g[k], k == j ? 1.0f : 0.0f, 1e-5) << "direction " << d << " triangle " << t;
            }
        }
        // On a closed surface at least three triangles meet at each corner; fewer would mean a
        // hole.
        EXPECT_GE(containing, 3) << d;

        Duvo::ChannelState state;
        // prepare already sets the position, so the lookup can run without updatePositions. 16
        // samples make exactly one tick.
        state.prepare(direction.azimuth, direction.elevation, 1.5f, 16);
        state.computeDirections();
        state.findTriangles(set);
        state.computeGains(set);
        // A corner belongs to several triangles and the lookup may return any of them. The
        // expected gains therefore go by vertex number, not by a particular triangle or corner
        // position.
        const auto& found = set.getTriangle(state.getTriangle(0));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(state.getGain(0, k), found.vertices[k] == d ? 1.0f : 0.0f, 1e-4)
                << "direction " << d << " looked up in triangle " << state.getTriangle(0);
    }
}

TEST(DirectionSet, RandomDirectionsFallInsideTheirTriangleWithUnitGains)
{
    const auto& set = directionSet();
    // The fixed seed makes a failing direction come back on the next run.
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    constexpr int count = 10000;
    Duvo::ChannelState state;
    // One tick per direction: blocks of 16 x 250 samples, run 40 times.
    const int perBlock = 250;
    // 250 ticks of 16 samples are 4000, just under the 4096 that prepare accepts. That is why the
    // 10000 directions are split into 40 blocks.
    state.prepare(0.0f, 0.0f, 1.5f, perBlock * Duvo::ChannelState::samplesPerTick);
    std::vector<float> azimuths(static_cast<size_t>(perBlock * 16)), elevations(azimuths.size()), distances(azimuths.size(), 1.5f);
    for (int block = 0; block < count / perBlock; ++block)
    {
        // Fills just the first sample of each tick, the one that per-sample modes read. The
        // entries between stay 0 and have no effect.
        for (int k = 0; k < perBlock; ++k)
        {
            // Uniform on the sphere: uniform z, uniform azimuth.
            const float z = uniform(generator);
            azimuths[static_cast<size_t>(16 * k)] = 180.0f * uniform(generator);
            elevations[static_cast<size_t>(16 * k)] = std::asin(z) * 57.29578f;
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
        for (int k = 0; k < perBlock; ++k)
        {
            float norm = 0.0f;
            for (int j = 0; j < 3; ++j)
            {
                // A direction on an edge shared by two triangles may come out slightly negative by
                // rounding. A clearly negative gain would mean that the wrong triangle was found.
                EXPECT_GE(state.getGain(k, j), -1e-3f) << "azimuth " << azimuths[static_cast<size_t>(16 * k)]
                                                        << " elevation " << elevations[static_cast<size_t>(16 * k)];
                norm += state.getGain(k, j) * state.getGain(k, j);
            }
            ASSERT_NEAR(norm, 1.0f, 1e-5);
        }
    }
}

// Sectors count down from azimuth 180 in steps of 36 degrees: 144 gives (180 - 144) / 36 = 1, 0
// gives 5, and -150 gives 330 / 36 = 9.17, so 9. At -180 the result would be 10, which wraps to 0,
// the same sector as 180. NaN also gives 0, which keeps the index inside the grid.
TEST(DirectionSet, GridSectorsBandsAndPoles)
{
    EXPECT_EQ(DirectionSet::sectorOf(180.0f), 0);
    EXPECT_EQ(DirectionSet::sectorOf(-180.0f), 0);
    EXPECT_EQ(DirectionSet::sectorOf(144.0f), 1);
    EXPECT_EQ(DirectionSet::sectorOf(-150.0f), 9);
    EXPECT_EQ(DirectionSet::sectorOf(0.0f), 5);
    EXPECT_EQ(DirectionSet::sectorOf(std::nanf("")), 0);
    // Bands count upwards from 0 at the bottom to 6 at the top. -53 and -60 fall on either side of
    // the edge between bands 1 and 0.
    EXPECT_EQ(DirectionSet::bandOf(90.0f), 6);
    EXPECT_EQ(DirectionSet::bandOf(53.0f), 6);
    EXPECT_EQ(DirectionSet::bandOf(-53.0f), 1);
    EXPECT_EQ(DirectionSet::bandOf(-60.0f), 0);

    const auto& set = directionSet();
    for (int s = 0; s < DirectionSet::numSectors; ++s)
    {
        // Cells keep triangle numbers as floats, hence the float limits. Numbers 0 to 4 form the
        // top cap and those from 55 on the bottom cap.
        const auto& top = set.getCell(s, 6);
        EXPECT_LT(top.upperTriangle, 5.0f) << "sector " << s << ": the upper triangle is a top-cap one";
        EXPECT_GE(top.lowerTriangle, 5.0f);
        const auto& bottom = set.getCell(s, 0);
        EXPECT_GE(bottom.lowerTriangle, 55.0f) << "sector " << s << ": the lower triangle is a bottom-cap one";
    }
    // The pole lands in band 6 and gets the pole direction alone, whatever the azimuth.
    for (float azimuth : { -170.0f, -30.0f, 0.0f, 60.0f, 180.0f })
    {
        Duvo::ChannelState state;
        state.prepare(azimuth, 90.0f, 1.5f, 16);
        state.computeDirections();
        state.findTriangles(set);
        state.computeGains(set);
        const auto& t = set.getTriangle(state.getTriangle(0));
        // Vertex 0 is the pole. At elevation 90 each azimuth means the same point, so the other
        // two corners must get no gain whichever sector was looked up.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(state.getGain(0, k), t.vertices[k] == 0 ? 1.0f : 0.0f, 1e-3) << azimuth;
    }
}

TEST(DirectionSet, LoadingAppliesGainsRateScaleAndMirrorsEars)
{
    DirectionSet set;
    const int rate48 = Duvo::headResponseRateIndex(48000);
    const int length48 = Duvo::headResponseLengths[rate48];
    // Direction 2 (azimuth 108) from its mirror, direction 5 (azimuth -108).
    ASSERT_EQ(set.findMirror(2), 5);
    // Fills direction 2 from the tables of direction 5. Slots 2 * d and 2 * d + 1 hold the left
    // and right ear of direction d, and a mirrored source swaps the ears: slot 4 takes the right
    // table and slot 5 the left.
    set.loadDirectionFilters(2, 5, 48000);
    // The decibel value belongs to the source direction 5, not to the target: 10^(-10.4 / 20) is
    // about 0.302.
    const float gain5 = std::pow(10.0f, -10.4f / 20.0f);
    const float* leftOf5 = Duvo::headResponseTable(5, 0, rate48);
    const float* rightOf5 = Duvo::headResponseTable(5, 1, rate48);
    double energy = 0.0;
    for (int i = 0; i < length48; ++i)
    {
        ASSERT_NEAR(set.getEarSlot(4)[i], rightOf5[i] * gain5, 1e-7) << i;
        ASSERT_NEAR(set.getEarSlot(5)[i], leftOf5[i] * gain5, 1e-7) << i;
        energy += double(leftOf5[i]) * leftOf5[i];
    }
    // Without this, tables full of zeros would pass the comparisons above.
    EXPECT_GT(energy, 0.01) << "the embedded tables decode to real responses";
    // The response is shorter than the slot, and the rest must be zero so that nothing trails
    // after it.
    for (int i = length48; i < DirectionSet::slotSize; ++i)
        ASSERT_EQ(set.getEarSlot(4)[i], 0.0f);

    // At 96 kHz every table is halved on top of its dB gain.
    const int rate96 = Duvo::headResponseRateIndex(96000);
    // Source and target are the same here, so the ears keep their places: slot 6 is left and slot
    // 7 right.
    set.loadDirectionFilters(3, 3, 96000);
    const float gain3 = std::pow(10.0f, -4.5f / 20.0f) * 0.5f;
    for (int i = 0; i < Duvo::headResponseLengths[rate96]; i += 7)
    {
        ASSERT_NEAR(set.getEarSlot(6)[i], Duvo::headResponseTable(3, 0, rate96)[i] * gain3, 1e-7);
        ASSERT_NEAR(set.getEarSlot(7)[i], Duvo::headResponseTable(3, 1, rate96)[i] * gain3, 1e-7);
    }

    // No tables for the rate: the slots are silent.
    set.loadDirectionFilters(3, 3, 32000);
    // The slot still held the 96 kHz response before this load, so silence has to be written, not
    // merely left in place.
    for (int i = 0; i < DirectionSet::slotSize; ++i)
        ASSERT_EQ(set.getEarSlot(6)[i], 0.0f);
    EXPECT_EQ(set.findMirror(1), -1) << "azimuth 180 has no mirror";
}

/*
 * Checks how each delay line of the reverb gets a direction and a length from the room's size. A
 * build helper runs the geometry step and then fetches the lattice vectors for the same line count
 * and grid, so tests can set line i beside lattice row i. Some tests compare exact rows, others
 * only the set of directions, since which line gets which direction is a separate matter. The rest
 * cover delay lengths with room modes on and off, the permitted ranges and NaN input.
 */
#include "GeometryWorkspace.h"
#include "TestArrays.h"
#include "reverb/model/SortingHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using Direction = std::pair<double, double>; // azimuth, elevation

// Keeps azimuth and elevation only. The third column is left out here, and the range test checks
// that it is zero.
std::vector<Direction> directionsOf(const RoomArray<double>& D)
{
    std::vector<Direction> rows;
    for (std::int32_t r = 0; r < D.rows(); ++r)
        rows.emplace_back(D(r, 0), D(r, 1));
    return rows;
}

// The same directions in any order, to within rounding of the grid formulas.
::testing::AssertionResult sameDirectionSet(std::vector<Direction> actual, std::vector<Direction> expected)
{
    // Both lists are taken by value because they are rounded and sorted in place.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " directions, expected " << expected.size();
    // Rounding to 1e-6 comes before sorting. Otherwise two azimuths that differ only in their last
    // bits could sort in the wrong order, and the lists would be compared out of step.
    const auto rounded = [](std::vector<Direction>& v) {
        for (auto& d : v)
            d = { std::round(d.first * 1e6) / 1e6, std::round(d.second * 1e6) / 1e6 };
        std::sort(v.begin(), v.end());
    };
    rounded(actual);
    rounded(expected);
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "(" << actual[i].first << ", " << actual[i].second
                                                 << ") where (" << expected[i].first << ", " << expected[i].second
                                                 << ") was expected";
    return ::testing::AssertionSuccess();
}

struct Build
{
    DelayLineGeometry geometry;
    RoomArray<double> lattice;
};

// room must hold three extents in metres, as only its data pointer is passed on. Both calls share
// one workspace and the same lines and grid, so row i of lattice belongs to line i of geometry.
Build build(std::vector<double> room, double lines, double roomModes, double grid)
{
    auto space = makeGeometryWorkspace();
    Build b;
    RoomModel::buildLineDirections(*space, room.data(), lines, roomModes, grid, b.geometry);
    RoomModel::latticeDirections(*space, lines, grid, b.lattice);
    return b;
}
} // namespace

TEST(LineDirections, ReferenceRoomPointsEveryLineAlongItsLatticeVector)
{
    const Build b = build({ 12, 7.42, 4.58 }, 8, 1, 0);
    EXPECT_TRUE(sameElements(b.lattice, { 0, 0, -1, 1, 0, 0, -1, 1, // x
                                          0, -1, 0, 0, 1, 0, -1, -1, // y
                                          -1, 0, 0, 0, 0, 1, 0, 0 })); // z
    const RoomArray<double>& D = b.geometry.lineDirections;
    ASSERT_EQ(D.rows(), 8);
    ASSERT_EQ(D.cols(), 3);
    EXPECT_TRUE(sameElements(D, { -10, -180, 90, -90, 0, 10, 90, -90, // azimuth
                                  -89, 0, 0, 0, 0, 90, 45, 45, // elevation
                                  0, 0, 0, 0, 0, 0, 0, 0 }, 1e-9));
    // Line 5 points up along the shortest extent and gets the longest mode, 24 m / 343 m/s.
    EXPECT_TRUE(sameElements(b.geometry.fdnDelaysMs,
                             { 43.265, 36.799, 24.950, 22.725, 34.985, 69.971, 27.204, 26.706 }, 0.001));
}

TEST(LineDirections, TabulatedAndComputedGridsSupplyTheDirections)
{
    // The expected lists may stand in any order. In the last case the two poles leave 9 - 2 = 7
    // directions for the horizontal ring, so its step is 360 / 7 degrees.
    const struct
    {
        double lines, grid;
        std::vector<Direction> directions;
    } cases[] = {
        { 8, 1, { { -45, 35 }, { 45, 35 }, { -135, 35 }, { 135, 35 }, { -45, -35 }, { 45, -35 }, { -135, -35 }, { 135, -35 } } },
        // 180 in a table comes out as -180.
        { 8, 2, { { 0, 90 }, { 108, 11 }, { -108, 11 }, { -180, 11 }, { 0, -11 }, { 72, -11 }, { -72, -11 }, { 0, -90 } } },
        { 8, 0, { { -180, 0 }, { -90, 0 }, { 0, 0 }, { 90, 0 }, { -90, 45 }, { 90, 45 }, { 10, 90 }, { -10, -89 } } },
        // t = 7/3: rings of 2 at +-45, a horizontal ring of 3, the poles.
        { 9, 1, { { -180, 0 }, { -60, 0 }, { 60, 0 }, { -90, 45 }, { 90, 45 }, { -90, -45 }, { 90, -45 }, { 10, 90 }, { -10, -89 } } },
        // Not tabulated for grid 2: only the horizontal ring and the poles.
        { 9, 2, { { -180, 0 }, { -180 + 360.0 / 7, 0 }, { -180 + 720.0 / 7, 0 }, { -180 + 1080.0 / 7, 0 }, { -180 + 1440.0 / 7, 0 },
                  { -180 + 1800.0 / 7, 0 }, { -180 + 2160.0 / 7, 0 }, { 10, 90 }, { -10, -89 } } },
    };
    for (const auto& c : cases)
    {
        const Build b = build({ 12, 7.42, 4.58 }, c.lines, 1, c.grid);
        EXPECT_TRUE(sameDirectionSet(directionsOf(b.geometry.lineDirections), c.directions))
            << "grid " << c.grid << ", " << c.lines << " lines";
    }
}

TEST(LineDirections, EqualCandidatesGoToTheLowerGridRow)
{
    // Line 0 (lattice (0, 0, -1)) is equally close to the four lower cube corners.
    const Build b = build({ 12, 7.42, 4.58 }, 8, 1, 1);
    // The corners at azimuths -45, 45, -135 and 135 with elevation -35 are all equally far from
    // straight down. The one at -45 comes first in the grid and wins the tie.
    EXPECT_DOUBLE_EQ(b.geometry.lineDirections(0, 0), -45.0);
    EXPECT_DOUBLE_EQ(b.geometry.lineDirections(0, 1), -35.0);
}

TEST(LineDirections, SixtyFourLinesOnTheThirtyTwoPointGridUseEveryDirectionTwice)
{
    const Build b = build({ 12, 7.42, 4.58 }, 64, 1, 2);
    auto directions = directionsOf(b.geometry.lineDirections);
    ASSERT_EQ(directions.size(), 64u);
    // Sorting brings equal directions together, so each even index must match its right-hand
    // neighbour.
    std::sort(directions.begin(), directions.end());
    for (std::size_t i = 0; i < 64; i += 2)
        EXPECT_EQ(directions[i], directions[i + 1]) << i;
    // The pair check alone would also pass if a direction were used four times, so the distinct
    // ones are counted too. std::unique reorders the vector, which is why this comes last.
    EXPECT_EQ(std::unique(directions.begin(), directions.end()) - directions.begin(), 32);
}

TEST(LineDirections, RoomModesOffSpreadLengthsAroundTheirGeometricMean)
{
    // In this large room the lengths grow by a constant factor of about 1.219, for example 219.187
    // to 267.191. The step after 484.003 would be about 590, so the three longest are held at the
    // 500 ms limit.
    const Build b = build({ 50, 50, 50 }, 8, 0, 0);
    std::vector<double> lengths(b.geometry.fdnDelaysMs.begin(), b.geometry.fdnDelaysMs.end());
    std::sort(lengths.begin(), lengths.end());
    EXPECT_TRUE(sameElements(makeVector(lengths), { 219.187, 267.191, 325.710, 397.045, 484.003, 500, 500, 500 }, 0.001));

    // Modes off: the shortest length goes to the line that sees the least of the room.
    const Build r = build({ 12, 7.42, 4.58 }, 8, 0, 0);
    const RoomArray<double>& delays = r.geometry.fdnDelaysMs;
    EXPECT_EQ(minWithIndex(delays).index, 6); // line 5 points straight up
}

TEST(LineDirections, EveryGridKeepsAnglesAndLengthsInRange)
{
    for (double grid : { 0.0, 1.0, 2.0 })
        for (double lines : { 8.0, 9.0, 16.0, 27.0, 32.0, 33.0, 64.0 })
            for (double roomModes : { 0.0, 1.0 })
                for (const auto& room : { std::vector<double> { 1, 1, 1 }, std::vector<double> { 50, 1, 1 },
                                          std::vector<double> { 50, 50, 50 } })
                {
                    const Build b = build(room, lines, roomModes, grid);
                    const RoomArray<double>& D = b.geometry.lineDirections;
                    // Stops the test on a wrong row count, because the loop below reads the delays
                    // with the same index.
                    ASSERT_EQ(D.rows(), std::int32_t(lines));
                    ASSERT_EQ(b.geometry.fdnDelaysMs.size(), std::int32_t(lines));
                    for (std::int32_t i = 0; i < D.rows(); ++i)
                    {
                        EXPECT_GE(D(i, 0), -180.0);
                        // The azimuth range is half open: 180 is written as -180, so one direction
                        // never appears under two values.
                        EXPECT_LT(D(i, 0), 180.0);
                        EXPECT_GE(D(i, 1), -90.0);
                        EXPECT_LE(D(i, 1), 90.0);
                        EXPECT_EQ(D(i, 2), 0.0);
                        // Lengths stay between 1 and 500 ms even for the 1 m cube and the 50 m
                        // cube, the extremes tried here.
                        EXPECT_GE(b.geometry.fdnDelaysMs[i], 1.0);
                        EXPECT_LE(b.geometry.fdnDelaysMs[i], 500.0);
                    }
                }
}

TEST(LineDirections, SmallestRoomKeepsItsShortestModeAboveTheClamp)
{
    const Build b = build({ 1, 1, 1 }, 64, 1, 0);
    // The axial mode of a 1 m cube lasts 2 / 343 s = 5.831 ms. The expected value is that divided
    // by sqrt(18), about 1.374 ms, and so lies above the 1 ms floor without being clamped.
    EXPECT_NEAR(minIgnoringNaN(b.geometry.fdnDelaysMs), 1.374, 0.0005);
}

TEST(LineDirections, NaNLineCountGivesNoLines)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last grid is NaN as well, so both inputs are unusable together and the result must still
    // be empty.
    for (double grid : { 0.0, 1.0, nan })
    {
        const Build b = build({ 12, 7.42, 4.58 }, nan, 1, grid);
        EXPECT_EQ(b.geometry.lineDirections.size(), 0);
        EXPECT_EQ(b.geometry.fdnDelaysMs.size(), 0);
    }
    // A NaN grid falls to the computed grid without rings.
    const Build b = build({ 12, 7.42, 4.58 }, 8, 1, nan);
    // Eight lines less the two poles leave six horizontal directions, 60 degrees apart.
    EXPECT_TRUE(sameDirectionSet(directionsOf(b.geometry.lineDirections),
                                 { { -180, 0 }, { -120, 0 }, { -60, 0 }, { 0, 0 }, { 60, 0 }, { 120, 0 }, { 10, 90 }, { -10, -89 } }));
}

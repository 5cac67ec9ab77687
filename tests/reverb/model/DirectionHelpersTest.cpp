/*
 * Checks the small array helpers behind direction handling one at a time: ranges and grids, angle
 * wrapping, unit vectors and the dry/wet level curve. Each writes its result into an array passed
 * by the caller, and the tests pin down the shape of that array as well as its values, including
 * what comes out for NaN, negative or empty ranges.
 */
#include "reverb/model/DirectionHelpers.h"

#include "TestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(DirectionHelpers, AzimuthLinspaceSpansTheCircleAndEndsAt180)
{
    // A fractional count is rounded down, so 4.7 gives four points 120 degrees apart. A count of
    // one keeps the end point 180, not the start.
    const struct { double x; std::vector<double> expected; } cases[] = {
        { 5, { -180, -90, 0, 90, 180 } }, { 4.7, { -180, -60, 60, 180 } }, { 1, { 180 } },
        { 2, { -180, 180 } },             { 0, {} },                        { -1, {} },
        { NaN, {} },
    };
    for (const auto& c : cases)
    {
        RoomArray<double> row;
        azimuthLinspace(c.x, row);
        EXPECT_EQ(row.rows(), 1);
        EXPECT_TRUE(sameElements(row, c.expected, 1e-12)) << c.x;
    }

    RoomArray<double> odd;
    azimuthLinspace(7, odd);
    // The middle of an odd count must be exactly 0, which a sum of rounded steps might miss.
    EXPECT_EQ(odd[3], 0.0);
}

TEST(DirectionHelpers, OctaveSpreadRisesFromHalfToTwo)
{
    RoomArray<double> row;
    octaveSpread(3, row);
    EXPECT_TRUE(sameElements(row, { 0.5, 1, 2 }, 1e-15));
    octaveSpread(-2, row);
    EXPECT_EQ(row.size(), 0);
}

TEST(DirectionHelpers, UnitStepRangeEndsAtOrJustBelowTheUpperBound)
{
    // 2.9999999999999996 - 1 falls just short of 2, so plain truncation would lose the third
    // element. The case guards its presence; its distance from 3 is below the tolerance.
    const struct { double a, b; std::vector<double> expected; } cases[] = {
        { 0.5, 3, { 0.5, 1.5, 2.5 } },
        { 1, 3, { 1, 2, 3 } },
        { 1, 3.2, { 1, 2, 3 } },
        { -2, 2, { -2, -1, 0, 1, 2 } },
        { 0, 0, { 0 } },
        { 1, 2.9999999999999996, { 1, 2, 2.9999999999999996 } },
        { 3, 1, {} },
        { NaN, 1, {} },
        { 1, NaN, {} },
    };
    for (const auto& c : cases)
    {
        RoomArray<double> row;
        unitStepRange(c.a, c.b, row);
        EXPECT_TRUE(sameElements(row, c.expected, 1e-15)) << c.a << " : " << c.b;
    }
}

TEST(DirectionHelpers, CubeGridListsTriplesWithTheFirstComponentFastest)
{
    RoomArray<double> x, y, z;
    cubeGrid(makeVector({ 1, 2 }), x, y, z);
    EXPECT_EQ(x.numDimensions(), 3);
    EXPECT_EQ(x.dimension(2), 2);
    // Element i + 2j + 4k holds (v[i], v[j], v[k]): index 5 is i = 1, j = 0, k = 1, hence 2, 1, 2.
    EXPECT_TRUE(sameElements(x, { 1, 2, 1, 2, 1, 2, 1, 2 }));
    EXPECT_TRUE(sameElements(y, { 1, 1, 2, 2, 1, 1, 2, 2 }));
    EXPECT_TRUE(sameElements(z, { 1, 1, 1, 1, 2, 2, 2, 2 }));
}

TEST(DirectionHelpers, Wrap360GivesHalfOpenCircleAndNaNForNonFinite)
{
    RoomArray<double> wrapped;
    wrap360(makeVector({ -30, 720, 540, NaN, inf, 0, -720.25 }), wrapped);
    EXPECT_TRUE(sameElements(wrapped, { 330, 0, 180, NaN, NaN, 0, 359.75 }));

    RoomArray<double> inPlace = makeVector({ 370, -10 });
    // Input and output are the same array, so an element must be read before its place is written.
    wrap360(inPlace, inPlace);
    EXPECT_TRUE(sameElements(inPlace, { 10, 350 }));
}

TEST(DirectionHelpers, LineUnitVectorsPointAzimuthZeroAlongPlusY)
{
    // Filled by columns: azimuths 0, 90, 0, elevations 0, 0, 90, and a third column of fives that
    // must not affect the unit length.
    RoomArray<double> directions = makeMatrix(3, 3, { 0, 90, 0, 0, 0, 90, 5, 5, 5 });
    RoomArray<double> vectors;
    lineUnitVectors(directions, vectors);
    ASSERT_EQ(vectors.rows(), 3);
    ASSERT_EQ(vectors.cols(), 3);
    const double expected[3][3] = { { 0, 1, 0 }, { -1, 0, 0 }, { 0, 0, 1 } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(vectors(r, c), expected[r][c], 1e-15) << r << ", " << c;
    EXPECT_EQ(directions(0, 1), 0.0); // the input stays as it was
}

TEST(DirectionHelpers, LevelCurveMapsDryWetToDecibels)
{
    RoomArray<double> levels;
    levelCurveDb(makeVector({ 0, 0.005, 0.25, 0.75, 1.2, NaN, 1 }), levels);
    // The values fit straight lines through -100 dB at 0, -30 dB at 0.01 and 0 dB from 0.5 up:
    // 0.25 gives -30 * 0.25 / 0.49 = -15.306. Above 1 the result is NaN, not a clamped level.
    EXPECT_TRUE(sameElements(levels, { -100, -65, -15.306122448979592, 0, NaN, NaN, 0 }, 1e-12));
}

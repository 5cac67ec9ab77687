/*
 * Checks the list of room mode periods, in milliseconds and longest first, that roomModePeriods
 * derives from a number of lines and three side lengths. The cases cover known rooms, ties in a
 * cube, the shortest period of a tiny room, and line counts that cannot be a length. The result
 * arrives in an array the caller passes in.
 */
#include "reverb/model/RoomModePeriods.h"

#include "TestArrays.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RoomModePeriods, LowestModesOfTheRoomLongestFirst)
{
    // A mode (i, j, k) lasts 2000 / (343 * sqrt((i/x)^2 + (j/y)^2 + (k/z)^2)) ms. In the first
    // room (0, 1, 0) gives 14840 / 343 = 43.265.
    const struct
    {
        double room[3];
        double lines;
        std::vector<double> periodsMs;
    } cases[] = {
        // The longest is the axial mode (1, 0, 0): 24 m / 343 m/s.
        { { 12, 7.42, 4.58 }, 8, { 69.971, 43.265, 36.799, 34.985, 27.204, 26.706, 24.950, 22.725 } },
        // Equal periods keep the order (1, 0, 0), (0, 1, 0), (0, 0, 1).
        { { 10, 10, 10 }, 8, { 58.309, 58.309, 58.309, 41.231, 41.231, 41.231, 33.665, 29.155 } },
        // Indices stop at 2 for 8 lines, so the 1 m sides take over after two long modes.
        { { 50, 1, 1 }, 8, { 291.545, 145.773, 5.831, 5.831, 5.830, 5.830, 5.826, 5.826 } },
    };
    for (const auto& c : cases)
    {
        RoomArray<double> periods;
        roomModePeriods(c.lines, c.room, periods);
        EXPECT_TRUE(sameElements(periods, c.periodsMs, 0.0005)) << "room " << c.room[0] << " x " << c.room[1];
    }
}

TEST(RoomModePeriods, CubeModesAreExactlyEqualAndStayInIndexOrder)
{
    const double cube[3] = { 10, 10, 10 };
    RoomArray<double> periods;
    roomModePeriods(8, cube, periods);
    ASSERT_EQ(periods.size(), 8);
    EXPECT_EQ(periods[0], periods[1]);
    EXPECT_EQ(periods[1], periods[2]);
    EXPECT_DOUBLE_EQ(periods[0], 20.0 * 1000 / 343);
}

TEST(RoomModePeriods, SmallestRoomWithMostLinesStaysAboveOneMillisecond)
{
    const double cube[3] = { 1, 1, 1 };
    RoomArray<double> periods;
    roomModePeriods(64, cube, periods);
    ASSERT_EQ(periods.size(), 64);
    // The list descends, so its last entry is the shortest: index squares that sum to 18 give
    // 5.831 / sqrt(18) = 1.374 ms.
    EXPECT_NEAR(periods[63], 1.374, 0.0005);
}

TEST(RoomModePeriods, CountsThatAreNoLengthGiveNoPeriods)
{
    const double room[3] = { 12, 7.42, 4.58 };
    for (double lines : { std::numeric_limits<double>::quiet_NaN(), 0.0, -3.0 })
    {
        RoomArray<double> periods;
        roomModePeriods(lines, room, periods);
        EXPECT_EQ(periods.size(), 0);
    }
}

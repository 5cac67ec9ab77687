/*
 * Checks the list of whole-number direction vectors that the room model produces for a given line
 * count and grid. The tests fix the order of the list, its growth past the unit cube, the absence
 * of repeats and multiples, the reuse of a stored result and the empty answer for unusable counts.
 * The list comes back as a three-column matrix, which the helpers turn into integer triples for
 * exact comparison. Since results are kept in the workspace's persistent state, each case starts
 * from a fresh workspace unless the cache itself is tested.
 */
#include "GeometryWorkspace.h"
#include "TestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Triple
{
    int x, y, z;
};

std::vector<Triple> rowsOf(const RoomArray<double>& P)
{
    // The coordinates are whole numbers held as doubles, so the conversion to int loses nothing.
    std::vector<Triple> rows;
    for (std::int32_t r = 0; r < P.rows(); ++r)
        rows.push_back({ int(P(r, 0)), int(P(r, 1)), int(P(r, 2)) });
    return rows;
}

::testing::AssertionResult leadingRowsAre(const RoomArray<double>& P, std::vector<Triple> expected)
{
    // Only the first expected.size() rows are compared, and further rows are ignored. The size
    // check comes first so that the loop cannot index past the end.
    const auto rows = rowsOf(P);
    if (rows.size() < expected.size())
        return ::testing::AssertionFailure() << rows.size() << " rows";
    for (std::size_t r = 0; r < expected.size(); ++r)
        if (rows[r].x != expected[r].x || rows[r].y != expected[r].y || rows[r].z != expected[r].z)
            return ::testing::AssertionFailure() << "row " << r << " is (" << rows[r].x << ", " << rows[r].y << ", "
                                                 << rows[r].z << ")";
    return ::testing::AssertionSuccess();
}

// c = k s for a whole k >= 2.
bool isWholeMultiple(const Triple& c, const Triple& s)
{
    // k = 1 is left out because plain repeats are tested separately. Negative factors do not count
    // either: (0, 0, -1) and (0, 0, 1) are opposite directions, and both belong in the list.
    for (int k = 2; k <= 8; ++k)
        if (c.x == k * s.x && c.y == k * s.y && c.z == k * s.z)
            return true;
    return false;
}
} // namespace

TEST(LatticeDirections, ShortestDirectionsComeInCandidateOrder)
{
    const std::vector<Triple> axes = { { 0, 0, -1 }, { 0, -1, 0 }, { -1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    // Vectors are ordered by length. Among equal lengths z rises slowest, then y, then x, so (0,
    // -1, -1) precedes (-1, 0, -1). Grid 0 drops both of these for their negative z and goes on
    // with (-1, -1, 0).
    const struct
    {
        double lines, grid;
        std::vector<Triple> expected;
    } cases[] = {
        { 8, 1, { { 0, 0, -1 }, { 0, -1, 0 }, { -1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, -1, -1 }, { -1, 0, -1 } } },
        { 8, 2, { { 0, 0, -1 }, { 0, -1, 0 }, { -1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, -1, -1 }, { -1, 0, -1 } } },
        // Only the floor direction points down.
        { 8, 0, { { 0, 0, -1 }, { 0, -1, 0 }, { -1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { -1, -1, 0 }, { 1, -1, 0 } } },
    };
    for (const auto& c : cases)
    {
        // A new workspace for each case keeps a stored list from answering for another grid.
        auto space = makeGeometryWorkspace();
        RoomArray<double> P;
        RoomModel::latticeDirections(*space, c.lines, c.grid, P);
        ASSERT_EQ(P.rows(), 8) << "grid " << c.grid;
        ASSERT_EQ(P.cols(), 3);
        EXPECT_TRUE(leadingRowsAre(P, c.expected)) << "grid " << c.grid;
    }
}

TEST(LatticeDirections, TwentySevenLinesReachBeyondTheUnitCube)
{
    // exp(ln 27 / 3) lands just above 3, so the candidates reach 4 and the
    // 27th direction is the first of squared length 5 after the skipped (0, 0, -2).
    auto space = makeGeometryWorkspace();
    RoomArray<double> P;
    RoomModel::latticeDirections(*space, 27, 2, P);
    const auto rows = rowsOf(P);
    ASSERT_EQ(rows.size(), 27u);
    int byLength[4] = {};
    for (std::size_t r = 0; r < 26; ++r)
    {
        const int length2 = rows[r].x * rows[r].x + rows[r].y * rows[r].y + rows[r].z * rows[r].z;
        // Must stop the test on failure, because length2 is used as an index into byLength just
        // below.
        ASSERT_TRUE(length2 >= 1 && length2 <= 3) << "row " << r;
        ++byLength[length2];
        if (r > 0)
        {
            EXPECT_LE(rows[r - 1].x * rows[r - 1].x + rows[r - 1].y * rows[r - 1].y + rows[r - 1].z * rows[r - 1].z,
                      length2);
        }
    }
    // The unit cube without its centre has 6 face, 12 edge and 8 corner vectors, 26 in all, so the
    // 27th has to come from outside.
    EXPECT_EQ(byLength[1], 6);
    EXPECT_EQ(byLength[2], 12);
    EXPECT_EQ(byLength[3], 8);
    EXPECT_TRUE(leadingRowsAre(P, { { 0, 0, -1 } }));
    // (0, -1, -2) has squared length 5. Length 4 holds only doubled axis vectors such as (0, 0,
    // -2), which are multiples of earlier rows.
    EXPECT_EQ(rows[26].x, 0);
    EXPECT_EQ(rows[26].y, -1);
    EXPECT_EQ(rows[26].z, -2);
}

TEST(LatticeDirections, NoDirectionRepeatsOrMultipliesAnEarlierOne)
{
    // 26 just fills the unit cube for grids 1 and 2, and 27 is the first count to go beyond it.
    for (double grid : { 0.0, 1.0, 2.0 })
        for (double lines : { 8.0, 9.0, 16.0, 26.0, 27.0, 32.0, 64.0 })
        {
            auto space = makeGeometryWorkspace();
            RoomArray<double> P;
            RoomModel::latticeDirections(*space, lines, grid, P);
            const auto rows = rowsOf(P);
            ASSERT_EQ(rows.size(), std::size_t(lines)) << "grid " << grid << ", lines " << lines;
            for (std::size_t a = 0; a < rows.size(); ++a)
            {
                EXPECT_FALSE(rows[a].x == 0 && rows[a].y == 0 && rows[a].z == 0);
                // Row 0 is exempt because it is the floor direction (0, 0, -1).
                if (grid == 0.0 && a > 0)
                {
                    EXPECT_GE(rows[a].z, 0) << "row " << a << " of " << lines;
                }
                // Looking back at earlier rows is enough: a multiple is longer than its base
                // vector, and the list is ordered by length.
                for (std::size_t b = 0; b < a; ++b)
                {
                    EXPECT_FALSE(rows[a].x == rows[b].x && rows[a].y == rows[b].y && rows[a].z == rows[b].z);
                    EXPECT_FALSE(isWholeMultiple(rows[a], rows[b]))
                        << "row " << a << " is a multiple of row " << b << " (grid " << grid << ", " << lines << ")";
                }
            }
        }
}

TEST(LatticeDirections, IdenticalSecondCallIsServedFromTheCache)
{
    auto space = makeGeometryWorkspace();
    RoomModelPersistentState& state = *space->persistentState;
    RoomArray<double> first;
    RoomModel::latticeDirections(*space, 8, 1, first);
    EXPECT_TRUE(state.latticeCacheValid);
    EXPECT_TRUE(state.latticeResultValid);

    // A marker in the cached list shows whether the next call recomputed it.
    state.latticeDirectionsCached(0, 0) = 99.0;
    RoomArray<double> second;
    RoomModel::latticeDirections(*space, 8, 1, second);
    EXPECT_EQ(second(0, 0), 99.0);
    // Elements 1 and 2 are the x values of rows 1 and 2. They show that the rest of the stored
    // list came back unchanged beside the marker.
    EXPECT_TRUE(sameElements(makeVector({ second[1], second[2] }), { first[1], first[2] }));

    // Another grid recomputes (to the same list for 8 lines).
    RoomArray<double> third;
    RoomModel::latticeDirections(*space, 8, 2, third);
    // The true first row is (0, 0, -1), so an x of 0 shows that the marker was overwritten.
    EXPECT_EQ(third(0, 0), 0.0);
    EXPECT_TRUE(sameElements(third, std::vector<double>(first.begin(), first.end())));
    EXPECT_EQ(state.latticeCacheInputs[1], 2.0);

    // NaN never matches the stored inputs.
    state.latticeDirectionsCached(0, 0) = 99.0;
    RoomArray<double> fourth;
    // The line count is NaN here while the grid still matches the stored 2, so the marker would
    // reappear if NaN were taken as equal.
    RoomModel::latticeDirections(*space, std::numeric_limits<double>::quiet_NaN(), 2, fourth);
    EXPECT_EQ(fourth.rows(), 0);
    EXPECT_FALSE(state.latticeResultValid);
}

TEST(LatticeDirections, CountsThatAreNoLengthGiveNoDirections)
{
    // 0.5 is positive but less than one whole line, so it must give an empty list just as 0 does.
    for (double lines : { std::numeric_limits<double>::quiet_NaN(), 0.0, -5.0, 0.5 })
    {
        auto space = makeGeometryWorkspace();
        RoomArray<double> P;
        RoomModel::latticeDirections(*space, lines, 1, P);
        EXPECT_EQ(P.size(), 0) << lines;
    }
}

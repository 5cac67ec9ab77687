/*
 * Checks the sorts, the indexed minimum and the row helpers, chiefly where NaN, ties and empty
 * input decide the answer. The sorts work in place, so each case sorts a fresh copy and keeps its
 * original for comparison. Returned indices are one-based positions in the input, and matrices are
 * listed column by column.
 */
#include "reverb/model/SortingHelpers.h"

#include "TestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(SortingHelpers, SortWithIndexIsStableAndPutsNaNLastInInputOrder)
{
    // In the last case the two 4s stand at positions 6 and 12, and a stable sort must report them
    // in that order. The zeros case compares equal throughout, so its indices must stay 1, 2, 3.
    const struct { std::vector<double> input, sorted; std::vector<std::int32_t> indices; } cases[] = {
        { { 3, 1, 2, 1 }, { 1, 1, 2, 3 }, { 2, 4, 3, 1 } },
        { { NaN, 2, NaN, 1 }, { 1, 2, NaN, NaN }, { 4, 2, 1, 3 } },
        { {}, {}, {} },
        { { 5 }, { 5 }, { 1 } },
        { { 0.0, -0.0, 0.0 }, { 0.0, -0.0, 0.0 }, { 1, 2, 3 } },
        { { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, NaN, 4 }, { 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, NaN },
          { 10, 9, 8, 7, 6, 12, 5, 4, 3, 2, 1, 11 } },
    };
    for (const auto& c : cases)
    {
        RoomArray<double> x = makeVector(c.input);
        RoomArray<std::int32_t> indices;
        sortWithIndex(x, indices);
        EXPECT_TRUE(sameElements(x, c.sorted));
        // Stops the test on a size mismatch, since the loop below indexes both lists by the same
        // k.
        ASSERT_EQ(indices.size(), static_cast<std::int32_t>(c.indices.size()));
        for (std::int32_t k = 0; k < indices.size(); ++k)
        {
            EXPECT_EQ(indices[k], c.indices[static_cast<std::size_t>(k)]) << k;
            // Stability shows in the sign of equal zeros too.
            EXPECT_EQ(std::signbit(x[k]), std::signbit(c.input[static_cast<std::size_t>(indices[k] - 1)]));
        }

        // The variant without indices must agree with the indexed one on the same input.
        RoomArray<double> plain = makeVector(c.input);
        sortAscending(plain);
        EXPECT_TRUE(sameElements(plain, c.sorted));
    }
}

TEST(SortingHelpers, SortDescendingPutsNaNFirst)
{
    // Exactly the reverse of the ascending order, in which NaN counts as larger than any number.
    const struct { std::vector<double> input, sorted; } cases[] = {
        { { 1, NaN, 3, 1 }, { NaN, 3, 1, 1 } },
        { { NaN, 2, NaN }, { NaN, NaN, 2 } },
        { { -1, 4, 4, 0 }, { 4, 4, 0, -1 } },
    };
    for (const auto& c : cases)
    {
        RoomArray<double> x = makeVector(c.input);
        sortDescending(x);
        EXPECT_TRUE(sameElements(x, c.sorted));
    }
}

TEST(SortingHelpers, MinWithIndexKeepsTheFirstOfTiesAndSkipsNaN)
{
    // In the first case 2 stands at positions 3 and 4 and the earlier wins. A leading NaN must
    // give way to the first number, and with nothing but NaN the index stays 1.
    const struct { std::vector<double> v; double value; std::int32_t index; } cases[] = {
        { { NaN, 5, 2, 2 }, 2, 3 }, { { NaN, NaN, NaN }, NaN, 1 }, { { 4 }, 4, 1 },
        { { 3, 3 }, 3, 1 },         { { NaN, 3 }, 3, 2 },          { { 3, NaN }, 3, 1 },
        { { 1, 0, -1, -1 }, -1, 3 },
    };
    for (const auto& c : cases)
    {
        const ValueWithIndex m = minWithIndex(makeVector(c.v));
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(m.value));
        else
            EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.index, c.index);
    }
}

TEST(SortingHelpers, RowSumsAndOffsetRowsExpandLikeScaleRows)
{
    RoomArray<double> sums;
    // The rows are (1, 2, 3) and (10, 20, 30).
    rowSums3(makeMatrix(2, 3, { 1, 10, 2, 20, 3, 30 }), sums);
    EXPECT_TRUE(sameElements(sums, { 6, 60 }));
    // sums still holds two elements from the call before, so zero rows must shrink it to empty.
    rowSums3(makeMatrix(0, 3, {}), sums);
    EXPECT_EQ(sums.size(), 0);

    RoomArray<double> c;
    offsetRows(makeMatrix(2, 2, { 1, 2, 3, 4 }), makeVector({ 10, 20 }), c);
    EXPECT_EQ(c.rows(), 2);
    EXPECT_TRUE(sameElements(c, { 11, 22, 13, 24 }));

    // A single matrix row is repeated for each offset: row (1, 2) plus 0, 10 and 20 gives three
    // rows.
    offsetRows(makeMatrix(1, 2, { 1, 2 }), makeVector({ 0, 10, 20 }), c);
    EXPECT_EQ(c.rows(), 3);
    EXPECT_EQ(c.cols(), 2);
    EXPECT_TRUE(sameElements(c, { 1, 11, 21, 2, 12, 22 }));

    offsetRows(makeMatrix(2, 1, { 1, 2 }), makeVector({ 5 }), c);
    EXPECT_TRUE(sameElements(c, { 6, 7 }));
}

/*
 * Checks the sorting, binning and row-grouping kernels on inputs small enough to follow by hand.
 * Matrices are written column by column, and the positions the kernels return are one-based, while
 * rowLessOrEqual3 and the array accessors count from zero. Results are compared as flat element
 * lists, also in column order.
 */
#include "TestArrays.h"

#include "reverb/model/SetKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(SetKernels, UniqueSortedCollapsesNumbersAndInfinitiesButKeepsEveryNaN)
{
    RoomArray<double> out;
    uniqueSorted(makeVector({ 3, notANumber, 1, 1, inf, inf, notANumber }), out);
    EXPECT_TRUE(sameElements(out, { 1, 3, inf, notANumber, notANumber }));
    EXPECT_EQ(out.rows(), 1);

    // 1 and 1 + 2^-52 are one spacing apart, not below half of it.
    uniqueSorted(makeVector({ 1.0 + std::ldexp(1.0, -52), 1.0 }), out);
    EXPECT_EQ(out.size(), 2);
}

TEST(SetKernels, DoubleSpacingFollowsTheExponent)
{
    // Spacing is the gap to the next larger double: 2^-53 from 0.5 up to 1, then 2^-52 up to 2. At
    // zero it is the smallest subnormal, 2^-1074.
    EXPECT_EQ(doubleSpacing(0.5), std::ldexp(1.0, -53));
    EXPECT_EQ(doubleSpacing(1.0), std::ldexp(1.0, -52));
    EXPECT_EQ(doubleSpacing(0.0), std::ldexp(1.0, -1074));
    EXPECT_TRUE(std::isnan(doubleSpacing(inf)));
}

TEST(SetKernels, CountAtCentresBinsByNearestCentre)
{
    RoomArray<double> counts;
    // The edge lies midway at 0.5, so 0.4 joins centre 0 and 0.6 joins centre 1. The outer bins
    // are open-ended and 7 counts in the last.
    countAtCentres(makeVector({ 0, 0.4, 0.6, 7 }), makeVector({ 0, 1 }), counts);
    EXPECT_TRUE(sameElements(counts, { 2, 2 }));

    // Six values give only five counts, as NaN is dropped; -inf falls in the first bin and inf in
    // the last.
    countAtCentres(makeVector({ notANumber, inf, -inf, 2, 2, 3 }), makeVector({ 1, 2, 3 }), counts);
    EXPECT_TRUE(sameElements(counts, { 1, 2, 2 }));
}

TEST(SetKernels, UniqueRowsSortByColumnsAndMapEveryInputRow)
{
    // Rows (2, 3), (1, 5), (2, 3), (1, 4).
    const RoomArray<double> rows = makeMatrix(4, 2, { 2, 1, 2, 1, 3, 5, 3, 4 });
    RoomArray<double> out, first, group;
    uniqueRows2(rows, out, first, group);
    EXPECT_TRUE(sameElements(out, { 1, 1, 2, 4, 5, 3 }));
    // The repeated row (2, 3) is output row 3, and its entry in first is input row 1, not 3. In
    // group, input rows 1 and 3 both map to 3.
    EXPECT_TRUE(sameElements(first, { 4, 2, 1 }));
    EXPECT_TRUE(sameElements(group, { 3, 2, 3, 1 }));

    const RoomArray<double> triples = makeMatrix(3, 3, { 1, 1, 1, 2, 2, 2, 5, 4, 5 });
    uniqueRows3(triples, out);
    EXPECT_TRUE(sameElements(out, { 1, 1, 2, 2, 4, 5 }));
    // Rows 0 and 2 are (1, 2, 5) and row 1 is (1, 2, 4), so the third column decides, and equal
    // rows count as less or equal.
    EXPECT_TRUE(rowLessOrEqual3(triples, 1, 0));
    EXPECT_FALSE(rowLessOrEqual3(triples, 0, 1));
    EXPECT_TRUE(rowLessOrEqual3(triples, 0, 2));
}

TEST(SetKernels, FindFirstInMatrixGivesTheColumnMajorPosition)
{
    RoomArray<bool> mask;
    mask.setSize2D(2, 3);
    mask.fill(false);
    RoomArray<double> out;
    findFirstInMatrix(mask, out);
    EXPECT_TRUE(out.empty());
    // Element (1, 1) has offset 1 + 1 * 2 = 3, position 4; (0, 2) has position 5. A row-by-row
    // search would have found (0, 2) first.
    mask(1, 1) = true;
    mask(0, 2) = true;
    findFirstInMatrix(mask, out);
    EXPECT_TRUE(sameElements(out, { 4 }));
}

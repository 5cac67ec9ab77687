/*
 * Checks the scalar and small-array numeric helpers against hand-worked values, with most effort
 * on NaN, infinities, signed zero and extreme magnitudes. Most tests walk a table of inputs and
 * expected results, comparing through one helper that is stricter than ==. The array tests build
 * their inputs with makeVector and makeMatrix, which take elements column by column, and read
 * results back by zero-based row and column. Output arrays are reused between calls on purpose, so
 * a kernel must also resize what it is given.
 */
#include "reverb/model/RoomNumerics.h"

#include "TestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Same value, NaN matching NaN and the sign of zero counting.
::testing::AssertionResult sameValue(double actual, double expected)
{
    // Plain == would reject NaN against NaN and accept -0.0 against 0.0. The signbit test means a
    // table entry of 0.0 demands a positive zero.
    if (std::isnan(expected) ? std::isnan(actual)
                             : (actual == expected && std::signbit(actual) == std::signbit(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

} // namespace

TEST(RoomNumerics, RoundHalfAwayRoundsHalvesOutwardAndKeepsTheSignOfZero)
{
    // Two rows defeat floor(x + 0.5): 0.49999999999999994 + 0.5 rounds up to 1.0 in double, and
    // 4503599627370497 (2^52 + 1) plus 0.5 is a tie that rounds to the even neighbour, one too
    // high.
    const struct { double x, expected; } cases[] = {
        { 2.5, 3.0 },   { -2.5, -3.0 },  { -0.4, -0.0 }, { 0.4, 0.0 },  { 0.5, 1.0 },
        { -0.5, -1.0 }, { 1.49999, 1.0 }, { 8.5, 9.0 },   { 0.49999999999999994, 0.0 },
        { 4503599627370497.0, 4503599627370497.0 }, { NaN, NaN }, { -inf, -inf },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(roundHalfAway(c.x), c.expected)) << c.x;
}

TEST(RoomNumerics, SafePowerHandlesNaNInfiniteExponentsAndNegativeBases)
{
    // NaN to the power 0 is expected to stay NaN and -1 to the power -inf to give 1; std::pow
    // returns 1 for both. A negative base gives a number only for whole exponents: (-2)^3 = -8,
    // but (-8)^(1/3) is NaN.
    const struct { double a, b, expected; } cases[] = {
        { -8.0, 1.0 / 3.0, NaN }, { 2.0, inf, inf },  { 0.5, inf, 0.0 }, { -1.0, -inf, 1.0 },
        { 2.0, -inf, 0.0 },       { 0.5, -inf, inf }, { NaN, 0.0, NaN }, { 3.0, NaN, NaN },
        { 7.0, 0.0, 1.0 },        { 7.0, 1.0, 7.0 },  { 4.0, -1.0, 0.25 }, { -3.0, 2.0, 9.0 },
        { 9.0, 0.5, 3.0 },        { -2.0, 3.0, -8.0 }, { 10.0, -2.0, 0.01 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(safePower(c.a, c.b), c.expected)) << c.a << " ^ " << c.b;
}

TEST(RoomNumerics, SafeHypotAndAtan2StayFiniteWhereTheNaiveFormsFail)
{
    EXPECT_EQ(safeHypot(3.0, 3.0), 3.0 * 1.4142135623730951);
    EXPECT_DOUBLE_EQ(safeHypot(3.0, -4.0), 5.0);
    // Squaring 1e300 overflows to infinity and squaring 3e-300 underflows to zero, so sqrt(x * x +
    // y * y) would fail both of these checks.
    EXPECT_DOUBLE_EQ(safeHypot(1e300, 1e300), 1e300 * std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(safeHypot(3e-300, 4e-300), 5e-300);
    EXPECT_TRUE(std::isnan(safeHypot(NaN, 1.0)));
    EXPECT_EQ(safeHypot(0.0, 0.0), 0.0);

    const double pi = 3.141592653589793;
    const struct { double y, x, expected; } cases[] = {
        { 1.0, 0.0, pi / 2 }, { -1.0, 0.0, -pi / 2 }, { 0.0, 0.0, 0.0 }, { inf, -inf, 3 * pi / 4 },
        { -inf, inf, -pi / 4 }, { NaN, 1.0, NaN }, { 1.0, 1.0, pi / 4 },
    };
    for (const auto& c : cases)
    {
        const double result = safeAtan2(c.y, c.x);
        // EXPECT_DOUBLE_EQ never accepts NaN, even against NaN, hence the separate branch.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result));
        else
            EXPECT_DOUBLE_EQ(result, c.expected) << c.y << ", " << c.x;
    }
}

TEST(RoomNumerics, NextPow2GivesTheSmallestSufficientExponent)
{
    // The result is the exponent, not the power: 257 exceeds 2^8 = 256 and so needs 9. The sign is
    // ignored (-300 needs 2^9 = 512), fractions may go negative (0.5 = 2^-1), and zero is pinned
    // to 0.
    const struct { double x, expected; } cases[] = {
        { 240, 8 }, { 256, 8 }, { 257, 9 }, { 1, 0 }, { 0.75, 0 }, { 0.5, -1 },
        { -300, 9 }, { 0, 0 }, { -inf, inf }, { NaN, NaN },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(nextPow2(c.x), c.expected)) << c.x;
}

TEST(RoomNumerics, InterpolateLinear4FollowsTheTableAndRefusesOutsideIt)
{
    const double breakpoints[4] = { 0, 0.01, 0.5, 1 };
    const double values[4] = { -100, -30, 0, 0 };
    // 0.005 lies halfway between breakpoints 0 and 0.01, so the result is -100 + 0.5 * 70 = -65.
    // Both end breakpoints belong to the table; beyond them the answer is NaN rather than an
    // extrapolation.
    const struct { double x, expected; } cases[] = {
        { 0.005, -65 }, { 0.75, 0 }, { 1.2, NaN }, { -0.1, NaN }, { NaN, NaN },
        { 0.0, -100 }, { 0.01, -30 }, { 0.5, 0 }, { 1.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(interpolateLinear4(breakpoints, values, c.x), c.expected)) << c.x;
}

TEST(RoomNumerics, MinAndMaxReductionsSkipNaN)
{
    // NaN may come back only when no number is present, wherever the NaN entries stand.
    const struct { std::vector<double> v; double expected; } minima[] = {
        { { 4 }, 4 },          { { NaN }, NaN },          { { 3, 2 }, 2 },        { { NaN, 2 }, 2 },
        { { 2, NaN }, 2 },     { { NaN, NaN, NaN }, NaN }, { { NaN, 5, 2, 7 }, 2 }, { { 1, NaN, -3 }, -3 },
    };
    for (const auto& c : minima)
        EXPECT_TRUE(sameValue(minIgnoringNaN(makeVector(c.v)), c.expected));

    const double nine[9] = { NaN, 1, 8, NaN, 3, 8, -2, 0, 5 };
    EXPECT_EQ(maxIgnoringNaN9(nine), 8.0);

    double fifteen[15];
    // Gives 10, 9, 8, 7, 6 three times over. The first 6 is at k = 4, which the one-based index
    // reports as 5.
    for (int k = 0; k < 15; ++k)
        fifteen[k] = 10.0 - (k % 5);
    const ValueWithIndex tie = minWithIndex15(fifteen); // 6 at positions 5, 10 and 15
    EXPECT_EQ(tie.value, 6.0);
    EXPECT_EQ(tie.index, 5);

    double allNaN[15];
    for (double& v : allNaN)
        v = NaN;
    // With no number to pick, the index still has to name an existing element, the first.
    EXPECT_EQ(minWithIndex15(allNaN).index, 1);
}

TEST(RoomNumerics, ScaleRowsExpandsSingleRowsAndSingleElements)
{
    // Column by column, so a is [1 3; 2 4]. Scaling its rows by 10 and 100 puts 2 * 100 = 200 at
    // (1, 0) and 3 * 10 = 30 at (0, 1).
    const RoomArray<double> a = makeMatrix(2, 2, { 1, 2, 3, 4 });

    RoomArray<double> c;
    scaleRows(a, makeVector({ 10, 100 }), c);
    EXPECT_EQ(c.rows(), 2);
    EXPECT_EQ(c.cols(), 2);
    EXPECT_EQ(c(0, 0), 10.0);
    EXPECT_EQ(c(1, 0), 200.0);
    EXPECT_EQ(c(0, 1), 30.0);
    EXPECT_EQ(c(1, 1), 400.0);

    scaleRows(a, makeVector({ 2 }), c);
    EXPECT_EQ(c.rows(), 2);
    EXPECT_EQ(c(1, 1), 8.0);

    // One row of A against three scale factors: three rows.
    scaleRowsVectorFirst(makeVector({ 1, 2, 3 }), makeMatrix(1, 2, { 5, 7 }), c);
    EXPECT_EQ(c.rows(), 3);
    EXPECT_EQ(c.cols(), 2);
    EXPECT_EQ(c(2, 0), 15.0);
    EXPECT_EQ(c(1, 1), 14.0);

    // Input and output are the same array here, so no element may be overwritten before it has
    // been read.
    RoomArray<double> inPlace = a;
    scaleRows(inPlace, makeVector({ -1, 1 }), inPlace);
    EXPECT_EQ(inPlace(0, 1), -3.0);
    EXPECT_EQ(inPlace(1, 1), 4.0);
}

TEST(RoomNumerics, MatrixMultiplyIsAPlainProductThatKeepsNaN)
{
    const RoomArray<double> a = makeMatrix(2, 3, { 1, 4, 2, 5, 3, 6 });   // [1 2 3; 4 5 6]
    const RoomArray<double> b = makeMatrix(3, 2, { 7, 9, 11, 8, 10, 12 }); // [7 8; 9 10; 11 12]
    RoomArray<double> c;
    matrixMultiply(a, b, c);
    ASSERT_EQ(c.rows(), 2);
    ASSERT_EQ(c.cols(), 2);
    // Row 1 2 3 times column 7 9 11: 7 + 18 + 33 = 58.
    EXPECT_EQ(c(0, 0), 58.0);
    EXPECT_EQ(c(0, 1), 64.0);
    EXPECT_EQ(c(1, 0), 139.0);
    EXPECT_EQ(c(1, 1), 154.0);

    // A zero times NaN is not skipped.
    matrixMultiply(makeMatrix(1, 1, { 0 }), makeMatrix(1, 1, { NaN }), c);
    EXPECT_TRUE(std::isnan(c[0]));
}

TEST(RoomNumerics, NaNAndInfinityPredicates)
{
    EXPECT_TRUE(isNaN(NaN));
    EXPECT_FALSE(isNaN(inf));
    EXPECT_TRUE(isInfinite(-inf));
    EXPECT_FALSE(isInfinite(NaN));
    // 1e308 is still below the largest double, about 1.8e308.
    EXPECT_FALSE(isInfinite(1e308));
}

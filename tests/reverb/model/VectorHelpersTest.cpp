/*
 * Pins down the numeric edge cases of the vector helpers with small hand-computed inputs: NaN,
 * infinities, empty arrays, ties, extreme magnitudes and singular matrices. Most tests build
 * arrays with makeVector or makeMatrix and compare through sameElements, so matrix data is listed
 * column by column.
 */
#include "reverb/model/VectorHelpers.h"

#include "TestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(VectorHelpers, ModuloLiesInZeroToDivisor)
{
    // A negative remainder moves up by the divisor: -30 becomes -30 + 360 = 330. By the same rule
    // -0.5 with an infinite divisor gives inf, while 0.5 stays as it is. An infinite dividend has
    // no remainder and gives NaN.
    const struct { double a, b, expected; } cases[] = {
        { -30, 360, 330 }, { 720, 360, 0 }, { 4, 2, 0 }, { 5, 2, 1 }, { -0.5, inf, inf },
        { 0.5, inf, 0.5 }, { 0, 360, 0 }, { -360, 360, 0 }, { 370.5, 360, 10.5 },
        { inf, 360, NaN }, { NaN, 360, NaN }, { 10, NaN, NaN },
    };
    for (const auto& c : cases)
    {
        const double r = modulo(c.a, c.b);
        // NaN is unequal to itself, so EXPECT_EQ could not check these cases.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(r)) << c.a;
        else
            EXPECT_EQ(r, c.expected) << c.a << " mod " << c.b;
    }
}

TEST(VectorHelpers, MaxReductionsSkipNaNAndKeepTheFirstOfTies)
{
    const RoomArray<double> v = makeVector({ NaN, 3, 7, NaN, 7 });
    EXPECT_EQ(maxIgnoringNaN(v), 7.0);
    const ValueWithIndex m = maxWithIndex(v);
    EXPECT_EQ(m.value, 7.0);
    // Indices count from 1: the first 7 is the third element, and the equal one at position 5 does
    // not replace it.
    EXPECT_EQ(m.index, 3);

    EXPECT_TRUE(std::isnan(maxIgnoringNaN(makeVector({ NaN, NaN, NaN }))));
    // With nothing but NaN the index still is 1, so it stays a valid position.
    EXPECT_EQ(maxWithIndex(makeVector({ NaN, NaN, NaN })).index, 1);
    EXPECT_EQ(maxWithIndex(makeVector({ NaN, -1 })).index, 2);
    EXPECT_EQ(maxWithIndex(makeVector({ 2, 2 })).index, 1);
}

TEST(VectorHelpers, VectorNormNeitherOverflowsNorUnderflows)
{
    // Squaring directly would fail here: 9e400 is beyond the range of a double and 9e-400 becomes
    // 0.
    const struct { std::vector<double> v; double expected; } cases[] = {
        { { 3e200, 4e200 }, 5e200 }, { { 3e-200, 4e-200 }, 5e-200 }, { { -2 }, 2 },
        { { 1, 2, 2 }, 3 },          { { 0, 0, 0 }, 0 },
    };
    for (const auto& c : cases)
    {
        const RoomArray<double> v = makeVector(c.v);
        // Dividing by the expected norm makes the tolerance relative, which 5e200 and 5e-200 both
        // need. An expected 0 is compared as it is.
        EXPECT_NEAR(vectorNorm(v) / (c.expected == 0 ? 1 : c.expected), c.expected == 0 ? 0 : 1, 1e-15);
    }
    // A null pointer is allowed when the count is 0.
    EXPECT_EQ(vectorNorm(0, nullptr), 0.0);
    EXPECT_DOUBLE_EQ(norm3(2, 3, 6), 7.0);
    EXPECT_TRUE(std::isnan(norm3(1, NaN, 1)));
}

TEST(VectorHelpers, ColumnSumsAndScaleColumnsExpandSingletons)
{
    RoomArray<double> sums;
    columnSums(makeMatrix(2, 3, { 1, 2, 3, 4, 5, 6 }), sums);
    EXPECT_EQ(sums.rows(), 1);
    EXPECT_TRUE(sameElements(sums, { 3, 7, 11 }));
    // Columns without rows still have a sum each, namely 0.
    columnSums(makeMatrix(0, 2, {}), sums);
    EXPECT_TRUE(sameElements(sums, { 0, 0 }));

    const RoomArray<double> a = makeMatrix(2, 3, { 1, 2, 3, 4, 5, 6 });
    RoomArray<double> scaled;
    // A single factor applies to every column.
    scaleColumns(a, makeMatrix(1, 1, { 10 }), scaled);
    EXPECT_EQ(scaled.cols(), 3);
    EXPECT_TRUE(sameElements(scaled, { 10, 20, 30, 40, 50, 60 }));

    scaleColumns(a, makeMatrix(1, 3, { 1, 0, -1 }), scaled);
    EXPECT_TRUE(sameElements(scaled, { 1, 2, 0, 0, -5, -6 }));

    // A single column is repeated for each factor: (1, 2) times 3 and times 4 gives a 2x2 result.
    scaleColumns(makeMatrix(2, 1, { 1, 2 }), makeMatrix(1, 2, { 3, 4 }), scaled);
    EXPECT_EQ(scaled.cols(), 2);
    EXPECT_TRUE(sameElements(scaled, { 3, 6, 4, 8 }));
}

TEST(VectorHelpers, IdentityMatrixTruncatesItsSize)
{
    // Negative and NaN sizes give an empty matrix, and 2.9 is cut to 2, not rounded.
    const struct { double x; std::int32_t n; } cases[] = { { 2.9, 2 }, { -1, 0 }, { 0, 0 }, { NaN, 0 }, { 3, 3 } };
    for (const auto& c : cases)
    {
        RoomArray<double> id;
        identityMatrix(c.x, id);
        EXPECT_EQ(id.rows(), c.n) << c.x;
        EXPECT_EQ(id.cols(), c.n) << c.x;
        for (std::int32_t i = 0; i < c.n; ++i)
            for (std::int32_t j = 0; j < c.n; ++j)
                EXPECT_EQ(id(i, j), i == j ? 1.0 : 0.0);
    }
}

TEST(VectorHelpers, SortPairsPutsTheSmallerFirstAndNaNSecond)
{
    RoomArray<double> pairs = makeMatrix(4, 2, { 3, 1, NaN, 5, 2, 4, 7, NaN });
    sortPairs(pairs);
    // Rows: (3, 2) -> (2, 3); (1, 4) stays; (NaN, 7) -> (7, NaN); (5, NaN) stays.
    EXPECT_TRUE(sameElements(pairs, { 2, 1, 7, 5, 3, 4, NaN, NaN }));
}

TEST(VectorHelpers, UnitVectorsFollowTheSphericalConvention)
{
    const double pi = 3.141592653589793;
    RoomArray<double> x, y, z;
    // Angles are in radians here: x = cos(el) cos(az), y = cos(el) sin(az), z = sin(el). The
    // tolerance is needed because cos(pi / 2) comes out near 6e-17.
    sphericalToCartesian(makeVector({ 0, pi / 2, 0 }), makeVector({ 0, 0, pi / 2 }), x, y, z);
    EXPECT_TRUE(sameElements(x, { 1, 0, 0 }, 1e-15));
    EXPECT_TRUE(sameElements(y, { 0, 1, 0 }, 1e-15));
    EXPECT_TRUE(sameElements(z, { 0, 0, 1 }, 1e-15));

    const double az[3] = { pi, -pi / 2, 0 };
    const double el[3] = { 0, 0, -pi / 2 };
    double ux[3], uy[3], uz[3];
    unitVectorsOf3(az, el, ux, uy, uz);
    // Each direction points along one negative axis, so only that component is checked.
    EXPECT_NEAR(ux[0], -1, 1e-15);
    EXPECT_NEAR(uy[1], -1, 1e-15);
    EXPECT_NEAR(uz[2], -1, 1e-15);
}

TEST(VectorHelpers, Invert3x3NeedsPivotingAndFlagsSingularMatrices)
{
    // Column-major; each needs a different row exchange.
    const double matrices[][9] = {
        { 2, 1, 1, 1, 3, 2, 1, 0, 0 },
        { 0, 1, 0, 1, 0, 0, 0, 0, 1 },
        { 0, 0, 4, 1, 2, 0, 3, 1, 1 },
        { 1e-12, 5, 1, 2, 1e-12, 7, 3, 1, 1e-12 },
    };
    for (const auto& m : matrices)
    {
        const Matrix3x3 inverse = invert3x3(m);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k)
                    sum += m[r + 3 * k] * inverse.values[k + 3 * c];
                EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << ", " << c;
            }
    }

    // The middle column is zero, so the determinant is 0. Singularity shows as an infinite or NaN
    // entry in the result.
    const double singular[9] = { 1, 2, 3, 0, 0, 0, 4, 5, 6 };
    const Matrix3x3 inverse = invert3x3(singular);
    bool anyNonFinite = false;
    for (double v : inverse.values)
        anyNonFinite = anyNonFinite || ! std::isfinite(v);
    EXPECT_TRUE(anyNonFinite);
}

/*
 * Checks complex scalar division and reciprocals, scaled vector norms and the matrix product on
 * RoomComplex values. Inputs with simple exact answers are compared with equality, down to the
 * sign of zero where it matters; the rest are held against std::complex or Eigen within a rounding
 * tolerance. Very large and very small operands show that intermediate squares neither overflow
 * nor vanish.
 */
#include "AlgebraTestSupport.h"

#include "reverb/model/ComplexHelpers.h"
#include "reverb/model/RoomNumerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

// -0.0 == 0.0 holds in IEEE arithmetic, so the sign bit has to be tested separately to reject a
// negative zero.
bool bitwiseZero(double x) { return x == 0.0 && ! std::signbit(x); }
} // namespace

TEST(ComplexHelpers, DivisionKeepsExactZerosAndMatchesTheReference)
{
    // 1 / 2i = -0.5i, with no rounding residue or minus sign allowed on the zero part.
    RoomComplex q = complexDivide({ 1.0, 0.0 }, { 0.0, 2.0 });
    EXPECT_TRUE(bitwiseZero(q.re));
    EXPECT_EQ(q.im, -0.5);

    q = complexDivide({ 0.0, 3.0 }, { 2.0, 0.0 });
    EXPECT_TRUE(bitwiseZero(q.re));
    EXPECT_EQ(q.im, 1.5);

    q = complexDivide({ 0.0, 3.0 }, { 0.0, -2.0 });
    EXPECT_EQ(q.re, -1.5);
    EXPECT_TRUE(bitwiseZero(q.im));

    q = complexDivide({ 1.0, 1.0 }, { 1.0, 1.0 });
    EXPECT_EQ(q.re, 1.0);
    EXPECT_EQ(q.im, 0.0);

    // A zero divisor with a real dividend stays on the real axis.
    q = complexDivide({ 1.0, 0.0 }, { 0.0, 0.0 });
    // The textbook formula would give 0 / 0 = NaN in both parts here.
    EXPECT_EQ(q.re, inf);
    EXPECT_EQ(q.im, 0.0);

    // The last two pairs defeat a plain c*c + d*d denominator: 1e300 squared overflows to infinity
    // and 1e-300 squared underflows to 0, though both quotients are of ordinary size.
    const RoomComplex operands[][2] = {
        { { 1.5, -2.0 }, { 3.0, 0.5 } },
        { { -1.0, 4.0 }, { 0.25, -7.0 } },
        { { 2.0, 3.0 }, { -2.0, 2.0 } },
        { { 1e300, 1e300 }, { 1e300, 1e299 } },
        { { 1e-300, 2e-300 }, { 3e-300, -1e-300 } },
    };
    for (const auto& pair : operands)
    {
        const RoomComplex got = complexDivide(pair[0], pair[1]);
        const std::complex<double> expected = std::complex<double>(pair[0].re, pair[0].im)
                                              / std::complex<double>(pair[1].re, pair[1].im);
        EXPECT_TRUE(std::isfinite(got.re) && std::isfinite(got.im));
        // The tolerance scales with the modulus of the whole quotient, so a part that is small
        // through cancellation is not held to its own relative error.
        EXPECT_NEAR(got.re, expected.real(), 1e-15 * std::abs(expected));
        EXPECT_NEAR(got.im, expected.imag(), 1e-15 * std::abs(expected));
    }
}

TEST(ComplexHelpers, DivisionByRealKeepsExactZeros)
{
    // 0.0 / -2.0 is -0.0 in IEEE arithmetic, so dividing the two parts directly would fail the
    // zero checks; the helper has to return a positive zero.
    RoomComplex q = complexDivideByReal({ 0.0, 3.0 }, -2.0);
    EXPECT_TRUE(bitwiseZero(q.re));
    EXPECT_EQ(q.im, -1.5);
    q = complexDivideByReal({ 3.0, 0.0 }, -2.0);
    EXPECT_EQ(q.re, -1.5);
    EXPECT_TRUE(bitwiseZero(q.im));
    q = complexDivideByReal({ 3.0, 1.0 }, 2.0);
    EXPECT_EQ(q.re, 1.5);
    EXPECT_EQ(q.im, 0.5);
}

TEST(ComplexHelpers, ReciprocalTestsTheImaginaryPartFirst)
{
    // Zero counts as both real and purely imaginary. Taking the real path gives 1 / 0 = infinity
    // on the real axis; the imaginary path would put the infinity in the other part.
    RoomComplex r = complexReciprocal({ 0.0, 0.0 });
    EXPECT_EQ(r.re, inf);
    EXPECT_EQ(r.im, 0.0);
    r = complexReciprocal({ 0.0, 4.0 });
    EXPECT_EQ(r.re, 0.0);
    EXPECT_EQ(r.im, -0.25);
    // 1 / (-2 - 2i) = (-2 + 2i) / 8 = -0.25 + 0.25i.
    r = complexReciprocal({ -2.0, -2.0 });
    EXPECT_EQ(r.re, -0.25);
    EXPECT_EQ(r.im, 0.25);

    for (RoomComplex z : { RoomComplex { 3.0, -1.0 }, RoomComplex { 0.5, 8.0 }, RoomComplex { -1e200, 3e199 } })
    {
        const RoomComplex got = complexReciprocal(z);
        const std::complex<double> expected = 1.0 / std::complex<double>(z.re, z.im);
        EXPECT_NEAR(got.re, expected.real(), 1e-15 * std::abs(expected));
        EXPECT_NEAR(got.im, expected.imag(), 1e-15 * std::abs(expected));
    }
}

TEST(ComplexHelpers, NormsAreScaledAndStartWhereAsked)
{
    const RoomComplex x[] = { { 3.0, 4.0 }, { 0.0, 0.0 }, { 5.0, 12.0 } };
    // The last argument is a one-based start: count 1 from position 3 reads just x[2] = 5 + 12i.
    EXPECT_EQ(complexVectorNormAt(2, x, 1), 5.0);
    EXPECT_EQ(complexVectorNormAt(1, x, 3), safeHypot(5.0, 12.0));
    EXPECT_NEAR(complexVectorNormAt(3, x, 1), std::sqrt(25.0 + 169.0), 1e-14);
    EXPECT_EQ(complexVectorNormAt(0, x, 1), 0.0);

    const RoomComplex huge[] = { { 1e300, 1e300 }, { 1e300, 0.0 } };
    // 1e286 is a relative error of about 1e-14 at this size. Summing squares without scaling would
    // overflow here and underflow to 0 in the next case.
    EXPECT_NEAR(complexVectorNormAt(2, huge, 1), std::sqrt(3.0) * 1e300, 1e286);
    const RoomComplex small[] = { { 1e-300, 0.0 }, { 0.0, 1e-300 } };
    EXPECT_NEAR(complexVectorNormAt(2, small, 1), std::sqrt(2.0) * 1e-300, 1e-314);

    // The leading 9 never counts and at most two entries after it do: count 1 gives 3, while
    // counts 3 and 7 both give hypot(3, 4) = 5 and leave out the 100.
    const double tail[] = { 9.0, 3.0, 4.0, 100.0 };
    EXPECT_EQ(tailNormOf3(3, tail), 5.0);
    EXPECT_EQ(tailNormOf3(1, tail), 3.0);
    EXPECT_EQ(tailNormOf3(0, tail), 0.0);
    EXPECT_EQ(tailNormOf3(7, tail), 5.0);
}

TEST(ComplexHelpers, MatrixProductMatchesTheReferenceAndMayAlias)
{
    const Eigen::MatrixXcd a = gaussianComplexMatrix(5, 3, 11u);
    const Eigen::MatrixXcd b = gaussianComplexMatrix(3, 4, 12u);
    ComplexMatrix A = fromEigen(a), B = fromEigen(b), C;
    complexMatrixMultiply(A, B, C);
    ASSERT_EQ(C.rows(), 5);
    ASSERT_EQ(C.cols(), 4);
    EXPECT_LT((toEigen(C) - a * b).norm(), 1e-13);

    // The output is also the left operand, and its shape goes from 5 x 3 to 5 x 4, so the product
    // must be finished before A is resized or written.
    complexMatrixMultiply(A, B, A);
    EXPECT_LT((toEigen(A) - a * b).norm(), 1e-13);

    // A 3 x 0 by 0 x 2 product has shape 3 x 2, and each entry is an empty sum, so the zeros must
    // be written explicitly.
    ComplexMatrix empty, right, product;
    empty.setSize2D(3, 0);
    right.setSize2D(0, 2);
    complexMatrixMultiply(empty, right, product);
    ASSERT_EQ(product.rows(), 3);
    ASSERT_EQ(product.cols(), 2);
    for (const RoomComplex& z : product)
        EXPECT_TRUE(z.re == 0.0 && z.im == 0.0);
}

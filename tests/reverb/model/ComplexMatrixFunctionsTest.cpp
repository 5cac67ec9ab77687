/*
 * Tests matrix powers, right division, least squares, LU factoring and inversion of complex
 * matrices. Diagonal inputs have answers known by hand and are often compared bit for bit, while
 * random inputs are checked through a defining equation, such as X A = B, or against Eigen. The
 * small helpers at the top build inputs, wrap the power call for Eigen operands and compare
 * results. Empty, singular and non-finite inputs pin down what callers get back when there is no
 * ordinary answer.
 */
#include "AlgebraTestSupport.h"

#include "reverb/model/ComplexMatrixFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace
{
using Cd = std::complex<double>;

// Starting from Eigen's zero matrix makes each off-diagonal entry a positive zero, which the
// bitwise comparisons below depend on.
ComplexMatrix diagonal(std::initializer_list<Cd> values)
{
    const int n = static_cast<int>(values.size());
    Eigen::MatrixXcd d = Eigen::MatrixXcd::Zero(n, n);
    int i = 0;
    for (const Cd& v : values)
    {
        d(i, i) = v;
        ++i;
    }
    return fromEigen(d);
}

Eigen::MatrixXcd power(const Eigen::MatrixXcd& a, double p)
{
    ComplexMatrix result;
    complexMatrixPower(fromEigen(a), p, result);
    return toEigen(result);
}

// Comparing bytes is stricter than ==, since it tells -0.0 from 0.0. The shapes are compared
// first, so memcmp runs only when both arrays hold the same number of elements.
bool bitIdentical(const ComplexMatrix& a, const ComplexMatrix& b)
{
    return a.rows() == b.rows() && a.cols() == b.cols()
           && std::memcmp(a.data(), b.data(), sizeof(RoomComplex) * static_cast<std::size_t>(a.size())) == 0;
}

// Well conditioned, eigenvalues near 1 (away from the branch cut).
Eigen::MatrixXcd nearIdentity(int n, unsigned seed)
{
    // Each entry gets Gaussian noise of deviation 0.15 in both parts, which spreads the
    // eigenvalues over a disc around 1 of radius about 0.15 * sqrt(2n): 0.6 for n = 8. Near n = 22
    // the disc would reach 0, and the principal roots would no longer be well behaved.
    return Eigen::MatrixXcd::Identity(n, n) + 0.15 * gaussianComplexMatrix(n, n, seed);
}
} // namespace

TEST(ComplexMatrixPower, ZeroAndOneAreExact)
{
    // The entry -1 lies on the branch cut and the others are not round numbers in polar form, so a
    // route through logarithms or eigenvectors would probably leave rounding in the result.
    // Exponents 0 and 1 must avoid that.
    const ComplexMatrix D = diagonal({ Cd(0.3, -0.9), Cd(-1.0, 0.0), Cd(0.0, 1.0) });
    ComplexMatrix P;
    complexMatrixPower(D, 0.0, P);
    EXPECT_TRUE(bitIdentical(P, diagonal({ 1.0, 1.0, 1.0 })));
    complexMatrixPower(D, 1.0, P);
    EXPECT_TRUE(bitIdentical(P, D));

    // Input and output are the same object. Since power 1 leaves it equal to D, the power 0 call
    // that follows starts from the same values.
    ComplexMatrix same = D;
    complexMatrixPower(same, 1.0, same);
    EXPECT_TRUE(bitIdentical(same, D));
    complexMatrixPower(same, 0.0, same);
    EXPECT_TRUE(bitIdentical(same, diagonal({ 1.0, 1.0, 1.0 })));
}

TEST(ComplexMatrixPower, FractionalPowersTakeThePrincipalBranch)
{
    // The square root of i is r + ri with r = 0.7071. The principal branch halves the angle pi of
    // -1 to give i, and takes a third of the angle of -8 to give 2 * exp(i pi / 3) = 1 + 1.732i,
    // not the real root -2.
    const double r = std::sqrt(0.5);
    const struct
    {
        const char* name;
        ComplexMatrix D;
        double p;
        ComplexMatrix expected;
    } cases[] = {
        { "diag(i, -i)^0.5", diagonal({ Cd(0, 1), Cd(0, -1) }), 0.5, diagonal({ Cd(r, r), Cd(r, -r) }) },
        { "diag(-1, 1)^0.5", diagonal({ -1.0, 1.0 }), 0.5, diagonal({ Cd(0, 1), 1.0 }) },
        { "diag(4, 9)^-0.5", diagonal({ 4.0, 9.0 }), -0.5, diagonal({ 0.5, 1.0 / 3.0 }) },
        { "diag(-8)^(1/3)", diagonal({ -8.0 }), 1.0 / 3.0, diagonal({ Cd(1.0, std::sqrt(3.0)) }) },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        ComplexMatrix P;
        complexMatrixPower(k.D, k.p, P);
        EXPECT_LT((toEigen(P) - toEigen(k.expected)).cwiseAbs().maxCoeff(), 1e-15);
    }
}

TEST(ComplexMatrixPower, FractionalPowerOfAGeneralMatrixSquaresBack)
{
    // Squaring back accepts any square root, so this checks accuracy on a full matrix; the choice
    // of branch is covered by the diagonal cases.
    const Eigen::MatrixXcd a = nearIdentity(8, 3u);
    const Eigen::MatrixXcd root = power(a, 0.5);
    EXPECT_LT((root * root - a).cwiseAbs().maxCoeff(), 1e-12);
    const Eigen::MatrixXcd third = power(a, 1.0 / 3.0);
    EXPECT_LT((third * third * third - a).cwiseAbs().maxCoeff(), 1e-12);
}

TEST(ComplexMatrixPower, IntegerPowersUseProductsAndInverses)
{
    const Eigen::MatrixXcd a = nearIdentity(5, 9u);
    const Eigen::MatrixXcd inverse = a.inverse();
    // The bounds loosen as more factors multiply their rounding errors. By repeated squaring, 7
    // (binary 111) takes in every square, while 5 (binary 101) skips one; negative exponents are
    // compared with products of Eigen's inverse.
    EXPECT_LT((power(a, 2.0) - a * a).cwiseAbs().maxCoeff(), 1e-14);
    EXPECT_LT((power(a, 3.0) - a * a * a).cwiseAbs().maxCoeff(), 1e-13);
    EXPECT_LT((power(a, 7.0) - a * a * a * a * a * a * a).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LT((power(a, -1.0) - inverse).cwiseAbs().maxCoeff(), 1e-13);
    EXPECT_LT((power(a, -2.0) - inverse * inverse).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LT((power(a, -5.0) - inverse * inverse * inverse * inverse * inverse).cwiseAbs().maxCoeff(), 1e-11);
}

TEST(ComplexMatrixPower, HugeExponentsHalveInDoubleArithmetic)
{
    // Powers of these entries repeat with period 4, so the exponent modulo 4 decides the answer.
    // 2^40 leaves 0 and gives the identity; 2^40 + 3 and 2147483647 both leave 3, giving -1 and
    // i^3 = -i. The larger exponents do not fit a 32-bit integer but are exact as doubles.
    const ComplexMatrix signs = diagonal({ 1.0, -1.0, Cd(0.0, 1.0) });
    ComplexMatrix P;
    complexMatrixPower(signs, std::ldexp(1.0, 40), P);
    EXPECT_TRUE(bitIdentical(P, diagonal({ 1.0, 1.0, 1.0 })));
    complexMatrixPower(signs, std::ldexp(1.0, 40) + 3.0, P);
    EXPECT_TRUE(bitIdentical(P, diagonal({ 1.0, -1.0, Cd(0.0, -1.0) })));
    complexMatrixPower(signs, 2147483647.0, P);
    EXPECT_TRUE(bitIdentical(P, diagonal({ 1.0, -1.0, Cd(0.0, -1.0) })));
    // 2^33 + 1 leaves 1 modulo 4, and the inverse of i is -i. The comparison is by distance, so
    // the sign of a zero does not matter here.
    complexMatrixPower(signs, -(std::ldexp(1.0, 33) + 1.0), P);
    EXPECT_LT((toEigen(P) - toEigen(diagonal({ 1.0, -1.0, Cd(0.0, -1.0) }))).cwiseAbs().maxCoeff(), 1e-15);

    // An infinite exponent has no parity and stays infinite when halved, so the call must end by
    // itself and fill the whole 3 x 3 result with NaN, off-diagonal entries included.
    complexMatrixPower(signs, std::numeric_limits<double>::infinity(), P);
    ASSERT_EQ(P.size(), 9);
    for (const RoomComplex& z : P)
        EXPECT_TRUE(std::isnan(z.re));
}

TEST(ComplexMatrixPower, NonFiniteInputGivesNaN)
{
    ComplexMatrix A = fromEigen(nearIdentity(3, 4u));
    // One bad entry has to spoil the entire result: each element must have at least one non-finite
    // part, so no plausible number is left among the others.
    A(1, 2) = { std::numeric_limits<double>::quiet_NaN(), 0.0 };
    ComplexMatrix P;
    complexMatrixPower(A, 0.5, P);
    ASSERT_EQ(P.size(), 9);
    for (const RoomComplex& z : P)
        EXPECT_FALSE(std::isfinite(z.re) && std::isfinite(z.im));
}

TEST(ComplexRightDivide, SquareDivisorSolvesXTimesAEqualsB)
{
    // X takes its rows from B and its columns from the rows of A, so 3 x 7 divided by 7 x 7 is 3 x
    // 7.
    const Eigen::MatrixXcd a = gaussianComplexMatrix(7, 7, 61u);
    const Eigen::MatrixXcd b = gaussianComplexMatrix(3, 7, 62u);
    ComplexMatrix X;
    complexRightDivide(fromEigen(b), fromEigen(a), X);
    ASSERT_EQ(X.rows(), 3);
    ASSERT_EQ(X.cols(), 7);
    EXPECT_LT((toEigen(X) * a - b).cwiseAbs().maxCoeff(), 1e-12);

    // Dividing by the identity changes nothing, bit for bit.
    const ComplexMatrix B = fromEigen(b);
    // fromEigen is overloaded for real and complex matrices; the explicit MatrixXcd turns Eigen's
    // lazy Identity expression into a type that selects the complex one.
    complexRightDivide(B, fromEigen(Eigen::MatrixXcd(Eigen::MatrixXcd::Identity(7, 7))), X);
    EXPECT_TRUE(bitIdentical(X, B));

    // A pivoting divisor: every row exchange must be undone on the columns.
    const Eigen::MatrixXcd swapped = (Eigen::MatrixXcd(3, 3) << 0, 1, 0, 0, 0, 2, 3, 0, 0).finished();
    const Eigen::MatrixXcd c = gaussianComplexMatrix(2, 3, 63u);
    // Written out, X * swapped = c means X = [c1, c2 / 2, c0 / 3] in terms of the zero-based
    // columns of c. Leaving out or reordering an exchange would put a column in the wrong place.
    complexRightDivide(fromEigen(c), fromEigen(swapped), X);
    EXPECT_LT((toEigen(X) * swapped - c).cwiseAbs().maxCoeff(), 1e-15);
}

TEST(ComplexRightDivide, EmptyOperandsGiveZeroResultsOfTheRightShape)
{
    ComplexMatrix B, A, X;
    // Only the column counts have to agree. A 0 x 4 dividend over a 3 x 4 divisor gives 0 x 3, and
    // 2 x 4 over 0 x 4 gives 2 x 0.
    B.setSize2D(0, 4);
    A = fromEigen(gaussianComplexMatrix(3, 4, 64u));
    complexRightDivide(B, A, X);
    EXPECT_EQ(X.rows(), 0);
    EXPECT_EQ(X.cols(), 3);

    B = fromEigen(gaussianComplexMatrix(2, 4, 65u));
    A.setSize2D(0, 4);
    complexRightDivide(B, A, X);
    EXPECT_EQ(X.rows(), 2);
    EXPECT_EQ(X.cols(), 0);
}

TEST(ComplexRightDivide, NonSquareDivisorGivesTheLeastSquaresSolution)
{
    // X A = B with A 3 x 5 of full row rank: X = B A^H (A A^H)^-1.
    const Eigen::MatrixXcd a = gaussianComplexMatrix(3, 5, 66u);
    // Each row of X has 3 unknowns and 5 equations, so in general no exact solution exists. The
    // normal equations are usable as the reference because A A^H is a small 3 x 3 matrix of full
    // rank.
    const Eigen::MatrixXcd b = gaussianComplexMatrix(2, 5, 67u);
    ComplexMatrix X;
    complexRightDivide(fromEigen(b), fromEigen(a), X);
    ASSERT_EQ(X.rows(), 2);
    ASSERT_EQ(X.cols(), 3);
    const Eigen::MatrixXcd expected = b * a.adjoint() * (a * a.adjoint()).inverse();
    EXPECT_LT((toEigen(X) - expected).cwiseAbs().maxCoeff(), 1e-12);
}

TEST(ComplexLeastSquaresQr, OverdeterminedAndRankDeficientSystems)
{
    const Eigen::MatrixXcd a = gaussianComplexMatrix(8, 3, 71u);
    const Eigen::MatrixXcd b = gaussianComplexMatrix(8, 2, 72u);
    ComplexMatrix X;
    complexLeastSquaresQr(fromEigen(a), fromEigen(b), X);
    const Eigen::MatrixXcd reference = a.colPivHouseholderQr().solve(b);
    EXPECT_LT((toEigen(X) - reference).cwiseAbs().maxCoeff(), 1e-12);

    // Rank 2 in 4 columns: the residual is still orthogonal to the range.
    const Eigen::MatrixXcd low = gaussianComplexMatrix(6, 2, 73u) * gaussianComplexMatrix(2, 4, 74u);
    const Eigen::MatrixXcd rhs = gaussianComplexMatrix(6, 1, 75u);
    complexLeastSquaresQr(fromEigen(low), fromEigen(rhs), X);
    const Eigen::MatrixXcd x = toEigen(X);
    // A^H (A x - b) = 0 holds for every least squares minimiser, so this check works although a
    // rank-deficient system has infinitely many of them.
    EXPECT_LT((low.adjoint() * (low * x - rhs)).cwiseAbs().maxCoeff(), 1e-11);
    // Rank 2 determines two unknowns, and a basic solution leaves the other two at exactly 0. A
    // minimum-norm solution would pass the residual check above but generally has no zero entries.
    int zeros = 0;
    for (int i = 0; i < 4; ++i)
        zeros += x(i, 0) == Cd(0.0, 0.0) ? 1 : 0;
    EXPECT_EQ(zeros, 2); // a basic solution
}

TEST(ComplexLuFactor, PivotsAndFactors)
{
    Eigen::MatrixXcd swap = (Eigen::MatrixXcd(2, 2) << 0, 1, 1, 0).finished();
    ComplexMatrix S = fromEigen(swap);
    RoomArray<std::int32_t> pivots;
    EXPECT_EQ(complexLuFactor(2, 2, S.data(), 2, pivots), 0);
    ASSERT_EQ(pivots.size(), 2);
    // Pivots are one-based row numbers. Step 1 exchanges rows 1 and 2, and step 2 exchanges row 2
    // with itself.
    EXPECT_EQ(pivots[0], 2);
    EXPECT_EQ(pivots[1], 2);

    const Eigen::MatrixXcd a = gaussianComplexMatrix(6, 6, 81u);
    ComplexMatrix F = fromEigen(a);
    EXPECT_EQ(complexLuFactor(6, 6, F.data(), 6, pivots), 0);
    const Eigen::MatrixXcd f = toEigen(F);
    // Both factors share one array: U on and above the diagonal, L below it, with the unit
    // diagonal of L implied and added back here.
    const Eigen::MatrixXcd L = Eigen::MatrixXcd(f.triangularView<Eigen::StrictlyLower>()) + Eigen::MatrixXcd::Identity(6, 6);
    const Eigen::MatrixXcd U = f.triangularView<Eigen::Upper>();
    Eigen::MatrixXcd pa = a;
    // The pivots are a sequence of exchanges, not a permutation vector, so they must be replayed
    // from the first step onwards; another order would give a different row arrangement.
    for (int k = 0; k < 6; ++k)
        pa.row(k).swap(pa.row(pivots[k] - 1));
    EXPECT_LT((L * U - pa).cwiseAbs().maxCoeff(), 1e-13);

    // Row operations leave a zero column at zero, so the third pivot is exactly 0 and its
    // one-based position is returned.
    Eigen::MatrixXcd singular = a;
    singular.col(2).setZero();
    ComplexMatrix G = fromEigen(singular);
    EXPECT_EQ(complexLuFactor(6, 6, G.data(), 6, pivots), 3);
}

TEST(ComplexInverse, InvertsAndLetsASingularMatrixShow)
{
    const Eigen::MatrixXcd a = gaussianComplexMatrix(9, 9, 91u);
    ComplexMatrix X;
    complexInverse(fromEigen(a), X);
    EXPECT_LT((toEigen(X) * a - Eigen::MatrixXcd::Identity(9, 9)).cwiseAbs().maxCoeff(), 1e-12);

    // X still holds the 9 x 9 inverse from above, so the call has to shrink it to empty.
    ComplexMatrix empty;
    empty.setSize2D(0, 0);
    complexInverse(empty, X);
    EXPECT_EQ(X.size(), 0);

    // A zero row stays zero through elimination and produces a zero pivot. The failure must be
    // visible in the values themselves, so at least one element has to come out infinite or NaN.
    Eigen::MatrixXcd singular = a;
    singular.row(4).setZero();
    complexInverse(fromEigen(singular), X);
    bool nonFinite = false;
    for (const RoomComplex& z : X)
        nonFinite = nonFinite || ! std::isfinite(z.re) || ! std::isfinite(z.im);
    EXPECT_TRUE(nonFinite);
}

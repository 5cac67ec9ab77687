/*
 * Checks the decomposition by its defining properties, since the signs of singular vectors are not
 * unique: orthogonal U and V, sorted non-negative values, and a product that gives the input back.
 * Eigen supplies independent singular values and the polar factor as references. Square, tall,
 * wide, rank-deficient, empty and NaN inputs are covered, and the last test drives the norm,
 * rotation and axpy helpers directly.
 */
#include "AlgebraTestSupport.h"
#include "TestArrays.h"

#include "reverb/model/SingularValueDecomposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// U and V are full square factors and s holds only the min(rows, cols) singular values.
struct Svd
{
    RoomArray<double> U, s, V;
};

Svd decompose(const RoomArray<double>& A)
{
    Svd out;
    singularValueDecomposition(A, out.U, out.s, out.V);
    return out;
}

Eigen::MatrixXd reconstruct(const Svd& d, Eigen::Index rows, Eigen::Index cols)
{
    // S has to be rows x cols, padded with zeros, because U and V are both square: for a 7 x 4
    // input the product is 7x7 * 7x4 * 4x4.
    Eigen::MatrixXd S = Eigen::MatrixXd::Zero(rows, cols);
    for (std::int32_t i = 0; i < d.s.size(); ++i)
        S(i, i) = d.s[i];
    return toEigen(d.U) * S * toEigen(d.V).transpose();
}

// Largest absolute entry of Q^T Q - I, zero when the columns are exactly orthonormal.
double orthogonalityError(const RoomArray<double>& Q)
{
    const Eigen::MatrixXd q = toEigen(Q);
    return (q.transpose() * q - Eigen::MatrixXd::Identity(q.cols(), q.cols())).cwiseAbs().maxCoeff();
}
} // namespace

TEST(SingularValueDecomposition, DiagonalGivesSortedValuesAndSignedPermutations)
{
    const RoomArray<double> A = makeMatrix(3, 3, { 3, 0, 0, 0, -5, 0, 0, 0, 1 });
    const Svd d = decompose(A);
    // Singular values are magnitudes, so -5 gives 5 and its sign must reappear in U or V. That is
    // why the entries below may be -1 as well as 1.
    EXPECT_TRUE(sameElements(d.s, { 5, 3, 1 }, 1e-15));
    for (const RoomArray<double>* Q : { &d.U, &d.V })
        for (double x : *Q)
            EXPECT_TRUE(x == 0.0 || std::fabs(x) == 1.0) << x;
    EXPECT_LT((reconstruct(d, 3, 3) - toEigen(A)).cwiseAbs().maxCoeff(), 1e-14);
}

TEST(SingularValueDecomposition, GaussianMatricesReconstructWithOrthogonalFactors)
{
    const struct
    {
        int rows, cols;
    } shapes[] = { { 64, 64 }, { 7, 4 }, { 4, 7 }, { 1, 5 }, { 5, 1 }, { 2, 2 }, { 9, 8 } };
    // Each shape gets its own seed, and thus its own matrix, yet runs are repeatable.
    unsigned seed = 1u;
    for (const auto& shape : shapes)
    {
        const Eigen::MatrixXd a = gaussianMatrix(shape.rows, shape.cols, seed++);
        const RoomArray<double> A = fromEigen(a);
        const Svd d = decompose(A);
        SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols);
        ASSERT_EQ(d.U.rows(), shape.rows);
        ASSERT_EQ(d.U.cols(), shape.rows);
        ASSERT_EQ(d.V.rows(), shape.cols);
        ASSERT_EQ(d.V.cols(), shape.cols);
        ASSERT_EQ(d.s.size(), std::min(shape.rows, shape.cols));
        EXPECT_LT(orthogonalityError(d.U), 1e-13);
        EXPECT_LT(orthogonalityError(d.V), 1e-13);
        EXPECT_LT((reconstruct(d, shape.rows, shape.cols) - a).cwiseAbs().maxCoeff(), 1e-12);

        const Eigen::VectorXd reference = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues();
        for (std::int32_t i = 0; i < d.s.size(); ++i)
        {
            EXPECT_GE(d.s[i], 0.0);
            if (i > 0)
            {
                EXPECT_LE(d.s[i], d.s[i - 1]);
            }
            // The error is measured against the largest singular value, because small ones cannot
            // be expected to reach the same relative accuracy.
            EXPECT_NEAR(d.s[i], reference(i), 1e-12 * reference(0));
        }
    }
}

TEST(SingularValueDecomposition, PolarFactorOfASquareGaussianIsOrthogonal)
{
    const Eigen::MatrixXd a = gaussianMatrix(64, 64, 77u);
    const Svd d = decompose(fromEigen(a));
    // Flipping column k of U together with column k of V leaves this product unchanged, so it can
    // be compared directly.
    const Eigen::MatrixXd q = toEigen(d.U) * toEigen(d.V).transpose();
    EXPECT_LT((q.transpose() * q - Eigen::MatrixXd::Identity(64, 64)).cwiseAbs().maxCoeff(), 1e-13);

    // The polar factor A (A^T A)^(-1/2), independent of the SVD's sign choices.
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> gram(a.transpose() * a);
    // The inverse root exists only if a has full rank. Forming A^T A squares the condition number,
    // so the comparison is looser, 1e-10 instead of 1e-13.
    const Eigen::MatrixXd polar = a * gram.operatorInverseSqrt();
    EXPECT_LT((q - polar).cwiseAbs().maxCoeff(), 1e-10);
}

TEST(SingularValueDecomposition, RankDeficientMatrixHasZeroTrailingValues)
{
    // A 6 x 3 times a 3 x 6 matrix has rank 3 at most, leaving three values that are zero up to
    // rounding. The orthogonality checks then show that the columns belonging to them are still
    // proper unit vectors.
    const Eigen::MatrixXd a = gaussianMatrix(6, 3, 5u) * gaussianMatrix(3, 6, 6u);
    const Svd d = decompose(fromEigen(a));
    for (int i = 3; i < 6; ++i)
        EXPECT_LE(d.s[i], 1e-14 * d.s[0] * 6) << i;
    EXPECT_GT(d.s[2], 1e-3);
    EXPECT_LT(orthogonalityError(d.U), 1e-13);
    EXPECT_LT(orthogonalityError(d.V), 1e-13);
    EXPECT_LT((reconstruct(d, 6, 6) - a).cwiseAbs().maxCoeff(), 1e-12 * d.s[0]);
}

TEST(SingularValueDecomposition, EmptyAndNonFiniteInputEndWithoutHanging)
{
    RoomArray<double> A;
    // With no rows there is nothing to rotate: U is 0 x 0, s is empty and V must still be a valid
    // 3 x 3 orthogonal matrix, the identity.
    A.setSize2D(0, 3);
    const Svd d = decompose(A);
    EXPECT_EQ(d.U.rows(), 0);
    EXPECT_EQ(d.s.size(), 0);
    EXPECT_TRUE(sameElements(d.V, { 1, 0, 0, 0, 1, 0, 0, 0, 1 }));

    // NaN never deflates: the sweep limit ends the iteration.
    RoomArray<double> B = fromEigen(gaussianMatrix(5, 5, 9u));
    B(2, 3) = std::numeric_limits<double>::quiet_NaN();
    const Svd n = decompose(B);
    // Only the size is checked, since the values mean nothing with a NaN in the input; getting
    // here at all is the point.
    EXPECT_EQ(n.s.size(), 5);
}

TEST(SingularValueDecomposition, NormAndRotationHelpers)
{
    const double small[] = { 1e-300, 1e-300 };
    EXPECT_NEAR(vectorNormAt(2, small, 1), 1e-300 * std::sqrt(2.0), 1e-315);
    // The start position is one-based, so starting at 2 skips the 7. Squaring 1e300 would overflow
    // and squaring 1e-300 would vanish, so the norm has to be scaled.
    const double huge[] = { 7.0, 1e300, 1e300 };
    EXPECT_NEAR(vectorNormAt(2, huge, 2), 1e300 * std::sqrt(2.0), 1e285);
    EXPECT_EQ(vectorNormAt(1, huge, 1), 7.0);
    EXPECT_EQ(vectorNormAt(0, huge, 1), 0.0);

    double a = 0.0, b = 0.0;
    GivensResult g = givensRotation(a, b);
    EXPECT_EQ(g.c, 1.0);
    EXPECT_EQ(g.s, 0.0);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);

    a = 3.0;
    b = 4.0;
    // The call overwrites both arguments: a becomes the length 5, and b becomes 1 / c with c = 3 /
    // 5 and s = 4 / 5.
    g = givensRotation(a, b);
    EXPECT_DOUBLE_EQ(a, 5.0);
    EXPECT_DOUBLE_EQ(g.c, 0.6);
    EXPECT_DOUBLE_EQ(g.s, 0.8);
    EXPECT_DOUBLE_EQ(b, 1.0 / 0.6);

    a = -4.0;
    b = 3.0;
    g = givensRotation(a, b);
    EXPECT_DOUBLE_EQ(a, -5.0);
    // The inputs appear as literals because a and b no longer hold them. With c = 0.8 and s = -0.6
    // the rotation gives -3.2 - 1.8 = -5 and -2.4 + 2.4 = 0.
    EXPECT_DOUBLE_EQ(g.c * -4.0 + g.s * 3.0, -5.0);
    EXPECT_NEAR(-g.s * -4.0 + g.c * 3.0, 0.0, 1e-15);

    double y[] = { 1.0, 2.0, 3.0, 4.0 };
    const double x[] = { 10.0, 20.0 };
    // Adds 0.5 * x to the two elements from one-based position 3: 3 + 5 = 8 and 4 + 10 = 14.
    axpyBetween(2, 0.5, x, 1, y, 3);
    EXPECT_TRUE(sameElements(makeVector({ y[0], y[1], y[2], y[3] }), { 1, 2, 8, 14 }));
    // Source and target lie in the same array: y[2] += 2 * y[0] gives 10 and y[3] += 2 * y[1]
    // gives 18.
    axpyWithin(2, 2.0, 1, y, 3);
    EXPECT_TRUE(sameElements(makeVector({ y[0], y[1], y[2], y[3] }), { 1, 2, 10, 18 }));
}

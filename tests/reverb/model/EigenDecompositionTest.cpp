/*
 * Checks eigenDecomposition and the solvers beneath it by the properties a decomposition must
 * have, and against Eigen's own solvers as an independent reference. decompose() converts an Eigen
 * matrix to the model's arrays, runs the routine and converts back; expectEigenpairs() then tests
 * the result without assuming an order of eigenvalues. The inputs are chosen to reach the
 * symmetric, Hermitian, general real and general complex cases, plus defective, badly scaled,
 * non-finite and malformed ones. The last two tests call the lower solvers directly, because their
 * failure results differ in form.
 */
#include "AlgebraTestSupport.h"
#include "TestArrays.h"

#include "reverb/model/EigenDecomposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
using Cd = std::complex<double>;

// Column j of W is the eigenvector for D(j, j); D is a full matrix that is zero off its diagonal.
struct Decomposition
{
    Eigen::MatrixXcd W, D;
};

// The result is complex even for real input, since a real matrix can have complex conjugate pairs
// of eigenvalues.
Decomposition decompose(const Eigen::MatrixXd& a)
{
    ComplexMatrix W, D;
    eigenDecomposition(fromEigen(a), W, D);
    return { toEigen(W), toEigen(D) };
}

Decomposition decompose(const Eigen::MatrixXcd& a)
{
    ComplexMatrix W, D;
    eigenDecomposition(fromEigen(a), W, D);
    return { toEigen(W), toEigen(D) };
}

// Checks a * W = W * D column by column. A failed ASSERT leaves just this helper, so the calling
// test carries on.
void expectEigenpairs(const Eigen::MatrixXcd& a, const Decomposition& d, double tolerance)
{
    const Eigen::Index n = a.rows();
    ASSERT_EQ(d.W.rows(), n);
    ASSERT_EQ(d.D.rows(), n);
    for (Eigen::Index c = 0; c < n; ++c)
        for (Eigen::Index r = 0; r < n; ++r)
            if (r != c)
            {
                ASSERT_EQ(std::abs(d.D(r, c)), 0.0);
            }
    // Without the length check a zero column in W would satisfy the residual test below.
    for (Eigen::Index j = 0; j < n; ++j)
        EXPECT_NEAR(d.W.col(j).norm(), 1.0, 1e-14) << j;
    // The bound grows with the size of the matrix; the added 1 keeps it above zero for a zero
    // matrix.
    EXPECT_LT((a * d.W - d.W * d.D).cwiseAbs().maxCoeff(), tolerance * (1.0 + a.norm()));
}
} // namespace

TEST(EigenDecomposition, QuarterTurnHasEigenvaluesPlusMinusI)
{
    const Eigen::MatrixXd a = (Eigen::MatrixXd(2, 2) << 0, -1, 1, 0).finished();
    const Decomposition d = decompose(a);
    expectEigenpairs(a.cast<Cd>(), d, 1e-15);
    // The characteristic polynomial is x^2 + 1, so real input must yield i and -i.
    Eigen::Vector2cd expected(Cd(0, 1), Cd(0, -1));
    EXPECT_LT(eigenvalueDistance(d.D.diagonal(), expected), 1e-15);
}

TEST(EigenDecomposition, SymmetricInputTakesTheRealOrthogonalPath)
{
    for (int n : { 1, 2, 10, 33 })
    {
        Eigen::MatrixXd a = gaussianMatrix(n, n, 100u + unsigned(n));
        // eval() builds the sum in a temporary; assigning straight to a would overwrite elements
        // that the transpose still has to read.
        a = (a + a.transpose()).eval();
        // The identity has a repeated eigenvalue, so its eigenvectors are not unique, yet the
        // routine must still return an orthogonal set.
        if (n == 2)
            a = Eigen::MatrixXd::Identity(2, 2);
        const Decomposition d = decompose(a);
        SCOPED_TRACE(n);
        // Exact zeros, not small values: the symmetric case has to stay in real arithmetic
        // throughout.
        for (Eigen::Index i = 0; i < d.W.size(); ++i)
            ASSERT_EQ(d.W.data()[i].imag(), 0.0);
        for (Eigen::Index i = 0; i < d.D.size(); ++i)
            ASSERT_EQ(d.D.data()[i].imag(), 0.0);
        const Eigen::MatrixXd w = d.W.real();
        EXPECT_LT((w.transpose() * w - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
        expectEigenpairs(a.cast<Cd>(), d, 1e-13);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> reference(a);
        EXPECT_LT(eigenvalueDistance(d.D.diagonal(), reference.eigenvalues().cast<Cd>()), 1e-12 * (1 + a.norm()));
    }
}

TEST(EigenDecomposition, NonFiniteElementGivesNaNWithoutIterating)
{
    for (double bad : { notANumber, std::numeric_limits<double>::infinity() })
    {
        Eigen::MatrixXd a = gaussianMatrix(4, 4, 7u);
        // One bad element off the diagonal must turn the whole of W and the diagonal of D into
        // NaN, while the imaginary parts and the rest of D stay zero.
        a(2, 1) = bad;
        const Decomposition d = decompose(a);
        for (Eigen::Index i = 0; i < d.W.size(); ++i)
        {
            EXPECT_TRUE(std::isnan(d.W.data()[i].real()));
            EXPECT_EQ(d.W.data()[i].imag(), 0.0);
        }
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                if (r == c)
                {
                    EXPECT_TRUE(std::isnan(d.D(r, c).real()));
                }
                else
                {
                    EXPECT_EQ(std::abs(d.D(r, c)), 0.0);
                }
                EXPECT_EQ(d.D(r, c).imag(), 0.0);
            }
    }
}

TEST(EigenDecomposition, RandomOrthogonalHasUnitEigenvaluesAndUnitaryVectors)
{
    const int n = 64;
    const Eigen::MatrixXd q = randomOrthogonal(n, 5u);
    const Decomposition d = decompose(q);
    expectEigenpairs(q.cast<Cd>(), d, 1e-13);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(std::abs(d.D(i, i)), 1.0, 1e-13) << i;
    // An orthogonal matrix is normal, so eigenvectors of distinct eigenvalues are orthogonal.
    // Closely spaced eigenvalues weaken that numerically, hence a wider bound than for the
    // residual.
    EXPECT_LT((d.W.adjoint() * d.W - Eigen::MatrixXcd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-10);
    EXPECT_LT(eigenvalueDistance(d.D.diagonal(), Eigen::EigenSolver<Eigen::MatrixXd>(q, false).eigenvalues()), 1e-12);
}

TEST(EigenDecomposition, GeneralMatricesMatchTheReference)
{
    // valueTolerance is an absolute error, so it has to follow the scale of the matrix, as in the
    // last two cases. "complex pairs" has the eigenvalues 1 + 2i, 1 - 2i and 3.
    const struct
    {
        const char* name;
        Eigen::MatrixXd a;
        double valueTolerance;
    } cases[] = {
        { "gaussian 30", gaussianMatrix(30, 30, 17u), 1e-10 },
        { "complex pairs", (Eigen::MatrixXd(3, 3) << 1, -2, 0, 2, 1, 0, 0, 0, 3).finished(), 1e-14 },
        { "triangular (balanced away)", (Eigen::MatrixXd(4, 4) << 1, 2, 3, 4, 0, 5, 6, 7, 0, 0, -1, 8, 0, 0, 0, 2).finished(), 1e-14 },
        { "lower triangular (balanced with exchanges)", (Eigen::MatrixXd(4, 4) << 1, 0, 0, 0, 2, 5, 0, 0, 3, 6, -1, 0, 4, 7, 8, 2).finished(), 1e-14 },
        { "isolated row and column", [] {
              // Row 1 and column 4 are cleared except for their diagonal elements, so 4 and -2 are
              // eigenvalues by themselves and can be split off before any iteration.
              Eigen::MatrixXd m = gaussianMatrix(6, 6, 29u);
              m.row(1).setZero();
              m(1, 1) = 4.0;
              m.col(4).setZero();
              m(4, 4) = -2.0;
              return m;
          }(), 1e-12 },
        { "Jordan block", (Eigen::MatrixXd(2, 2) << 2, 1, 0, 2).finished(), 1e-14 },
        { "hidden Jordan block", [] {
              // A similarity transform hides a double eigenvalue 2 that has a single eigenvector.
              // A rounding error e moves such an eigenvalue by about sqrt(e), near 1e-8, which is
              // why this case is allowed 1e-6.
              const Eigen::MatrixXd s = gaussianMatrix(3, 3, 19u);
              const Eigen::MatrixXd j = (Eigen::MatrixXd(3, 3) << 2, 1, 0, 0, 2, 0, 0, 0, -1).finished();
              return Eigen::MatrixXd(s * j * s.inverse());
          }(), 1e-6 },
        { "tiny scale", 1e-200 * gaussianMatrix(6, 6, 23u), 1e-210 },
        { "huge scale", 1e200 * gaussianMatrix(6, 6, 23u), 1e190 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        const Decomposition d = decompose(k.a);
        ASSERT_TRUE(d.W.allFinite());
        ASSERT_TRUE(d.D.allFinite());
        const Eigen::VectorXcd reference = Eigen::EigenSolver<Eigen::MatrixXd>(k.a, false).eigenvalues();
        EXPECT_LT(eigenvalueDistance(d.D.diagonal(), reference), k.valueTolerance);
        const double scale = k.a.cwiseAbs().maxCoeff(); // norm() would underflow at 1e-200
        // Scaling a matrix scales its eigenvalues and leaves its eigenvectors alone, so D is
        // divided by the same factor and W is used as it is.
        const Eigen::MatrixXcd a = k.a.cast<Cd>() * (1.0 / scale);
        expectEigenpairs(a, { d.W, d.D * (1.0 / scale) }, 1e-12);
    }
}

TEST(EigenDecomposition, DefectiveJordanBlockGivesItsEigenvalueExactly)
{
    const Eigen::MatrixXd a = (Eigen::MatrixXd(2, 2) << 2, 1, 0, 2).finished();
    const Decomposition d = decompose(a);
    EXPECT_EQ(d.D(0, 0), Cd(2.0, 0.0));
    EXPECT_EQ(d.D(1, 1), Cd(2.0, 0.0));
    // Both eigenvectors lie along e1.
    EXPECT_NEAR(std::abs(d.W(0, 0)), 1.0, 1e-15);
    // The block has a single eigenvector direction, so the second column nearly repeats the first
    // and W is close to singular; code that inverts W cannot rely on it here. The second column
    // gets the looser bound.
    EXPECT_NEAR(std::abs(d.W(0, 1)), 1.0, 1e-8);
}

TEST(EigenDecomposition, ComplexInputTakesTheHermitianOrQzPath)
{
    Eigen::MatrixXcd h = gaussianComplexMatrix(6, 6, 41u);
    h = (h + h.adjoint()).eval();
    Decomposition d = decompose(h);
    // A Hermitian matrix has real eigenvalues, and they must come back with imaginary parts of
    // exactly zero.
    for (Eigen::Index i = 0; i < d.D.size(); ++i)
        ASSERT_EQ(d.D.data()[i].imag(), 0.0);
    EXPECT_LT((d.W.adjoint() * d.W - Eigen::MatrixXcd::Identity(6, 6)).cwiseAbs().maxCoeff(), 1e-13);
    expectEigenpairs(h, d, 1e-13);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXcd> reference(h);
    EXPECT_LT(eigenvalueDistance(d.D.diagonal(), reference.eigenvalues().cast<Cd>()), 1e-12);

    const Eigen::MatrixXcd g = gaussianComplexMatrix(9, 9, 43u);
    d = decompose(g);
    expectEigenpairs(g, d, 1e-12);
    EXPECT_LT(eigenvalueDistance(d.D.diagonal(), Eigen::ComplexEigenSolver<Eigen::MatrixXcd>(g, false).eigenvalues()),
              1e-10);

    Eigen::MatrixXcd bad = g;
    // The real part is finite, so a check that looks at real parts alone would let this element
    // through.
    bad(4, 4) = Cd(1.0, notANumber);
    d = decompose(bad);
    EXPECT_TRUE(std::isnan(d.W(0, 0).real()));
    EXPECT_TRUE(std::isnan(d.D(3, 3).real()));
    EXPECT_EQ(std::abs(d.D(3, 2)), 0.0);
}

TEST(EigenDecomposition, EmptyAndMalformedInput)
{
    ComplexMatrix W, D;
    RoomArray<double> empty;
    empty.setSize2D(0, 0);
    eigenDecomposition(empty, W, D);
    EXPECT_EQ(W.size(), 0);
    EXPECT_EQ(D.size(), 0);

    RoomArray<double> wide;
    // For input that is not square, the result is square with the row count as its order and holds
    // NaN on the diagonal of D, so callers can still index it.
    wide.setSize2D(2, 3);
    wide.fill(1.0);
    eigenDecomposition(wide, W, D);
    ASSERT_EQ(W.rows(), 2);
    ASSERT_EQ(W.cols(), 2);
    EXPECT_TRUE(std::isnan(D(0, 0).re));
}

TEST(GeneralizedEigenQz, ReportsSuccessAndNonFiniteInput)
{
    ComplexMatrix A = fromEigen(gaussianComplexMatrix(5, 5, 51u)), alpha, beta, V;
    EXPECT_EQ(generalizedEigenQz(A, alpha, beta, V), 0);
    // The eigenvalues are the quotients alpha / beta, so a positive beta keeps that division
    // defined.
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_GT(beta[i].re, 0.0);
    A(1, 1) = { std::numeric_limits<double>::infinity(), 0.0 };
    EXPECT_NE(generalizedEigenQz(A, alpha, beta, V), 0);
    // The outputs still hold the first run's values on entry, so finding NaN shows that a failed
    // call overwrites them.
    EXPECT_TRUE(std::isnan(alpha[0].re));
    EXPECT_TRUE(std::isnan(V(2, 3).re));
}

TEST(EigenDecomposition, SchurPathsGiveTheirNaNFormForNonFiniteInput)
{
    RoomArray<double> A = fromEigen(gaussianMatrix(4, 4, 3u)), V, D;
    A(0, 3) = notANumber;
    symmetricEigen(A, V, D);
    for (std::int32_t c = 0; c < 4; ++c)
        for (std::int32_t r = 0; r < 4; ++r)
        {
            // The failure form of V is zero below the first subdiagonal and NaN elsewhere: for
            // order 4 the zeros are (2,0), (3,0) and (3,1). eigenDecomposition differs in that its
            // whole W becomes NaN.
            if (r > c + 1)
            {
                EXPECT_EQ(V(r, c), 0.0);
            }
            else
            {
                EXPECT_TRUE(std::isnan(V(r, c)));
            }
            EXPECT_EQ(std::isnan(D(r, c)), r == c);
        }

    ComplexMatrix H = fromEigen(gaussianComplexMatrix(3, 3, 4u)), W, E;
    H(1, 2) = { 0.0, std::numeric_limits<double>::infinity() };
    hermitianEigen(H, W, E);
    EXPECT_TRUE(std::isnan(W(0, 0).re));
    // The Hermitian solver follows the same pattern: row 2 lies below the first subdiagonal of
    // column 0.
    EXPECT_EQ(W(2, 0).re, 0.0);
    EXPECT_TRUE(std::isnan(E(1, 1).re));
    EXPECT_EQ(E(0, 1).re, 0.0);
}

/*
 * Tests the building blocks of the dense eigenvalue solvers: real and complex Schur iterations, 2
 * x 2 standardisation, Householder reflectors, plane rotations, balancing, the QZ iteration and
 * eigenvectors of triangular matrices. Iterations start from a Hessenberg matrix and an identity Z
 * that gathers the transformations. A result passes when Z stays orthogonal or unitary, Z T Z^H
 * gives back the input and the eigenvalues agree with Eigen's in any order. Extreme scales, NaN
 * entries and mismatched shapes cover the limits of each kernel.
 */
#include "AlgebraTestSupport.h"
#include "TestArrays.h"

#include "reverb/model/DenseEigenKernels.h"
#include "reverb/model/VectorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
using Cd = std::complex<double>;

// Clears everything below the first subdiagonal, the form on which the Schur iterations are run
// here.
Eigen::MatrixXd upperHessenberg(int n, unsigned seed)
{
    Eigen::MatrixXd h = gaussianMatrix(n, n, seed);
    for (int c = 0; c < n; ++c)
        for (int r = c + 2; r < n; ++r)
            h(r, c) = 0.0;
    return h;
}

Eigen::MatrixXcd upperHessenbergComplex(int n, unsigned seed)
{
    Eigen::MatrixXcd h = gaussianComplexMatrix(n, n, seed);
    for (int c = 0; c < n; ++c)
        for (int r = c + 2; r < n; ++r)
            h(r, c) = 0.0;
    return h;
}

// Eigenvalues of a real quasi-triangular Schur form (1 x 1 and 2 x 2 blocks).
Eigen::VectorXcd schurEigenvalues(const Eigen::MatrixXd& t)
{
    const Eigen::Index n = t.rows();
    Eigen::VectorXcd values(n);
    for (Eigen::Index i = 0; i < n;)
    {
        // An exact comparison is enough because a converged entry must have been written as 0.0,
        // which expectRealSchurForm checks for the entries around a block. Any non-zero
        // subdiagonal therefore marks a 2 x 2 block.
        if (i + 1 < n && t(i + 1, i) != 0.0)
        {
            const double a = t(i, i), b = t(i, i + 1), c = t(i + 1, i), d = t(i + 1, i + 1);
            // The eigenvalues are (a + d) / 2 plus or minus sqrt((a - d)^2 / 4 + b c). The root is
            // taken in complex arithmetic because the radicand is negative for a conjugate pair: a
            // = d = 0, b = 1, c = -1 gives i and -i.
            const Cd mean = 0.5 * (a + d);
            const Cd root = std::sqrt(Cd(0.25 * (a - d) * (a - d) + b * c));
            values(i) = mean + root;
            values(i + 1) = mean - root;
            i += 2;
        }
        else
        {
            values(i) = t(i, i);
            ++i;
        }
    }
    return values;
}

// Quasi-triangular with standardised 2 x 2 blocks (equal diagonal, b c < 0).
void expectRealSchurForm(const Eigen::MatrixXd& t)
{
    // A failed ASSERT returns from this helper only; the calling test carries on.
    const Eigen::Index n = t.rows();
    for (Eigen::Index c = 0; c < n; ++c)
        for (Eigen::Index r = c + 2; r < n; ++r)
            ASSERT_EQ(t(r, c), 0.0) << r << ", " << c;
    for (Eigen::Index i = 0; i + 1 < n; ++i)
        if (t(i + 1, i) != 0.0)
        {
            // With a = d and b c < 0 the eigenvalues are a plus or minus i sqrt(-b c), a true
            // conjugate pair. A block with real eigenvalues should have been split into two 1 x 1
            // blocks.
            EXPECT_EQ(t(i, i), t(i + 1, i + 1));
            EXPECT_LT(t(i, i + 1) * t(i + 1, i), 0.0);
            if (i + 2 < n)
            {
                EXPECT_EQ(t(i + 2, i + 1), 0.0) << "two adjacent blocks overlap at " << i;
            }
        }
}
} // namespace

TEST(RealSchurQR, OneByOneIsLeftAlone)
{
    RoomArray<double> H = makeMatrix(1, 1, { 4.5 }), Z = makeMatrix(1, 1, { 1.0 });
    EXPECT_EQ(realSchurQR(H, Z), 0);
    EXPECT_EQ(H[0], 4.5);
    EXPECT_EQ(Z[0], 1.0);
}

TEST(RealSchurQR, SymmetricTwoByTwoBecomesDiagonal)
{
    RoomArray<double> H = makeMatrix(2, 2, { 2, 1, 1, 2 }), Z;
    identityMatrix(2, Z);
    EXPECT_EQ(realSchurQR(H, Z), 0);
    // The characteristic values of [2 1; 1 2] are 3 and 1, and this order is part of the
    // expectation.
    EXPECT_TRUE(sameElements(H, { 3, 0, 0, 1 }, 1e-15));
    const Eigen::MatrixXd z = toEigen(Z);
    // Orthogonality of Z and the product Z T Z^T are checked together; either alone could hold for
    // a wrong decomposition.
    EXPECT_LT((z.transpose() * z - Eigen::MatrixXd::Identity(2, 2)).norm(), 1e-15);
    EXPECT_LT((z * toEigen(H) * z.transpose() - toEigen(makeMatrix(2, 2, { 2, 1, 1, 2 }))).norm(), 1e-14);
}

TEST(RealSchurQR, CyclicPermutationConvergesThroughExceptionalShifts)
{
    // Ordinary shifts stall on this matrix: every Wilkinson shift is 0.
    const Eigen::MatrixXd a = (Eigen::MatrixXd(4, 4) << 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0).finished();
    RoomArray<double> H = fromEigen(a), Z;
    identityMatrix(4, Z);
    ASSERT_EQ(realSchurQR(H, Z), 0);
    const Eigen::MatrixXd t = toEigen(H), z = toEigen(Z);
    expectRealSchurForm(t);
    EXPECT_LT((z.transpose() * z - Eigen::MatrixXd::Identity(4, 4)).norm(), 1e-14);
    EXPECT_LT((z * t * z.transpose() - a).norm(), 1e-14);

    Eigen::VectorXcd roots(4);
    // The matrix is a cycle of length 4, so its eigenvalues are the fourth roots of 1.
    roots << 1.0, -1.0, Cd(0, 1), Cd(0, -1);
    EXPECT_LT(eigenvalueDistance(schurEigenvalues(t), roots), 1e-14);
    // 1 and -1 are real and must sit in 1 x 1 blocks, which leaves one 2 x 2 block for the pair i,
    // -i.
    int blocks = 0;
    for (int i = 0; i < 3; ++i)
        blocks += t(i + 1, i) != 0.0 ? 1 : 0;
    EXPECT_EQ(blocks, 1);
}

TEST(RealSchurQR, RandomHessenbergMatchesTheReferenceEigenvalues)
{
    for (int n : { 3, 20, 64 })
    {
        const Eigen::MatrixXd h = upperHessenberg(n, 30u + unsigned(n));
        RoomArray<double> H = fromEigen(h), Z;
        identityMatrix(n, Z);
        ASSERT_EQ(realSchurQR(H, Z), 0) << n;
        const Eigen::MatrixXd t = toEigen(H), z = toEigen(Z);
        expectRealSchurForm(t);
        EXPECT_LT((z.transpose() * z - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
        // The backward error grows with the size of the matrix, so the bound is scaled by its
        // norm.
        EXPECT_LT((z * t * z.transpose() - h).cwiseAbs().maxCoeff(), 1e-12 * h.norm());
        // The false argument tells Eigen to skip the eigenvectors.
        const Eigen::VectorXcd reference = Eigen::EigenSolver<Eigen::MatrixXd>(h, false).eigenvalues();
        EXPECT_LT(eigenvalueDistance(schurEigenvalues(t), reference), 1e-10) << n;
    }
}

TEST(RealSchurQR, NaNStopsAtTheIterationLimitWithAFailureIndex)
{
    RoomArray<double> H = fromEigen(upperHessenberg(6, 3u)), Z;
    // A NaN on the subdiagonal fails every "small enough" comparison, so that position never
    // converges. The call must still return, with a one-based index between 1 and the order 6.
    H(3, 2) = notANumber;
    identityMatrix(6, Z);
    const std::int32_t info = realSchurQR(H, Z);
    EXPECT_GE(info, 1);
    EXPECT_LE(info, 6);
}

TEST(Standardise2x2, BlocksComeOutStandardAndSimilar)
{
    // The cases cover real eigenvalues, matrices that are already triangular on either side, and
    // complex pairs with equal or unequal diagonals. For 1, 2, 3, 4 the radicand is 2.25 + 6 > 0,
    // so the pair is real; for 1, 5, -2, 4 it is 2.25 - 10 < 0. The last case has imaginary parts
    // of only 1e-20 and must still be treated as complex.
    const struct
    {
        double a, b, c, d;
        bool complexPair;
    } cases[] = {
        { 1, 2, 3, 4, false },  { 1, -2, 3, 1, true }, { 0, 1, 0, 5, false }, { 2, 0, 1, 3, false },
        { 1, 5, -2, 4, true },  { 1, -1, 1, 1, true }, { 3, 1e-20, -1e-20, 3, true },
    };
    for (const auto& k : cases)
    {
        // The call overwrites these four with the standard form, so the inputs are copied and k
        // keeps the originals for the comparison.
        double a = k.a, b = k.b, c = k.c, d = k.d;
        const Standardised2x2 s = standardise2x2(a, b, c, d);
        SCOPED_TRACE(testing::Message() << k.a << " " << k.b << " " << k.c << " " << k.d);
        // The rotation is built so that original = R S R^T, which fixes the sign convention of cs
        // and sn.
        const Eigen::Matrix2d rotation = (Eigen::Matrix2d() << s.cs, -s.sn, s.sn, s.cs).finished();
        const Eigen::Matrix2d original = (Eigen::Matrix2d() << k.a, k.b, k.c, k.d).finished();
        const Eigen::Matrix2d standard = (Eigen::Matrix2d() << a, b, c, d).finished();
        EXPECT_LT((rotation * standard * rotation.transpose() - original).norm(), 1e-14 * (1 + original.norm()));
        EXPECT_NEAR(s.cs * s.cs + s.sn * s.sn, 1.0, 1e-15);
        if (k.complexPair)
        {
            EXPECT_EQ(a, d);
            EXPECT_LT(b * c, 0.0);
            // The eigenvalue with the positive imaginary part comes first.
            EXPECT_GT(s.im1, 0.0);
            EXPECT_EQ(s.im2, -s.im1);
        }
        else
        {
            EXPECT_EQ(c, 0.0);
            EXPECT_EQ(s.im1, 0.0);
        }
        Eigen::Vector2cd got;
        got << Cd(s.re1, s.im1), Cd(s.re2, s.im2);
        EXPECT_LT(eigenvalueDistance(got, Eigen::EigenSolver<Eigen::Matrix2d>(original).eigenvalues()), 1e-12);
    }
}

TEST(Reflectors, RealReflectorAnnihilatesTheVectorAtAnyScale)
{
    // Squares of the entries underflow to 0 at 1e-300 and overflow at 1e300, so the norm inside
    // the reflector has to be scaled.
    for (double scale : { 1.0, 1e-300, 1e300 })
    {
        const double x0[] = { 3.0 * scale, -1.0 * scale, 2.0 * scale, 5.0 * scale };
        // On return alpha holds the new first component and v the tail of the Householder vector,
        // whose leading 1 is implied and not stored.
        double alpha = x0[0];
        double v[] = { x0[1], x0[2], x0[3] };
        const double tau = makeReflector(4, alpha, v, 1);
        SCOPED_TRACE(scale);
        ASSERT_TRUE(std::isfinite(alpha) && std::isfinite(tau));
        const Eigen::Vector4d vv(1.0, v[0], v[1], v[2]);
        const Eigen::Matrix4d H = Eigen::Matrix4d::Identity() - tau * vv * vv.transpose();
        const Eigen::Vector4d y = H * Eigen::Vector4d(x0[0], x0[1], x0[2], x0[3]);
        EXPECT_NEAR(y(0), alpha, 1e-14 * std::fabs(alpha));
        // A reflection keeps length, so |alpha| = sqrt(9 + 1 + 4 + 25) * scale = sqrt(39) * scale.
        // The sign is left open.
        EXPECT_NEAR(std::fabs(alpha), std::sqrt(39.0) * scale, 1e-14 * std::sqrt(39.0) * scale);
        for (int i = 1; i < 4; ++i)
            EXPECT_LE(std::fabs(y(i)), 1e-14 * std::fabs(alpha));
        EXPECT_LT((H.transpose() * H - Eigen::Matrix4d::Identity()).norm(), 1e-14);
    }

    double alpha = 2.0;
    double zero[] = { 0.0, 0.0 };
    // With a zero tail there is nothing to remove: tau = 0 makes H the identity, and alpha stays
    // as it was.
    EXPECT_EQ(makeReflector(3, alpha, zero, 1), 0.0);
    EXPECT_EQ(alpha, 2.0);
}

TEST(Reflectors, ComplexReflectorLeavesARealBeta)
{
    RoomComplex alpha { 1.0, 2.0 };
    RoomComplex x[] = { { -1.0, 0.5 }, { 3.0, -2.0 } };
    const Eigen::Vector3cd x0(Cd(1.0, 2.0), Cd(-1.0, 0.5), Cd(3.0, -2.0));
    const RoomComplex tau = makeComplexReflector(3, alpha, x, 1);
    EXPECT_EQ(alpha.im, 0.0);
    const Eigen::Vector3cd v(1.0, Cd(x[0].re, x[0].im), Cd(x[1].re, x[1].im));
    const Eigen::Matrix3cd H = Eigen::Matrix3cd::Identity() - Cd(tau.re, tau.im) * v * v.adjoint();
    // H is unitary but not Hermitian when tau is complex, so it matters that the adjoint, not H
    // itself, maps x0 to (alpha, 0, 0).
    const Eigen::Vector3cd y = H.adjoint() * x0;
    EXPECT_NEAR(std::abs(y(0) - alpha.re), 0.0, 1e-14);
    EXPECT_NEAR(std::fabs(alpha.re), x0.norm(), 1e-14);
    EXPECT_LT(std::abs(y(1)) + std::abs(y(2)), 1e-14);

    // Nothing below: only a non-zero imaginary part is reflected away.
    RoomComplex real { 2.0, 0.0 };
    RoomComplex none[1] = { { 0.0, 0.0 } };
    RoomComplex t = makeComplexReflector(1, real, none, 1);
    EXPECT_EQ(t.re, 0.0);
    EXPECT_EQ(t.im, 0.0);
    RoomComplex imaginary { 3.0, 4.0 };
    t = makeComplexReflector(1, imaginary, none, 1);
    // With no tail, H is the single number 1 - tau, which turns 3 + 4i onto the real axis at
    // distance 5. The check below applies its conjugate, as for the longer vector.
    EXPECT_NEAR(std::fabs(imaginary.re), 5.0, 1e-15);
    EXPECT_EQ(imaginary.im, 0.0);
    const Cd reflected = std::conj(1.0 - Cd(t.re, t.im)) * Cd(3.0, 4.0);
    EXPECT_NEAR(reflected.real(), imaginary.re, 1e-14);
    EXPECT_NEAR(reflected.imag(), 0.0, 1e-14);

    // The two-element form is the same reflector.
    RoomComplex a2 { 1.0, 2.0 }, x2 { -1.0, 0.5 }, a3 { 1.0, 2.0 };
    RoomComplex x3[] = { { -1.0, 0.5 } };
    const RoomComplex t2 = makeComplexReflector2(a2, x2);
    const RoomComplex t3 = makeComplexReflector(2, a3, x3, 1);
    EXPECT_EQ(t2.re, t3.re);
    EXPECT_EQ(t2.im, t3.im);
    EXPECT_EQ(x2.re, x3[0].re);
}

TEST(Reflectors, ApplicationsMatchTheExplicitProduct)
{
    const Eigen::MatrixXd c = gaussianMatrix(5, 4, 21u);
    // The leading 1 is stored explicitly here, unlike in the output of makeReflector. The two
    // trailing zeros mean that a kernel that shortens v must still match the full product.
    const Eigen::VectorXd v = (Eigen::VectorXd(5) << 1.0, 0.3, -0.7, 0.0, 0.0).finished();
    // An exact reflection would need 2 / |v|^2 = 2 / 1.58, about 1.27. H is therefore not
    // orthogonal, and the test checks the formula I - tau v v^T alone.
    const double tau = 1.2;
    RoomArray<double> C = fromEigen(c);
    double work[8];
    applyReflector(5, 4, v.data(), tau, C.data(), 5, work);
    const Eigen::MatrixXd H = Eigen::MatrixXd::Identity(5, 5) - tau * v * v.transpose();
    EXPECT_LT((toEigen(C) - H * c).norm(), 1e-14);

    const Eigen::MatrixXd r = gaussianMatrix(3, 5, 22u);
    RoomArray<double> R = fromEigen(r);
    applyReflectorRight(3, 5, v.data(), tau, R.data(), 3, work);
    EXPECT_LT((toEigen(R) - r * H).norm(), 1e-14);

    const Eigen::MatrixXcd cc = gaussianComplexMatrix(4, 3, 23u);
    const Eigen::VectorXcd cv = (Eigen::VectorXcd(4) << 1.0, Cd(0.2, -0.4), Cd(0.0, 0.9), 0.0).finished();
    // A tau with an imaginary part, together with complex entries in v, exposes a conjugate
    // applied in the wrong place on either side.
    const Cd ctau(1.1, 0.3);
    ComplexMatrix CC = fromEigen(cc);
    ComplexMatrix CV = fromEigen(Eigen::MatrixXcd(cv));
    RoomComplex cwork[8];
    applyComplexReflector(4, 3, CV.data(), { ctau.real(), ctau.imag() }, CC.data(), 4, cwork);
    const Eigen::MatrixXcd CH = Eigen::MatrixXcd::Identity(4, 4) - ctau * cv * cv.adjoint();
    EXPECT_LT((toEigen(CC) - CH * cc).norm(), 1e-14);

    const Eigen::MatrixXcd cr = gaussianComplexMatrix(2, 4, 24u);
    ComplexMatrix CR = fromEigen(cr);
    applyComplexReflectorRight(2, 4, CV.data(), { ctau.real(), ctau.imag() }, CR.data(), 2, cwork);
    EXPECT_LT((toEigen(CR) - cr * CH).norm(), 1e-14);
}

TEST(Reflectors, RankOneUpdateSkipsZeroFactors)
{
    const Eigen::MatrixXcd a = gaussianComplexMatrix(3, 2, 31u);
    const Eigen::VectorXcd x = gaussianComplexMatrix(3, 1, 32u);
    const Eigen::VectorXcd y = (Eigen::VectorXcd(2) << Cd(0.5, -1.0), 0.0).finished();
    ComplexMatrix A = fromEigen(a), X = fromEigen(Eigen::MatrixXcd(x)), Y = fromEigen(Eigen::MatrixXcd(y));
    // The update is A + alpha x y^H. The second entry of y is 0, so column 2 of A keeps its
    // values.
    complexRank1Update(3, 2, { 2.0, 1.0 }, X.data(), Y.data(), A.data(), 3);
    EXPECT_LT((toEigen(A) - (a + Cd(2.0, 1.0) * x * y.adjoint())).norm(), 1e-14);

    // A zero factor never touches A, so not even a NaN in x gets in.
    ComplexMatrix B = fromEigen(a);
    X[1] = { notANumber, 0.0 };
    complexRank1Update(3, 2, { 0.0, 0.0 }, X.data(), Y.data(), B.data(), 3);
    EXPECT_EQ((toEigen(B) - a).norm(), 0.0);
    // Column 1 may pick up the NaN here, but column 2 has a zero factor in y. Without skipping it,
    // NaN * 0 = NaN would be added there.
    complexRank1Update(3, 2, { 1.0, 0.0 }, X.data(), Y.data(), B.data(), 3);
    EXPECT_TRUE(std::isfinite(B(0, 1).re) && std::isfinite(B(1, 1).re));
}

TEST(ScalarKernels, HypotenuseOfThree)
{
    // All zeros is a special case for any method that divides by the largest element, since it
    // would compute 0 / 0.
    EXPECT_EQ(hypot3(0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(hypot3(3, 4, 12), 13.0);
    EXPECT_DOUBLE_EQ(hypot3(-3, 4, -12), 13.0);
    EXPECT_NEAR(hypot3(1e300, 1e300, 1e300), std::sqrt(3.0) * 1e300, 1e286);
    EXPECT_NEAR(hypot3(1e-300, 1e-300, 0), std::sqrt(2.0) * 1e-300, 1e-314);
    // Dividing an infinity by itself gives NaN, so a scaled sum needs separate handling to return
    // infinity here.
    EXPECT_EQ(hypot3(std::numeric_limits<double>::infinity(), 1, 1), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(hypot3(notANumber, 1, 1)));
}

TEST(ScalarKernels, PrincipalSquareRoot)
{
    // The principal root has a non-negative real part and takes the sign of its imaginary part
    // from z: (1 - 2i)^2 = 1 - 4 - 4i = -3 - 4i.
    const struct
    {
        RoomComplex z, root;
    } cases[] = {
        { { -4, 0 }, { 0, 2 } }, { { 3, 4 }, { 2, 1 } },   { { 0, 2 }, { 1, 1 } },   { { 0, -2 }, { 1, -1 } },
        { { -3, -4 }, { 1, -2 } }, { { -3, 4 }, { 1, 2 } }, { { 9, 0 }, { 3, 0 } },
    };
    for (const auto& k : cases)
    {
        RoomComplex z = k.z;
        complexSqrt(z);
        EXPECT_NEAR(z.re, k.root.re, 1e-15) << k.z.re << " " << k.z.im;
        EXPECT_NEAR(z.im, k.root.im, 1e-15) << k.z.re << " " << k.z.im;
    }

    // The modulus, about 1.41e308, still fits in a double, but modulus plus real part, about
    // 2.41e308, does not. The half-angle formula therefore has to scale first.
    RoomComplex big { 1e308, 1e308 };
    complexSqrt(big);
    ASSERT_TRUE(std::isfinite(big.re) && std::isfinite(big.im));
    const Cd squared = Cd(big.re, big.im) * Cd(big.re, big.im);
    EXPECT_NEAR(squared.real() / 1e308, 1.0, 1e-14);
    EXPECT_NEAR(squared.imag() / 1e308, 1.0, 1e-14);

    // A NaN in one part must spread to both.
    RoomComplex n { notANumber, 1.0 };
    complexSqrt(n);
    EXPECT_TRUE(std::isnan(n.re) && std::isnan(n.im));
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite negative real part makes the root purely imaginary, and the finite imaginary
    // part contributes just its sign.
    RoomComplex minusInf { -inf, -1.0 };
    complexSqrt(minusInf);
    EXPECT_EQ(minusInf.re, 0.0);
    EXPECT_EQ(minusInf.im, -inf);
}

TEST(ComplexRotation, ZeroesTheSecondComponentAtEveryScale)
{
    // Besides ordinary values, the pairs include a zero first component, a zero second one, tiny
    // and huge entries whose squares leave the double range, and a ratio of 1e-200.
    const RoomComplex pairs[][2] = {
        { { 1.0, 2.0 }, { -3.0, 0.5 } },   { { 0.0, 0.0 }, { 2.0, -1.0 } },    { { 1e-300, 0.0 }, { 1e-300, 1e-300 } },
        { { 1e300, -1e300 }, { 2e300, 0.0 } }, { { 1e-200, 0.0 }, { 1.0, 0.0 } }, { { 4.0, 1.0 }, { 0.0, 0.0 } },
    };
    for (const auto& p : pairs)
    {
        const ComplexRotation g = complexRotation(p[0], p[1]);
        const Cd f(p[0].re, p[0].im), gg(p[1].re, p[1].im), s(g.s.re, g.s.im), r(g.r.re, g.r.im);
        const double size = std::abs(f) + std::abs(gg);
        SCOPED_TRACE(testing::Message() << f << " " << gg);
        // The rotation [c, s; -conj(s), c] has a real c >= 0 and maps (f, g) to (r, 0). The three
        // checks below and this one cover unit length, the value of r, the zero and the sign of c.
        EXPECT_NEAR(g.c * g.c + std::norm(s), 1.0, 1e-15);
        EXPECT_LE(std::abs(g.c * f + s * gg - r), 1e-15 * size);
        EXPECT_LE(std::abs(-std::conj(s) * f + g.c * gg), 1e-15 * size);
        EXPECT_GE(g.c, 0.0);
    }
    // With a zero second component the result must be the exact identity, with r equal to the
    // first input unchanged.
    const ComplexRotation identity = complexRotation({ 4.0, 1.0 }, { 0.0, 0.0 });
    EXPECT_EQ(identity.c, 1.0);
    EXPECT_EQ(identity.s.re, 0.0);
    EXPECT_EQ(identity.r.re, 4.0);
    EXPECT_EQ(identity.r.im, 1.0);
    // The variant without r has to agree exactly with the full one, so callers can switch between
    // them.
    const ComplexRotation noR = complexRotationNoR({ 1.0, 2.0 }, { -3.0, 0.5 });
    const ComplexRotation withR = complexRotation({ 1.0, 2.0 }, { -3.0, 0.5 });
    EXPECT_EQ(noR.c, withR.c);
    EXPECT_EQ(noR.s.re, withR.s.re);
}

TEST(ComplexSchurQR, RandomHessenbergBecomesTriangularAndUnitarilySimilar)
{
    for (int n : { 1, 2, 12, 40 })
    {
        const Eigen::MatrixXcd h = upperHessenbergComplex(n, 50u + unsigned(n));
        ComplexMatrix H = fromEigen(h), Z = fromEigen(Eigen::MatrixXcd(Eigen::MatrixXcd::Identity(n, n)));
        ASSERT_EQ(complexSchurQR(H, Z), 0) << n;
        const Eigen::MatrixXcd t = toEigen(H), z = toEigen(Z);
        // A complex Schur form has no 2 x 2 blocks, so the whole lower triangle must be exactly
        // zero, the first subdiagonal included.
        for (int c = 0; c < n; ++c)
            for (int r = c + 1; r < n; ++r)
                ASSERT_EQ(std::abs(t(r, c)), 0.0) << r << ", " << c;
        EXPECT_LT((z.adjoint() * z - Eigen::MatrixXcd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
        // The added 1 keeps the bound from becoming too tight when h has a small norm, as it may
        // for n = 1.
        EXPECT_LT((z * t * z.adjoint() - h).cwiseAbs().maxCoeff(), 1e-12 * (1.0 + h.norm()));
        if (n > 1)
        {
            const Eigen::VectorXcd reference = Eigen::ComplexEigenSolver<Eigen::MatrixXcd>(h, false).eigenvalues();
            EXPECT_LT(eigenvalueDistance(t.diagonal(), reference), 1e-10) << n;
        }
    }
}

TEST(ComplexSchurQR, NaNStopsAtTheIterationLimit)
{
    ComplexMatrix H = fromEigen(upperHessenbergComplex(5, 4u));
    ComplexMatrix Z = fromEigen(Eigen::MatrixXcd(Eigen::MatrixXcd::Identity(5, 5)));
    // This time the NaN sits on the diagonal, and the return value must again be a failure index,
    // not 0.
    H(2, 2) = { notANumber, 0.0 };
    EXPECT_GE(complexSchurQR(H, Z), 1);
}

TEST(BalancePermute, IsolatedEigenvaluesMoveToTheEnds)
{
    // Dense: nothing to isolate.
    ComplexMatrix A = fromEigen(gaussianComplexMatrix(4, 4, 61u));
    // ilo and ihi come back as one-based bounds of the part that still needs iterating. They start
    // at 0, outside that range, so the checks fail if the call leaves them unset.
    std::int32_t ilo = 0, ihi = 0;
    RoomArray<std::int32_t> record;
    balancePermute(A, ilo, ihi, record);
    EXPECT_EQ(ilo, 1);
    EXPECT_EQ(ihi, 4);
    for (std::int32_t k : record)
        EXPECT_EQ(k, 1);

    // Row 2 holds only its diagonal, column 3 only its diagonal among the rest.
    Eigen::MatrixXcd m = gaussianComplexMatrix(4, 4, 62u);
    m.row(1).setZero();
    m(1, 1) = 7.0;
    m.col(2).setZero();
    m(2, 2) = -3.0;
    m(1, 2) = 0.0;
    ComplexMatrix B = fromEigen(m);
    balancePermute(B, ilo, ihi, record);
    // Row 2 puts the eigenvalue 7 in the last position and column 3 puts -3 in the first, which
    // leaves positions 2 to 3 active.
    EXPECT_EQ(ilo, 2);
    EXPECT_EQ(ihi, 3);
    EXPECT_EQ(record[3], 2); // row 2 went to the bottom
    const Eigen::MatrixXcd b = toEigen(B);
    EXPECT_EQ(b(3, 3), Cd(7.0, 0.0));
    EXPECT_EQ(b(0, 0), Cd(-3.0, 0.0));
    // Zeros left of the last diagonal entry and below the first one make the matrix block
    // triangular, so 7 and -3 are eigenvalues that need no iteration.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::abs(b(3, c)), 0.0);
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(std::abs(b(r, 0)), 0.0);
    // A permutation similarity keeps the eigenvalues.
    EXPECT_LT(eigenvalueDistance(Eigen::ComplexEigenSolver<Eigen::MatrixXcd>(b, false).eigenvalues(),
                                 Eigen::ComplexEigenSolver<Eigen::MatrixXcd>(m, false).eigenvalues()),
              1e-12);
}

TEST(QzIteration, NaNGivesNaNEigenvaluesAndSchurVectors)
{
    const int n = 5;
    ComplexMatrix A = fromEigen(upperHessenbergComplex(n, 71u));
    A(3, 2) = { notANumber, 0.0 };
    ComplexMatrix Z = fromEigen(Eigen::MatrixXcd(Eigen::MatrixXcd::Identity(n, n))), alpha, beta;
    // The range 1 to n is one-based and covers the whole matrix.
    const std::int32_t info = qzIteration(1, n, A, Z, alpha, beta);
    ASSERT_GE(info, 1);
    ASSERT_LE(info, n);
    // The return value also says how many leading eigenvalues were not found: that many entries of
    // alpha and beta must be NaN, and so must the real parts of all of Z.
    for (std::int32_t i = 0; i < info; ++i)
        EXPECT_TRUE(std::isnan(alpha[i].re) && std::isnan(beta[i].re));
    for (const RoomComplex& z : Z)
        EXPECT_TRUE(std::isnan(z.re));
}

TEST(QzIteration, TriangularPencilGivesEigenpairs)
{
    const int n = 16;
    const Eigen::MatrixXcd h = upperHessenbergComplex(n, 72u);
    ComplexMatrix A = fromEigen(h), Z = fromEigen(Eigen::MatrixXcd(Eigen::MatrixXcd::Identity(n, n))), alpha, beta,
                  T;
    // The optional last argument receives the triangular partner of the pencil. The partner starts
    // as the identity, so the generalised problem has the same eigenvalues as h and T stays close
    // to the identity.
    ASSERT_EQ(qzIteration(1, n, A, Z, alpha, beta, &T), 0);
    const Eigen::MatrixXcd t = toEigen(T);
    EXPECT_LT((t - Eigen::MatrixXcd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-13);
    Eigen::VectorXcd values(n);
    for (int i = 0; i < n; ++i)
        values(i) = Cd(alpha[i].re, alpha[i].im) / Cd(beta[i].re, beta[i].im);
    EXPECT_LT(eigenvalueDistance(values, Eigen::ComplexEigenSolver<Eigen::MatrixXcd>(h, false).eigenvalues()), 1e-10);

    // The partner taken as the exact identity gives the same eigenvectors to rounding.
    ComplexMatrix VI = Z;
    // The call reads the triangular A left by qzIteration and overwrites the Schur vectors with
    // eigenvectors of the original h. Each run therefore gets its own copy of Z.
    triangularEigenvectors(A, VI);
    const Eigen::MatrixXcd vi = toEigen(VI);
    for (int j = 0; j < n; ++j)
        EXPECT_LT((h * vi.col(j) - values(j) * vi.col(j)).norm(), 1e-11 * h.norm()) << j;

    ComplexMatrix V = Z;
    triangularEigenvectors(A, V, &T);
    const Eigen::MatrixXcd v = toEigen(V);
    for (int j = 0; j < n; ++j)
    {
        // Each eigenvector is normalised so that its largest |re| + |im| is 1. That measure avoids
        // a square root and differs from the modulus.
        double largest = 0.0;
        for (int r = 0; r < n; ++r)
            largest = std::max(largest, std::fabs(v(r, j).real()) + std::fabs(v(r, j).imag()));
        EXPECT_NEAR(largest, 1.0, 1e-15);
        const Eigen::VectorXcd residual = h * v.col(j) - values(j) * v.col(j);
        EXPECT_LT(residual.norm(), 1e-11 * h.norm()) << j;
    }
}

TEST(DenseEigenKernels, MalformedCallsFailWithoutIndexingOutside)
{
    RoomArray<double> H = fromEigen(upperHessenberg(4, 5u)), Z;
    // Z is 3 x 3 against a 4 x 4 H, so the call has to refuse; the failure value is the order of
    // H.
    identityMatrix(3, Z);
    EXPECT_EQ(realSchurQR(H, Z), 4);

    ComplexMatrix C = fromEigen(upperHessenbergComplex(4, 6u));
    // Four rows but just two columns, so a check of the row count alone would miss the mismatch.
    ComplexMatrix narrow = fromEigen(Eigen::MatrixXcd(Eigen::MatrixXcd::Identity(4, 2)));
    EXPECT_EQ(complexSchurQR(C, narrow), 4);

    ComplexMatrix Zq = fromEigen(Eigen::MatrixXcd(Eigen::MatrixXcd::Identity(4, 4))), alpha, beta;
    // The range 0 to 9 lies outside a 4 x 4 matrix at both ends. Besides the non-zero return,
    // alpha must hold at least one element, and that must be NaN, so a caller that ignores the
    // code still sees the failure.
    EXPECT_NE(qzIteration(0, 9, C, Zq, alpha, beta), 0);
    EXPECT_TRUE(std::isnan(alpha[0].re));
}

/*
 * Computes eigenvectors and a diagonal matrix of eigenvalues for real or complex square matrices.
 * eigenDecomposition answers non-finite or non-square input with NaN and sends exactly symmetric
 * or Hermitian input through a reduction to Hessenberg form and a QR iteration. Everything else
 * goes through a complex QZ iteration, which delivers eigenvalues as alpha / beta pairs that
 * finishQz divides out. Work is done on copies, and the finished vectors are swapped into the
 * output.
 */
#include "reverb/model/EigenDecomposition.h"

#include "reverb/model/DenseEigenKernels.h"
#include "reverb/model/RoomNumerics.h"
#include "reverb/model/VectorHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();
// Matrices whose largest entry lies outside these two bounds are scaled to the nearer one before
// the QZ iteration.
constexpr double scaleLow = 6.717876107567089e-139;  // 2^-459
constexpr double scaleHigh = 1.488565707357403e138;  // 2^459
constexpr double stepSmall = 2.004168360008973e-292; // 2^-969
constexpr double stepLarge = 4.9896007738368e291;    // 2^969

bool allFinite(const RoomArray<double>& A) noexcept
{
    for (double x : A)
        if (! std::isfinite(x))
            return false;
    return true;
}

bool allFinite(const ComplexMatrix& A) noexcept
{
    for (const RoomComplex& z : A)
        if (! std::isfinite(z.re) || ! std::isfinite(z.im))
            return false;
    return true;
}

// Fills the whole vector matrix with NaN but only the diagonal of D, so D stays diagonal in form.
void nanResult(std::int32_t n, ComplexMatrix& W, ComplexMatrix& D)
{
    setComplexSize2D(W, n, n);
    W.fill({ quietNaN, 0.0 });
    setComplexSize2D(D, n, n);
    D.fill({ 0.0, 0.0 });
    for (std::int32_t i = 0; i < n; ++i)
        D(i, i) = { quietNaN, 0.0 };
}

template <typename T>
void nanSchurResult(std::int32_t n, RoomArray<T>& V, RoomArray<T>& D, T nan, T zero)
{
    V.setSize2D(n, n);
    V.fill(nan);
    // Zeros start two rows below the diagonal, keeping the NaN pattern in Hessenberg form: for n =
    // 4 they are at (2, 0), (3, 0) and (3, 1).
    for (std::int32_t c = 0; c < n; ++c)
        for (std::int32_t r = c + 2; r < n; ++r)
            V(r, c) = zero;
    D.setSize2D(n, n);
    D.fill(zero);
    for (std::int32_t i = 0; i < n; ++i)
        D(i, i) = nan;
}

// Multiplies by cto / cfrom in steps that neither over- nor underflow.
template <typename Apply>
void scaleSafely(double cfrom, double cto, Apply&& multiplyBy)
{
    // The quotient itself may leave the range of a double. Going from 1e300 to 1e-300 would need
    // 1e-600, so multiplyBy receives 2^-969 twice and then about 2.5e-17. It runs once per step
    // and therefore has to scale the whole array in place each time.
    double cfromc = cfrom, ctoc = cto;
    bool done = false;
    while (! done)
    {
        const double cfrom1 = cfromc * stepSmall;
        double mul = 1.0;
        // Holds for a zero or infinite cfromc, which no step would change; looping on would never
        // end.
        if (cfrom1 == cfromc)
        {
            mul = ctoc / cfromc;
            done = true;
        }
        else
        {
            const double cto1 = ctoc / stepLarge;
            // Likewise a zero or infinite target, which is applied directly as the factor.
            if (cto1 == ctoc)
            {
                mul = ctoc;
                done = true;
                cfromc = 1.0;
            }
            else if (std::fabs(cfrom1) > std::fabs(ctoc) && ctoc != 0.0)
            {
                mul = stepSmall;
                cfromc = cfrom1;
            }
            else if (std::fabs(cto1) > std::fabs(cfromc))
            {
                mul = stepLarge;
                ctoc = cto1;
            }
            else
            {
                mul = ctoc / cfromc;
                done = true;
            }
        }
        multiplyBy(mul);
    }
}

void complexIdentity(std::int32_t n, ComplexMatrix& I)
{
    setComplexSize2D(I, n, n);
    I.fill({ 0.0, 0.0 });
    for (std::int32_t i = 0; i < n; ++i)
        I(i, i) = { 1.0, 0.0 };
}

// Rotation of two columns by the inverse of (c, s): x <- c x + conj(s) y, y <- c y - s x.
void rotateColumnsInverse(std::int32_t rows, RoomComplex* x, RoomComplex* y, double c, RoomComplex s) noexcept
{
    for (std::int32_t k = 0; k < rows; ++k)
    {
        // Both new values need the old x[k], so it is overwritten last.
        const RoomComplex t = c * x[k] + conjugate(s) * y[k];
        y[k] = c * y[k] - s * x[k];
        x[k] = t;
    }
}

// Unit-norm columns and D = alpha / beta, the QZ path's finish.
void finishQz(std::int32_t n, const ComplexMatrix& alpha, const ComplexMatrix& beta, ComplexMatrix& V,
              ComplexMatrix& W, ComplexMatrix& D)
{
    // Normalizes V in place and then swaps it into W, so the caller's V no longer holds the
    // vectors afterwards.
    for (std::int32_t c = 0; c < n; ++c)
    {
        RoomComplex* column = V.data() + c * n;
        const double norm = complexVectorNormAt(n, column, 1);
        for (std::int32_t r = 0; r < n; ++r)
            column[r] = complexDivideByReal(column[r], norm);
    }
    W.swap(V);
    setComplexSize2D(D, n, n);
    D.fill({ 0.0, 0.0 });
    for (std::int32_t i = 0; i < n; ++i)
        D(i, i) = complexDivide(alpha[i], beta[i]);
}
} // namespace

void symmetricEigen(const RoomArray<double>& A, RoomArray<double>& V, RoomArray<double>& D)
{
    const std::int32_t n = A.rows();
    if (! allFinite(A) || A.cols() != n)
    {
        nanSchurResult<double>(n, V, D, quietNaN, 0.0);
        return;
    }
    RoomArray<double> T(A);
    T.setSize2D(n, n);
    RoomArray<double> tau, work, v;
    tau.setSize1D(n);
    tau.fill(0.0);
    work.setSize1D(n);
    v.setSize1D(n);

    // Hessenberg form; reflector i is stored below T(i + 1, i).
    for (std::int32_t i = 1; i <= n - 1; ++i)
    {
        // alpha carries the subdiagonal entry. Its place in T holds a 1 while the reflector is
        // applied, so that the column below reads as the complete reflector vector, and gets the
        // new alpha back at the end.
        double alpha = T(i, i - 1);
        // In the last round the reflector has length 1 and no tail; the minimum keeps the address
        // inside the matrix.
        const std::int32_t next = std::min(i + 2, n);
        tau[i - 1] = makeReflector(n - i, alpha, &T(next - 1, i - 1), 1);
        T(i, i - 1) = 1.0;
        // Applying the reflector from both sides makes this a similarity transform, which
        // preserves the eigenvalues. Both calls start at column i and so leave the vector in
        // column i - 1 untouched.
        applyReflectorRight(n, n - i, &T(i, i - 1), tau[i - 1], &T(0, i), n, work.data());
        applyReflector(n - i, n - i, &T(i, i - 1), tau[i - 1], &T(i, i), n, work.data());
        T(i, i - 1) = alpha;
    }

    // The orthogonal factor, accumulated backwards.
    RoomArray<double> Q;
    identityMatrix(n, Q);
    // Running backwards, each reflector meets a trailing block that is the only part of Q
    // differing from the identity, so len x len entries are enough.
    for (std::int32_t i = n - 1; i >= 1; --i)
    {
        const std::int32_t len = n - i;
        // The leading 1 is implied, since T(i, i - 1) holds the subdiagonal entry again.
        v[0] = 1.0;
        for (std::int32_t k = 1; k < len; ++k)
            v[k] = T(i + k, i - 1);
        applyReflector(len, len, v.data(), tau[i - 1], &Q(i, i), n, work.data());
    }
    // Clears the stored reflector tails, which are not part of the Hessenberg matrix the QR
    // iteration works on. This has to wait until Q has been accumulated from them.
    for (std::int32_t c = 0; c < n; ++c)
        for (std::int32_t r = c + 2; r < n; ++r)
            T(r, c) = 0.0;

    if (realSchurQR(T, Q) != 0)
    {
        nanSchurResult<double>(n, V, D, quietNaN, 0.0);
        return;
    }
    D.setSize2D(n, n);
    D.fill(0.0);
    // For symmetric input the Schur form is diagonal up to rounding; taking just T's diagonal
    // drops that residue.
    for (std::int32_t i = 0; i < n; ++i)
        D(i, i) = T(i, i);
    V.swap(Q);
}

// Follows the same steps as symmetricEigen in complex arithmetic.
void hermitianEigen(const ComplexMatrix& A, ComplexMatrix& V, ComplexMatrix& D)
{
    const std::int32_t n = A.rows();
    const RoomComplex nan { quietNaN, 0.0 }, zero { 0.0, 0.0 };
    if (! allFinite(A) || A.cols() != n)
    {
        nanSchurResult<RoomComplex>(n, V, D, nan, zero);
        return;
    }
    ComplexMatrix T(A);
    ComplexMatrix tau, work, v;
    tau.setSize1D(n);
    tau.fill(zero);
    work.setSize1D(n);
    v.setSize1D(n);

    for (std::int32_t i = 1; i <= n - 1; ++i)
    {
        RoomComplex alpha = T(i, i - 1);
        const std::int32_t next = std::min(i + 2, n);
        tau[i - 1] = makeComplexReflector(n - i, alpha, &T(next - 1, i - 1), 1);
        T(i, i - 1) = { 1.0, 0.0 };
        applyComplexReflectorRight(n, n - i, &T(i, i - 1), tau[i - 1], &T(0, i), n, work.data());
        // The left side takes the conjugate of tau because a similarity transform needs the
        // reflector's conjugate transpose there, and a complex tau makes the two differ.
        applyComplexReflector(n - i, n - i, &T(i, i - 1), conjugate(tau[i - 1]), &T(i, i), n, work.data());
        T(i, i - 1) = alpha;
    }

    ComplexMatrix Q;
    complexIdentity(n, Q);
    for (std::int32_t i = n - 1; i >= 1; --i)
    {
        const std::int32_t len = n - i;
        v[0] = { 1.0, 0.0 };
        for (std::int32_t k = 1; k < len; ++k)
            v[k] = T(i + k, i - 1);
        applyComplexReflector(len, len, v.data(), tau[i - 1], &Q(i, i), n, work.data());
    }
    for (std::int32_t c = 0; c < n; ++c)
        for (std::int32_t r = c + 2; r < n; ++r)
            T(r, c) = zero;

    if (complexSchurQR(T, Q) != 0)
    {
        nanSchurResult<RoomComplex>(n, V, D, nan, zero);
        return;
    }
    setComplexSize2D(D, n, n);
    D.fill(zero);
    // Eigenvalues of a Hermitian matrix are real, so an imaginary part left by rounding is
    // dropped.
    for (std::int32_t i = 0; i < n; ++i)
        D(i, i) = { T(i, i).re, 0.0 };
    V.swap(Q);
}

// Returns 0 on success, 1 with NaN outputs for non-finite or non-square input, and otherwise the
// nonzero status of qzIteration. The eigenvalues are alpha[i] / beta[i], with the matching vectors
// in the columns of V.
std::int32_t generalizedEigenQz(const ComplexMatrix& Ain, ComplexMatrix& alpha, ComplexMatrix& beta, ComplexMatrix& V)
{
    const std::int32_t n = Ain.rows();
    const RoomComplex nan { quietNaN, 0.0 };

    double anrm = 0.0;
    for (const RoomComplex& z : Ain)
    {
        const double m = safeHypot(z.re, z.im);
        // NaN needs its own exit because std::max(anrm, NaN) returns anrm and would hide it.
        if (std::isnan(m))
        {
            anrm = m;
            break;
        }
        anrm = std::max(anrm, m);
    }
    if (std::isnan(anrm) || std::isinf(anrm) || Ain.cols() != n)
    {
        alpha.setSize1D(n);
        alpha.fill(nan);
        beta.setSize1D(n);
        beta.fill(nan);
        setComplexSize2D(V, n, n);
        V.fill(nan);
        return 1;
    }

    ComplexMatrix A(Ain);
    // 0 means no scaling. A zero matrix stays at that, since there is no factor that could bring
    // it into range.
    double scaledTo = 0.0;
    if (anrm > 0.0 && anrm < scaleLow)
        scaledTo = scaleLow;
    else if (anrm > scaleHigh)
        scaledTo = scaleHigh;
    if (scaledTo != 0.0)
        scaleSafely(anrm, scaledTo, [&A](double mul) {
            for (RoomComplex& z : A)
                z = mul * z;
        });

    // ilo, ihi and the entries of permutation are 1-based, hence the - 1 in the element accesses
    // below.
    std::int32_t ilo = 1, ihi = n;
    RoomArray<std::int32_t> permutation;
    balancePermute(A, ilo, ihi, permutation);

    complexIdentity(n, V);

    // Hessenberg form by rotations; each left rotation is undone on the right,
    // so the partner stays the identity.
    for (std::int32_t jcol = ilo; jcol <= ihi - 2; ++jcol)
        for (std::int32_t jrow = ihi; jrow >= jcol + 2; --jrow)
        {
            // Each rotation mixes two neighbouring rows to zero the lower entry, working upwards
            // from row ihi. With ilo = 1 and ihi = 4, column 1 loses rows 4 and 3, then column 2
            // loses row 4.
            const ComplexRotation g = complexRotation(A(jrow - 2, jcol - 1), A(jrow - 1, jcol - 1));
            A(jrow - 2, jcol - 1) = g.r;
            A(jrow - 1, jcol - 1) = { 0.0, 0.0 };
            for (std::int32_t c = jcol + 1; c <= n; ++c)
            {
                RoomComplex& x = A(jrow - 2, c - 1);
                RoomComplex& y = A(jrow - 1, c - 1);
                const RoomComplex t = g.c * x + g.s * y;
                y = g.c * y - conjugate(g.s) * x;
                x = t;
            }
            // The inverse rotation on the columns completes the similarity transform; V collects
            // the same column operations over all n rows.
            rotateColumnsInverse(ihi, &A(0, jrow - 2), &A(0, jrow - 1), g.c, g.s);
            rotateColumnsInverse(n, &V(0, jrow - 2), &V(0, jrow - 1), g.c, g.s);
        }

    ComplexMatrix T;
    const std::int32_t info = qzIteration(ilo, ihi, A, V, alpha, beta, &T);
    if (info != 0)
        return info;

    // Needs the triangular A and T and the accumulated V that the iteration leaves behind.
    triangularEigenvectors(A, V, &T);

    // Permuting the matrix also reordered the components of its eigenvectors, so rows of V are
    // swapped back, first for the part before ilo and then for the part after ihi.
    for (std::int32_t i = ilo - 1; i >= 1; --i)
    {
        const std::int32_t k = permutation[i - 1];
        if (k != i)
            for (std::int32_t c = 0; c < n; ++c)
                std::swap(V(i - 1, c), V(k - 1, c));
    }
    for (std::int32_t i = ihi + 1; i <= n; ++i)
    {
        const std::int32_t k = permutation[i - 1];
        if (k != i)
            for (std::int32_t c = 0; c < n; ++c)
                std::swap(V(i - 1, c), V(k - 1, c));
    }

    for (std::int32_t c = 0; c < n; ++c)
    {
        double g = 0.0;
        for (std::int32_t r = 0; r < n; ++r)
            g = std::max(g, magnitude1(V(r, c)));
        // Brings the column's largest magnitude1 to 1. A column below the bound, including one of
        // zeros, stays as it is instead of being multiplied by a huge or infinite factor.
        if (g >= scaleLow)
        {
            const double inv = 1.0 / g;
            for (std::int32_t r = 0; r < n; ++r)
                V(r, c) = inv * V(r, c);
        }
    }

    // Only alpha carries the scale: eigenvectors do not change when a matrix is multiplied by a
    // positive number, and beta belongs to the unscaled identity partner.
    if (scaledTo != 0.0)
        scaleSafely(scaledTo, anrm, [&alpha](double mul) {
            for (RoomComplex& z : alpha)
                z = mul * z;
        });
    return 0;
}

void eigenDecomposition(const RoomArray<double>& A, ComplexMatrix& W, ComplexMatrix& D)
{
    const std::int32_t n = A.rows();
    if ((! A.empty() && ! allFinite(A)) || A.cols() != n)
    {
        nanResult(n, W, D);
        return;
    }

    // The comparison is exact, so entries differing in the last bit, such as 0.1 + 0.2 against
    // 0.3, lead to the QZ path. An empty matrix counts as symmetric.
    bool symmetric = true;
    for (std::int32_t i = 0; i < n && symmetric; ++i)
        for (std::int32_t j = 0; j <= i && symmetric; ++j)
            symmetric = A(i, j) == A(j, i);
    if (symmetric)
    {
        RoomArray<double> Vr, Dr;
        symmetricEigen(A, Vr, Dr);
        toComplexMatrix(Vr, W);
        toComplexMatrix(Dr, D);
        return;
    }

    ComplexMatrix Ac, alpha, beta, V;
    toComplexMatrix(A, Ac);
    generalizedEigenQz(Ac, alpha, beta, V);
    finishQz(n, alpha, beta, V, W, D);
}

void eigenDecomposition(const ComplexMatrix& A, ComplexMatrix& W, ComplexMatrix& D)
{
    const std::int32_t n = A.rows();
    if ((! A.empty() && ! allFinite(A)) || A.cols() != n)
    {
        nanResult(n, W, D);
        return;
    }

    // Including j == i also requires a diagonal without imaginary parts, as a value equals its
    // conjugate only then.
    bool hermitian = true;
    for (std::int32_t i = 0; i < n && hermitian; ++i)
        for (std::int32_t j = 0; j <= i && hermitian; ++j)
            hermitian = A(j, i) == conjugate(A(i, j));
    if (hermitian)
    {
        hermitianEigen(A, W, D);
        return;
    }

    ComplexMatrix alpha, beta, V;
    generalizedEigenQz(A, alpha, beta, V);
    finishQz(n, alpha, beta, V, W, D);
}

/*
 * Raises complex matrices to real powers and solves the divisions and inverses this takes. The
 * power function picks a path by exponent: non-integer powers scale eigenvectors and divide by
 * them, small integers use direct products, and larger ones repeated squaring, with a negative
 * exponent inverted once at the end. Division factors a square divisor by LU and sends other
 * shapes, conjugate-transposed, to the pivoted QR solver. The routines work on copies and swap the
 * finished matrix into the result, which is why a result may also be an input.
 */
#include "reverb/model/ComplexMatrixFunctions.h"

#include "reverb/model/DenseEigenKernels.h"
#include "reverb/model/EigenDecomposition.h"
#include "reverb/model/RoomNumerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Above this, principalPower halves both parts before taking the modulus, which could otherwise
// overflow; adding ln2 to the logarithm makes up for the halving.
constexpr double modulusGuard = 8.988465674311579e307; // largest double below 2^1023
constexpr double ln2 = 0.6931471805599453;
constexpr double pi = 3.141592653589793;
constexpr double sqrtEps = 1.4901161193847656e-8;
constexpr double tenEps = 2.220446049250313e-15;
constexpr double largestBitwiseExponent = 2147483647.0;

bool isZero(RoomComplex z) noexcept { return z.re == 0.0 && z.im == 0.0; }

void complexIdentity(std::int32_t n, ComplexMatrix& I)
{
    setComplexSize2D(I, n, n);
    I.fill({ 0.0, 0.0 });
    for (std::int32_t i = 0; i < n; ++i)
        I(i, i) = { 1.0, 0.0 };
}

// Computes exp(p * log(lambda)) with the angle of lambda in [-pi, pi]. For lambda = -4 and p =
// 0.5, L = ln 4 and theta = pi, so the modulus is 2 and the angle pi / 2: the result is 2i up to
// rounding.
RoomComplex principalPower(RoomComplex lambda, double p) noexcept
{
    const double re = lambda.re, im = lambda.im;
    if (im == 0.0 && re >= 0.0)
        return { safePower(re, p), 0.0 };
    if (im == 0.0 && std::isinf(p) && std::fabs(re) == 1.0)
        return { 1.0, 0.0 };
    double L = 0.0, theta = 0.0;
    if (im != 0.0)
    {
        if (std::fabs(re) > modulusGuard || std::fabs(im) > modulusGuard)
            L = std::log(safeHypot(re / 2.0, im / 2.0)) + ln2;
        else
            L = std::log(safeHypot(re, im));
        theta = safeAtan2(im, re);
    }
    else
    {
        L = std::log(std::fabs(re));
        theta = re < 0.0 ? pi : 0.0;
    }
    const double a = p * L;
    const double phi = p * theta;
    if (phi == 0.0)
        return { std::exp(a), 0.0 };
    // The modulus has decayed to zero, while the cosine of an infinite angle would be NaN.
    if (std::isinf(phi) && std::isinf(a) && a < 0.0)
        return { 0.0, 0.0 };
    // Half the exponent is applied twice because exp(a) alone can overflow when the product does
    // not: a = 710 is past the range of a double, yet with a cosine of 0.5 the real part is about
    // 1.1e308.
    const double rho = std::exp(a / 2.0);
    return { std::cos(phi) * rho * rho, std::sin(phi) * rho * rho };
}

// A^e for a whole e >= 1 by squaring over e's binary digits.
template <typename Digits>
void powerBySquaring(const ComplexMatrix& A, Digits&& nextDigit, ComplexMatrix& result)
{
    // nextDigit yields the lowest remaining binary digit and tells whether more follow. For e = 5
    // the digits are 1, 0, 1: product becomes A, square goes through A^2 to A^4, and product ends
    // as A * A^4. With e = 0 product would stay empty, hence the lower bound on e.
    ComplexMatrix square(A), product;
    bool started = false;
    for (;;)
    {
        bool more = false;
        const bool one = nextDigit(more);
        if (one)
        {
            if (started)
                complexMatrixMultiply(product, square, product);
            else
            {
                product = square;
                started = true;
            }
        }
        // Leaving before the next squaring saves a product that would go unused.
        if (! more)
            break;
        complexMatrixMultiply(square, square, square);
    }
    result.swap(product);
}
} // namespace

std::int32_t complexLuFactor(std::int32_t m, std::int32_t n, RoomComplex* A, std::int32_t lda,
                             RoomArray<std::int32_t>& pivots)
{
    const std::int32_t count = std::min(m, n);
    pivots.setSize2D(1, std::max<std::int32_t>(count, 0));
    // Each pivot starts as its own row, meaning no exchange, and stays so where a column has no
    // usable pivot.
    for (std::int32_t k = 0; k < count; ++k)
        pivots[k] = k + 1;
    std::int32_t info = 0;
    // Row and column numbers are 1-based here, matching the pivots.
    auto a = [A, lda](std::int32_t r, std::int32_t c) -> RoomComplex& { return A[(r - 1) + (c - 1) * lda]; };

    // The last row has nothing below it to eliminate, so the loop stops at m - 1.
    for (std::int32_t j = 1; j <= std::min(m - 1, n); ++j)
    {
        std::int32_t p = j;
        double best = magnitude1(a(j, j));
        for (std::int32_t i = j + 1; i <= m; ++i)
            if (magnitude1(a(i, j)) > best)
            {
                best = magnitude1(a(i, j));
                p = i;
            }
        if (! isZero(a(p, j)))
        {
            pivots[j - 1] = p;
            // Whole rows are exchanged, including the multipliers already stored left of column j,
            // so that L belongs to the final row order.
            if (p != j)
                for (std::int32_t c = 1; c <= n; ++c)
                    std::swap(a(j, c), a(p, c));
            const RoomComplex pivot = a(j, j);
            for (std::int32_t i = j + 1; i <= m; ++i)
                a(i, j) = complexDivide(a(i, j), pivot);
        }
        else if (info == 0)
            info = j;
        for (std::int32_t c = j + 1; c <= n; ++c)
        {
            const RoomComplex u = a(j, c);
            if (isZero(u))
                continue;
            for (std::int32_t i = j + 1; i <= m; ++i)
                a(i, c) = a(i, c) - a(i, j) * u;
        }
    }
    // When n >= m the loop never reaches the last diagonal element, so its zero test is made here.
    if (info == 0 && n >= m && m > 0 && isZero(a(m, m)))
        info = m;
    return info;
}

void complexInverse(const ComplexMatrix& A, ComplexMatrix& result)
{
    const std::int32_t n = A.rows();
    if (A.empty())
    {
        ComplexMatrix empty;
        setComplexSize2D(empty, 0, 0);
        result.swap(empty);
        return;
    }
    ComplexMatrix F(A);
    RoomArray<std::int32_t> pivots;
    complexLuFactor(n, n, F.data(), n, pivots);

    // Replays the row exchanges on 1..n, so that row j of the factors is row q(j) of A. For n = 2
    // with the rows exchanged, q is 2, 1.
    RoomArray<std::int32_t> q;
    q.setSize1D(n);
    for (std::int32_t k = 0; k < n; ++k)
        q[k] = k + 1;
    for (std::int32_t k = 1; k <= pivots.size(); ++k)
        if (pivots[k - 1] > k)
            std::swap(q[k - 1], q[pivots[k - 1] - 1]);

    ComplexMatrix X;
    setComplexSize2D(X, n, n);
    X.fill({ 0.0, 0.0 });
    // Solves L Y = P, with P the row permutation, one column at a time. Column c has its single 1
    // in row j and zeros above, so elimination can start at j; the unit diagonal of L needs no
    // division.
    for (std::int32_t j = 1; j <= n; ++j)
    {
        const std::int32_t c = q[j - 1] - 1;
        X(j - 1, c) = { 1.0, 0.0 };
        for (std::int32_t k = j; k <= n; ++k)
        {
            const RoomComplex xk = X(k - 1, c);
            if (isZero(xk))
                continue;
            for (std::int32_t i = k + 1; i <= n; ++i)
                X(i - 1, c) = X(i - 1, c) - xk * F(i - 1, k - 1);
        }
    }
    // Back substitution with U turns Y into the inverse. Division by a zero pivot is what produces
    // the non-finite elements for a singular A.
    for (std::int32_t c = 0; c < n; ++c)
        for (std::int32_t k = n; k >= 1; --k)
        {
            if (isZero(X(k - 1, c)))
                continue;
            X(k - 1, c) = complexDivide(X(k - 1, c), F(k - 1, k - 1));
            const RoomComplex xk = X(k - 1, c);
            for (std::int32_t i = 1; i <= k - 1; ++i)
                X(i - 1, c) = X(i - 1, c) - xk * F(i - 1, k - 1);
        }
    result.swap(X);
}

void complexLeastSquaresQr(const ComplexMatrix& A, const ComplexMatrix& B, ComplexMatrix& Xout)
{
    const std::int32_t m = A.rows(), n = A.cols(), nrhs = B.cols();
    ComplexMatrix X;
    setComplexSize2D(X, n, nrhs);
    X.fill({ 0.0, 0.0 });
    if (m == 0 || n == 0 || B.rows() != m)
    {
        Xout.swap(X);
        return;
    }

    ComplexMatrix QR(A), R(B);
    const std::int32_t k = std::min(m, n);
    RoomArray<std::int32_t> jpvt;
    jpvt.setSize1D(n);
    // vn1 holds the running norm of what is left of each column, vn2 the norm when it was last
    // computed in full; comparing them shows how much accuracy the updates have cost.
    RoomArray<double> vn1, vn2;
    vn1.setSize1D(n);
    vn2.setSize1D(n);
    ComplexMatrix tau, work;
    tau.setSize1D(k);
    work.setSize1D(std::max(n, nrhs) + 1);
    for (std::int32_t j = 0; j < n; ++j)
    {
        jpvt[j] = j + 1;
        vn1[j] = vn2[j] = complexVectorNormAt(m, &QR(0, j), 1);
    }

    for (std::int32_t i = 1; i <= k; ++i)
    {
        std::int32_t pvt = i;
        for (std::int32_t j = i + 1; j <= n; ++j)
            if (vn1[j - 1] > vn1[pvt - 1])
                pvt = j;
        if (pvt != i)
        {
            for (std::int32_t r = 0; r < m; ++r)
                std::swap(QR(r, pvt - 1), QR(r, i - 1));
            std::swap(jpvt[pvt - 1], jpvt[i - 1]);
            // Column i is finished after this step, so only its old norms need to move, to the
            // place it was exchanged into.
            vn1[pvt - 1] = vn1[i - 1];
            vn2[pvt - 1] = vn2[i - 1];
        }

        // In the last row no element lies below the diagonal and QR(i, i - 1) would be outside the
        // column, so the diagonal element itself is passed.
        if (i < m)
            tau[i - 1] = makeComplexReflector(m - i + 1, QR(i - 1, i - 1), &QR(i, i - 1), 1);
        else
            tau[i - 1] = makeComplexReflector(1, QR(m - 1, m - 1), &QR(m - 1, m - 1), 1);

        if (i < n)
        {
            const RoomComplex aii = QR(i - 1, i - 1);
            // The reflector's leading 1 is not stored, since its place holds the diagonal of R. It
            // is put there for the call and aii is restored afterwards.
            QR(i - 1, i - 1) = { 1.0, 0.0 };
            applyComplexReflector(m - i + 1, n - i, &QR(i - 1, i - 1), conjugate(tau[i - 1]), &QR(i - 1, i), m,
                                  work.data());
            QR(i - 1, i - 1) = aii;
        }

        for (std::int32_t j = i + 1; j <= n; ++j)
        {
            if (vn1[j - 1] == 0.0)
                continue;
            const RoomComplex e = QR(i - 1, j - 1);
            const double ratio = std::hypot(e.re, e.im) / vn1[j - 1];
            // Takes row i out of the column norm without summing again: a norm of 5 with an entry
            // of 3 gives ratio 0.6 and t = 0.64, so the new norm is 5 * 0.8 = 4. The max keeps
            // rounding from making t negative.
            const double t = std::max(0.0, 1.0 - ratio * ratio);
            const double scaleRatio = vn1[j - 1] / vn2[j - 1];
            const double t2 = t * scaleRatio * scaleRatio;
            // Little of the last fully computed norm is left, so cancellation would spoil the
            // update; the norm is computed afresh from the rows below i.
            if (t2 <= sqrtEps)
            {
                if (i < m)
                    vn1[j - 1] = vn2[j - 1] = complexVectorNormAt(m - i, &QR(i, j - 1), 1);
                else
                    vn1[j - 1] = vn2[j - 1] = 0.0;
            }
            else
                vn1[j - 1] *= std::sqrt(t);
        }
    }

    const RoomComplex r11 = QR(0, 0);
    // Diagonal elements of R at or below this count as zero. For an 8 x 8 matrix it is about
    // 1.8e-14 times the first one. An all-zero A has tolerance 0 and rank 0, and the solution
    // stays zero.
    const double tol = std::min(sqrtEps, tenEps * std::max(m, n)) * std::hypot(r11.re, r11.im);
    std::int32_t rank = 0;
    while (rank < k && std::hypot(QR(rank, rank).re, QR(rank, rank).im) > tol)
        ++rank;

    // B := Q^H B.
    for (std::int32_t i = 1; i <= k; ++i)
    {
        const RoomComplex aii = QR(i - 1, i - 1);
        QR(i - 1, i - 1) = { 1.0, 0.0 };
        applyComplexReflector(m - i + 1, nrhs, &QR(i - 1, i - 1), conjugate(tau[i - 1]), &R(i - 1, 0), m,
                              work.data());
        QR(i - 1, i - 1) = aii;
    }

    for (std::int32_t c = 0; c < nrhs; ++c)
    {
        // Writing through jpvt puts each unknown straight into its original row, so the back
        // substitution needs no reordering afterwards. Unknowns beyond the rank keep their zeros,
        // which makes this the basic solution.
        for (std::int32_t i = 1; i <= rank; ++i)
            X(jpvt[i - 1] - 1, c) = R(i - 1, c);
        for (std::int32_t j = rank; j >= 1; --j)
        {
            RoomComplex& xj = X(jpvt[j - 1] - 1, c);
            xj = complexDivide(xj, QR(j - 1, j - 1));
            for (std::int32_t i = 1; i < j; ++i)
                X(jpvt[i - 1] - 1, c) = X(jpvt[i - 1] - 1, c) - xj * QR(i - 1, j - 1);
        }
    }
    Xout.swap(X);
}

void complexRightDivide(const ComplexMatrix& B, const ComplexMatrix& A, ComplexMatrix& Xout)
{
    const std::int32_t m = B.rows(), r = A.rows();
    if (B.rows() == 0 || B.cols() == 0 || A.rows() == 0 || A.cols() == 0 || B.cols() != A.cols())
    {
        // A column-count mismatch has no solution; zeros rather than reading past an operand.
        ComplexMatrix zeros;
        setComplexSize2D(zeros, m, r);
        zeros.fill({ 0.0, 0.0 });
        Xout.swap(zeros);
        return;
    }

    const std::int32_t k = A.cols();
    // With P A = L U, X A = B is solved from the right: first the columns are cleared of U in
    // ascending order, then of L in descending order, and last the exchanges are undone on the
    // columns.
    if (r == k)
    {
        ComplexMatrix F(A), X(B);
        RoomArray<std::int32_t> pivots;
        complexLuFactor(k, k, F.data(), k, pivots);
        auto column = [&X, m](std::int32_t j) { return X.data() + (j - 1) * m; };
        for (std::int32_t j = 1; j <= k; ++j)
        {
            RoomComplex* xj = column(j);
            for (std::int32_t i = 1; i < j; ++i)
            {
                const RoomComplex u = F(i - 1, j - 1);
                if (isZero(u))
                    continue;
                const RoomComplex* xi = column(i);
                for (std::int32_t q = 0; q < m; ++q)
                    xj[q] = xj[q] - u * xi[q];
            }
            const RoomComplex inv = complexReciprocal(F(j - 1, j - 1));
            for (std::int32_t q = 0; q < m; ++q)
                xj[q] = xj[q] * inv;
        }
        // Descending order, because column j needs the finished columns to its right; L has a unit
        // diagonal, so nothing is divided.
        for (std::int32_t j = k; j >= 1; --j)
        {
            RoomComplex* xj = column(j);
            for (std::int32_t i = j + 1; i <= k; ++i)
            {
                const RoomComplex l = F(i - 1, j - 1);
                if (isZero(l))
                    continue;
                const RoomComplex* xi = column(i);
                for (std::int32_t q = 0; q < m; ++q)
                    xj[q] = xj[q] - l * xi[q];
            }
        }
        // Exchanges are undone in reverse order of their making. The last pivot is always its own
        // row, so the loop begins at k - 1.
        for (std::int32_t j = k - 1; j >= 1; --j)
        {
            const std::int32_t p = pivots[j - 1];
            if (p != j)
                for (std::int32_t q = 0; q < m; ++q)
                    std::swap(column(j)[q], column(p)[q]);
        }
        Xout.swap(X);
        return;
    }

    // X A = B is the same as A^H X^H = B^H, which the QR solver takes. With B 1 x 3 and A 2 x 3,
    // it gets a 3 x 2 system with one right-hand side, and Y is 2 x 1.
    ComplexMatrix Ah, Bh, Y;
    setComplexSize2D(Ah, k, r);
    for (std::int32_t i = 0; i < r; ++i)
        for (std::int32_t j = 0; j < k; ++j)
            Ah(j, i) = conjugate(A(i, j));
    setComplexSize2D(Bh, k, m);
    for (std::int32_t i = 0; i < m; ++i)
        for (std::int32_t j = 0; j < k; ++j)
            Bh(j, i) = conjugate(B(i, j));
    complexLeastSquaresQr(Ah, Bh, Y);
    ComplexMatrix X;
    setComplexSize2D(X, m, r);
    for (std::int32_t i = 0; i < r; ++i)
        for (std::int32_t j = 0; j < m; ++j)
            X(j, i) = conjugate(Y(i, j));
    Xout.swap(X);
}

void complexMatrixPower(const ComplexMatrix& A, double p, ComplexMatrix& result)
{
    const std::int32_t n = A.rows();
    // Written as a negated equality so that NaN takes this branch too; infinities equal their
    // floor and go on to the integer cases.
    if (! (std::floor(p) == p))
    {
        ComplexMatrix V, D;
        eigenDecomposition(A, V, D);
        // Scaling column i of V by the power of eigenvalue i gives V D^p, and dividing by V from
        // the right completes V D^p V^-1 without forming an inverse.
        ComplexMatrix Y(V);
        for (std::int32_t i = 0; i < n; ++i)
        {
            const RoomComplex factor = principalPower(D(i, i), p);
            for (std::int32_t r = 0; r < n; ++r)
                Y(r, i) = Y(r, i) * factor;
        }
        complexRightDivide(Y, V, result);
        return;
    }

    const double magnitude = std::fabs(p);
    if (magnitude <= 2.0)
    {
        if (p == 0.0)
            complexIdentity(n, result);
        else if (p == 1.0)
        {
            if (&result != &A)
                result = A;
        }
        else if (p == 2.0)
            complexMatrixMultiply(A, A, result);
        else if (p == -1.0)
            complexInverse(A, result);
        else
        {
            // Only p = -2 is left here.
            ComplexMatrix square;
            complexMatrixMultiply(A, A, square);
            complexInverse(square, result);
        }
        return;
    }

    if (std::isinf(p))
    {
        setComplexSize2D(result, n, n);
        result.fill({ std::numeric_limits<double>::quiet_NaN(), 0.0 });
        return;
    }

    ComplexMatrix power;
    if (magnitude <= largestBitwiseExponent)
    {
        // The bound of 2^31 - 1 makes this conversion exact; p is already known to be whole and at
        // least 3 in magnitude.
        auto e = static_cast<std::uint32_t>(magnitude);
        powerBySquaring(A, [&e](bool& more) {
            const bool one = (e & 1u) != 0u;
            e >>= 1;
            more = e != 0u;
            return one;
        }, power);
    }
    else
    {
        // Too large for the integer path, so the digits come from halving the double: e = 5 gives
        // half = 2, remainder 1 and so a digit of one, and continues with 2.
        double e = magnitude;
        powerBySquaring(A, [&e](bool& more) {
            const double half = std::floor(e / 2.0);
            const bool one = e - 2.0 * half != 0.0;
            e = half;
            more = e > 0.0;
            return one;
        }, power);
    }
    if (p < 0.0)
        complexInverse(power, result);
    else
        result.swap(power);
}

/*
 * Three stages towards the eigenvalues and eigenvectors of a complex matrix, built on plane
 * rotations and 1-based row and column numbers. Permuting rows and columns first moves eigenvalues
 * that can be read off to the two ends and leaves an active range ilo..ihi. The QZ iteration then
 * works on that range of an upper Hessenberg matrix, with an identity matrix as its partner, until
 * both are triangular, and gathers its column operations in Z. Back-substitution on the triangular
 * pair gives the eigenvectors, which are multiplied by the matrix handed in as V. The stages share
 * no state beyond their arguments.
 */
#include "reverb/model/DenseEigenKernels.h"

#include "reverb/model/SingularValueDecomposition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double ulp = 2.220446049250313e-16;      // 2^-52
constexpr double safeMin = 2.2250738585072014e-308; // 2^-1022
constexpr int exceptionalShiftPeriod = 10;

bool isZero(RoomComplex z) noexcept { return z.re == 0.0 && z.im == 0.0; }
double modulus(RoomComplex z) noexcept { return std::hypot(z.re, z.im); }

// Row numbers and the inclusive column range are 1-based, and a range with fromCol > toCol swaps
// nothing. balancePermute passes partial ranges because the parts left out are zero in both rows.
void swapRows(ComplexMatrix& A, std::int32_t r1, std::int32_t r2, std::int32_t fromCol, std::int32_t toCol) noexcept
{
    for (std::int32_t c = fromCol; c <= toCol; ++c)
        std::swap(A(r1 - 1, c - 1), A(r2 - 1, c - 1));
}

void swapColumns(ComplexMatrix& A, std::int32_t c1, std::int32_t c2, std::int32_t fromRow, std::int32_t toRow) noexcept
{
    for (std::int32_t r = fromRow; r <= toRow; ++r)
        std::swap(A(r - 1, c1 - 1), A(r - 1, c2 - 1));
}

// Rotation of two rows or columns: x <- c x + s y, y <- c y - conj(s) x.
void rotate(std::int32_t n, RoomComplex* x, std::int32_t incx, RoomComplex* y, std::int32_t incy, double c,
            RoomComplex s) noexcept
{
    for (std::int32_t k = 0; k < n; ++k)
    {
        RoomComplex& xi = x[k * incx];
        RoomComplex& yi = y[k * incy];
        // The old x is needed for the new y, so the new x waits in t until y is written.
        const RoomComplex t = c * xi + s * yi;
        yi = c * yi - conjugate(s) * xi;
        xi = t;
    }
}

// A count of zero is a normal case: standardising column 1 has no entries of T above the diagonal
// to scale.
void scale(std::int32_t n, RoomComplex a, RoomComplex* x, std::int32_t inc) noexcept
{
    for (std::int32_t k = 0; k < n; ++k)
        x[k * inc] = a * x[k * inc];
}
} // namespace

// Looks for a row, later a column, that is zero off the diagonal within the active range, swaps it
// to the edge and shrinks the range. For the rows (2, 0) and (5, 3), row 1 is isolated: swapping
// rows and then columns 1 and 2 gives (3, 5) and (0, 2), with ilo = ihi = 1 and permutation = {1,
// 1}. Each swap is applied to rows and columns alike, so the eigenvalues stay the same.
void balancePermute(ComplexMatrix& A, std::int32_t& ilo, std::int32_t& ihi, RoomArray<std::int32_t>& permutation)
{
    const std::int32_t n = A.rows();
    permutation.setSize1D(n);
    // Entries for positions ilo..ihi keep this 1 and record no swap; those outside hold the
    // 1-based partner of their position.
    permutation.fill(1);
    std::int32_t k = 1, l = n;
    ilo = 1;
    ihi = n;
    if (n <= 1 || A.cols() != n)
        return;

    // Rows whose only non-zero in columns 1..l is the diagonal go to the bottom.
    for (bool found = true; found && l > 1;)
    {
        found = false;
        // One hit ends the scan and starts a new one, since shrinking l takes a column out of the
        // test and can isolate rows that failed before.
        for (std::int32_t i = l; i >= 1 && ! found; --i)
        {
            bool isolated = true;
            for (std::int32_t j = 1; j <= l && isolated; ++j)
                isolated = j == i || isZero(A(i - 1, j - 1));
            if (! isolated)
                continue;
            // Swaps are recorded from n downwards here and from 1 upwards in the column search
            // below. Undoing them on eigenvectors has to run in the reverse order.
            permutation[l - 1] = i;
            if (i != l)
            {
                swapRows(A, i, l, k, n);
                // Rows below l are already zero in columns 1..l, so the column swap can stop at
                // row l.
                swapColumns(A, i, l, 1, l);
            }
            --l;
            found = true;
        }
    }
    // Columns whose only non-zero in rows k..l is the diagonal go to the left.
    for (bool found = true; found && l > 1;)
    {
        found = false;
        for (std::int32_t j = k; j <= l && ! found; ++j)
        {
            bool isolated = true;
            for (std::int32_t i = k; i <= l && isolated; ++i)
                isolated = i == j || isZero(A(i - 1, j - 1));
            if (! isolated)
                continue;
            permutation[k - 1] = j;
            if (j != k)
            {
                // Columns left of k are zero in rows k..l, so the row swap can start at column k.
                swapRows(A, j, k, k, n);
                swapColumns(A, j, k, 1, l);
            }
            ++k;
            found = true;
        }
    }
    ilo = k;
    ihi = l;
}

// Hm must be upper Hessenberg, and triangular outside rows and columns ilo..ihi. Eigenvalue j is
// alpha(j) / beta(j), with beta real and not negative on success. Zm needs n columns but may have
// any number of rows, as it is only multiplied from the right. The result is 0 on success;
// otherwise it is a 1-based index, and the entries after it are still valid. Tout, if given,
// receives T on every return.
std::int32_t qzIteration(std::int32_t ilo, std::int32_t ihi, ComplexMatrix& Hm, ComplexMatrix& Zm,
                         ComplexMatrix& alphaOut, ComplexMatrix& betaOut, ComplexMatrix* Tout)
{
    const std::int32_t n = Hm.rows();
    alphaOut.setSize1D(n);
    betaOut.setSize1D(n);
    ComplexMatrix Tm;
    setComplexSize2D(Tm, n, n);
    Tm.fill({ 0.0, 0.0 });
    for (std::int32_t d = 0; d < n; ++d)
        Tm(d, d) = { 1.0, 0.0 };
    if (n == 0)
    {
        if (Tout != nullptr)
            Tout->swap(Tm);
        return 0;
    }
    // ilo = ihi + 1 is accepted as an empty active range, for which the iteration is skipped and
    // the diagonal is read off.
    if (Hm.cols() != n || Zm.cols() != n || ilo < 1 || ihi > n || ilo > ihi + 1)
    {
        // Malformed call: report failure with NaN results instead of indexing outside.
        const RoomComplex nan { std::numeric_limits<double>::quiet_NaN(), 0.0 };
        alphaOut.fill(nan);
        betaOut.fill(nan);
        Zm.fill(nan);
        if (Tout != nullptr)
            Tout->swap(Tm);
        return n;
    }

    const std::int32_t ldh = n, ldt = n, ldz = Zm.rows();
    RoomComplex* hd = Hm.data();
    RoomComplex* td = Tm.data();
    RoomComplex* zd = Zm.data();
    // These accessors hold raw data pointers, so the matrices must not be resized or swapped while
    // they are in use. That is why Tm moves into Tout just before returning.
    auto H = [hd, ldh](std::int32_t r, std::int32_t c) -> RoomComplex& { return hd[(r - 1) + (c - 1) * ldh]; };
    auto T = [td, ldt](std::int32_t r, std::int32_t c) -> RoomComplex& { return td[(r - 1) + (c - 1) * ldt]; };
    auto Z = [zd, ldz](std::int32_t r, std::int32_t c) -> RoomComplex& { return zd[(r - 1) + (c - 1) * ldz]; };
    auto alpha = [&](std::int32_t j) -> RoomComplex& { return alphaOut[j - 1]; };
    auto beta = [&](std::int32_t j) -> RoomComplex& { return betaOut[j - 1]; };
    const RoomComplex zero { 0.0, 0.0 };
    const std::int32_t nzr = ldz;

    // Norms of the active part; the partner is the identity.
    ScaledSquareSum activeSquares;
    // Below the diagonal just the first subdiagonal is summed, as the rest of a Hessenberg matrix
    // is zero.
    for (std::int32_t j = ilo; j <= ihi; ++j)
        for (std::int32_t i = ilo; i <= std::min(ihi, j + 1); ++i)
        {
            activeSquares.add(H(i, j).re);
            activeSquares.add(H(i, j).im);
        }
    const double anorm = ihi >= ilo ? activeSquares.norm() : 0.0;
    // The Frobenius norm of an n x n identity: 2 for n = 4.
    const double bnorm = std::sqrt(double(n));
    // Entries up to these tolerances count as zero. The floor at safeMin keeps them positive for a
    // zero matrix, and the same floor keeps the two scales below finite.
    const double atol = std::max(safeMin, ulp * anorm);
    const double btol = std::max(safeMin, ulp * bnorm);
    const double ascale = 1.0 / std::max(safeMin, anorm);
    const double bscale = 1.0 / std::max(safeMin, bnorm);

    // Makes T(j, j) real and non-negative, carrying the phase into H and Z.
    auto standardiseColumn = [&](std::int32_t j, std::int32_t firstRow) {
        const double absb = modulus(T(j, j));
        if (absb > safeMin)
        {
            // The phase is removed by multiplying the whole column by its conjugate. With T(j, j)
            // = 3i, absb is 3 and signbc is -i, so T(j, j) becomes 3 and H(j, j) is multiplied by
            // -i, which leaves their quotient as it was.
            const RoomComplex signbc = conjugate(complexDivideByReal(T(j, j), absb));
            T(j, j) = { absb, 0.0 };
            scale(j - firstRow, signbc, &T(firstRow, j), 1);
            // One entry more than for T: the diagonal of H takes the phase too, while that of T
            // was set directly to be exactly real.
            scale(j + 1 - firstRow, signbc, &H(firstRow, j), 1);
            scale(nzr, signbc, &Z(1, j), 1);
        }
        else
            T(j, j) = zero;
        alpha(j) = H(j, j);
        beta(j) = T(j, j);
    };

    // Columns after ihi are already triangular, so their eigenvalues are read off before the
    // iteration. This also makes them valid if the iteration fails later.
    for (std::int32_t j = ihi + 1; j <= n; ++j)
        standardiseColumn(j, 1);

    auto fail = [&](std::int32_t info) {
        const RoomComplex nan { std::numeric_limits<double>::quiet_NaN(), 0.0 };
        // Deflation runs from the bottom up, so the entries after info are finished and keep their
        // values. Those up to info, including any before ilo, are not yet computed.
        for (std::int32_t j = 1; j <= std::min(info, n); ++j)
        {
            alpha(j) = nan;
            beta(j) = nan;
        }
        Zm.fill(nan);
        if (Tout != nullptr)
            Tout->swap(Tm);
        return info;
    };

    if (ihi >= ilo)
    {
        // Rotations reach over all rows and columns, not just the active block, so that H and T
        // end as complete triangular factors that suit triangularEigenvectors.
        const std::int32_t ifrstm = 1, ilastm = n;
        std::int32_t ilast = ihi;
        std::int32_t ifirst = ilo;
        int iiter = 0;
        RoomComplex eshift = zero;
        // The budget is shared by all eigenvalues, and a pass that merely deflates uses one up as
        // well. Four active rows get 120 passes.
        const std::int32_t maxit = 30 * (ihi - ilo + 1);
        bool done = false;

        for (std::int32_t jiter = 1; jiter <= maxit && ! done; ++jiter)
        {
            // 0: deflate at ilast; 1: T(ilast, ilast) = 0, split off; 2: QZ step from ifirst.
            int action = -1;
            // A single row is left, so there is no subdiagonal entry to test; this check must come
            // before the reads of column ilast - 1.
            if (ilast == ilo)
                action = 0;
            else if (magnitude1(H(ilast, ilast - 1)) <= std::max(safeMin, ulp * (magnitude1(H(ilast, ilast)) + magnitude1(H(ilast - 1, ilast - 1)))))
            {
                // The negligible entry is set to exactly zero so that the finished H is truly
                // triangular.
                H(ilast, ilast - 1) = zero;
                action = 0;
            }
            else if (modulus(T(ilast, ilast)) <= btol)
            {
                T(ilast, ilast) = zero;
                action = 1;
            }
            else
            {
                // Walks up from the bottom for the top row of the unreduced block that ends at
                // ilast. A vanishing diagonal entry of T met on the way is dealt with first,
                // because the shift computation divides by such entries.
                for (std::int32_t j = ilast - 1; j >= ilo && action < 0; --j)
                {
                    // ilazro means that row j starts a block: it is the top active row or its
                    // subdiagonal entry is negligible.
                    bool ilazro = false;
                    if (j == ilo)
                        ilazro = true;
                    else if (magnitude1(H(j, j - 1)) <= std::max(safeMin, ulp * (magnitude1(H(j, j)) + magnitude1(H(j - 1, j - 1)))))
                    {
                        H(j, j - 1) = zero;
                        ilazro = true;
                    }

                    if (modulus(T(j, j)) < btol)
                    {
                        T(j, j) = zero;
                        bool ilazr2 = false;
                        // Two neighbouring subdiagonal entries, each too large to drop, may still
                        // have a negligible product. The test is kept as products so that a zero
                        // H(j, j) needs no division.
                        if (! ilazro)
                            ilazr2 = magnitude1(H(j, j - 1)) * (ascale * magnitude1(H(j + 1, j)))
                                     <= magnitude1(H(j, j)) * (ascale * atol);
                        if (ilazro || ilazr2)
                        {
                            action = 1;
                            // T(jch, jch) is zero, so rotating rows jch and jch + 1 clears H(jch +
                            // 1, jch) without filling T below its diagonal. Each turn splits a 1 x
                            // 1 block off the top.
                            for (std::int32_t jch = j; jch <= ilast - 1; ++jch)
                            {
                                const ComplexRotation g = complexRotation(H(jch, jch), H(jch + 1, jch));
                                H(jch, jch) = g.r;
                                H(jch + 1, jch) = zero;
                                rotate(ilastm - jch, &H(jch, jch + 1), ldh, &H(jch + 1, jch + 1), ldh, g.c, g.s);
                                rotate(ilastm - jch, &T(jch, jch + 1), ldt, &T(jch + 1, jch + 1), ldt, g.c, g.s);
                                // Applies to the first turn alone: H(j, j - 1) was judged small
                                // but not set to zero, so it has to follow the rotation of its
                                // row.
                                if (ilazr2)
                                    H(jch, jch - 1) = g.c * H(jch, jch - 1);
                                ilazr2 = false;
                                if (magnitude1(T(jch + 1, jch + 1)) >= btol)
                                {
                                    // A usable diagonal entry of T ends the splitting. If just the
                                    // last row is left it can deflate at once; otherwise the QZ
                                    // step starts below the rows split off. Without this break the
                                    // zero has reached T(ilast, ilast), and action stays 1.
                                    if (jch + 1 >= ilast)
                                        action = 0;
                                    else
                                    {
                                        ifirst = jch + 1;
                                        action = 2;
                                    }
                                    break;
                                }
                                T(jch + 1, jch + 1) = zero;
                            }
                        }
                        else
                        {
                            // Chase the zero of T down to T(ilast, ilast).
                            for (std::int32_t jch = j; jch <= ilast - 1; ++jch)
                            {
                                // The row rotation moves the zero of T one place down but puts an
                                // entry into H(jch + 1, jch - 1); the column rotation that follows
                                // removes it. Column jch - 1 exists because this branch is taken
                                // only when j > ilo.
                                ComplexRotation g = complexRotation(T(jch, jch + 1), T(jch + 1, jch + 1));
                                T(jch, jch + 1) = g.r;
                                T(jch + 1, jch + 1) = zero;
                                if (jch < ilastm - 1)
                                    rotate(ilastm - jch - 1, &T(jch, jch + 2), ldt, &T(jch + 1, jch + 2), ldt, g.c, g.s);
                                rotate(ilastm - jch + 2, &H(jch, jch - 1), ldh, &H(jch + 1, jch - 1), ldh, g.c, g.s);
                                g = complexRotation(H(jch + 1, jch), H(jch + 1, jch - 1));
                                H(jch + 1, jch) = g.r;
                                H(jch + 1, jch - 1) = zero;
                                rotate(jch + 1 - ifrstm, &H(ifrstm, jch), 1, &H(ifrstm, jch - 1), 1, g.c, g.s);
                                // One row fewer than for H: row jch of T is zero in both columns.
                                rotate(jch - ifrstm, &T(ifrstm, jch), 1, &T(ifrstm, jch - 1), 1, g.c, g.s);
                                rotate(nzr, &Z(1, jch), 1, &Z(1, jch - 1), 1, g.c, g.s);
                            }
                            action = 1;
                        }
                    }
                    else if (ilazro)
                    {
                        ifirst = j;
                        action = 2;
                    }
                }
                if (action < 0)
                    return fail(std::max<std::int32_t>(1, ilast));
            }

            if (action == 1)
            {
                // T(ilast, ilast) = 0: clear H(ilast, ilast - 1) to split off a 1 x 1 block.
                const ComplexRotation g = complexRotation(H(ilast, ilast), H(ilast, ilast - 1));
                H(ilast, ilast) = g.r;
                H(ilast, ilast - 1) = zero;
                rotate(ilast - ifrstm, &H(ifrstm, ilast), 1, &H(ifrstm, ilast - 1), 1, g.c, g.s);
                rotate(ilast - ifrstm, &T(ifrstm, ilast), 1, &T(ifrstm, ilast - 1), 1, g.c, g.s);
                rotate(nzr, &Z(1, ilast), 1, &Z(1, ilast - 1), 1, g.c, g.s);
                action = 0;
            }

            if (action == 0)
            {
                // ilast is now separated from the rows above, so its eigenvalue is final. The
                // counter and the accumulated exceptional shift start afresh for the next one.
                standardiseColumn(ilast, ifrstm);
                --ilast;
                if (ilast < ilo)
                {
                    done = true;
                    break;
                }
                iiter = 0;
                eshift = zero;
                continue;
            }

            // One implicit single-shift QZ step on rows and columns ifirst..ilast.
            ++iiter;
            RoomComplex shift {};
            if (iiter % exceptionalShiftPeriod != 0)
            {
                // The normal shift is the eigenvalue of the trailing 2 x 2 block of H times the
                // inverse of T that lies nearer to its last diagonal entry. Both matrices are
                // scaled by their norms first to keep the quotients in range.
                const RoomComplex u12 = complexDivide(bscale * T(ilast - 1, ilast), bscale * T(ilast, ilast));
                const RoomComplex ad11 = complexDivide(ascale * H(ilast - 1, ilast - 1), bscale * T(ilast - 1, ilast - 1));
                const RoomComplex ad21 = complexDivide(ascale * H(ilast, ilast - 1), bscale * T(ilast - 1, ilast - 1));
                const RoomComplex ad12 = complexDivide(ascale * H(ilast - 1, ilast), bscale * T(ilast, ilast));
                const RoomComplex ad22 = complexDivide(ascale * H(ilast, ilast), bscale * T(ilast, ilast));
                const RoomComplex abi22 = ad22 - u12 * ad21;
                const RoomComplex abi12 = ad12 - u12 * ad11;
                shift = abi22;
                RoomComplex r1 = abi12, r2 = ad21;
                complexSqrt(r1);
                complexSqrt(r2);
                const RoomComplex ctemp = r1 * r2;
                double temp = magnitude1(ctemp);
                if (! isZero(ctemp))
                {
                    // Solves the quadratic for the correction to abi22. With u12 = 0, ad11 = 4,
                    // ad12 = ad21 = 2 and ad22 = 1: x = 1.5, ctemp = 2, y = 2.5, and the shift is
                    // 1 - 2 * 2 / 4 = 0, the nearer of the eigenvalues 0 and 5.
                    const RoomComplex x = 0.5 * (ad11 - shift);
                    const double temp2 = magnitude1(x);
                    temp = std::max(temp, magnitude1(x));
                    // Dividing by the larger magnitude before squaring avoids overflow and
                    // underflow; y is scaled back after the root.
                    const RoomComplex xs = complexDivideByReal(x, temp), cs = complexDivideByReal(ctemp, temp);
                    RoomComplex y = xs * xs + cs * cs;
                    complexSqrt(y);
                    y = temp * y;
                    if (temp2 > 0.0)
                    {
                        const RoomComplex xn = complexDivideByReal(x, temp2);
                        // The root is given the direction of x so that x + y cannot cancel. A
                        // large divisor means a small correction, hence the nearer eigenvalue.
                        if (xn.re * y.re + xn.im * y.im < 0.0)
                            y = -y;
                    }
                    shift = shift - ctemp * complexDivide(ctemp, x + y);
                }
            }
            else
            {
                // Every tenth step without deflation breaks a possible cycle with a different
                // shift. Steps 10 and 30 add the subdiagonal quotient, steps 20 and 40 the
                // diagonal one if T(ilast, ilast) is large enough to divide by. eshift keeps
                // adding up until the next deflation.
                if (iiter % (2 * exceptionalShiftPeriod) == 0 && bscale * magnitude1(T(ilast, ilast)) > safeMin)
                    eshift = eshift + complexDivide(ascale * H(ilast, ilast), bscale * T(ilast, ilast));
                else
                    eshift = eshift + complexDivide(ascale * H(ilast, ilast - 1), bscale * T(ilast - 1, ilast - 1));
                shift = eshift;
            }

            // Two consecutive small subdiagonals let the sweep start lower.
            std::int32_t istart = ifirst;
            // ctemp is the leading entry of the first column of the scaled H - shift * T, from
            // which the first rotation is built.
            RoomComplex ctemp = ascale * H(ifirst, ifirst) - shift * (bscale * T(ifirst, ifirst));
            for (std::int32_t j = ilast - 1; j >= ifirst + 1; --j)
            {
                const RoomComplex c = ascale * H(j, j) - shift * (bscale * T(j, j));
                double temp = magnitude1(c);
                double temp2 = ascale * magnitude1(H(j + 1, j));
                const double tempr = std::max(temp, temp2);
                // Brings the larger of the two to 1, so that the products in the test below do not
                // underflow needlessly.
                if (tempr < 1.0 && tempr != 0.0)
                {
                    temp /= tempr;
                    temp2 /= tempr;
                }
                if (magnitude1(H(j, j - 1)) * temp2 <= temp * atol)
                {
                    istart = j;
                    ctemp = c;
                    break;
                }
            }

            // The shift enters only through this first rotation. The rest of the sweep restores
            // the Hessenberg and triangular shapes, which carries its effect down the block.
            ComplexRotation g = complexRotation(ctemp, ascale * H(istart + 1, istart));
            for (std::int32_t j = istart; j <= ilast - 1; ++j)
            {
                if (j > istart)
                {
                    // Clears the bulge that the previous column rotation left at H(j + 1, j - 1).
                    g = complexRotation(H(j, j - 1), H(j + 1, j - 1));
                    H(j, j - 1) = g.r;
                    H(j + 1, j - 1) = zero;
                }
                for (std::int32_t jc = j; jc <= ilastm; ++jc)
                {
                    RoomComplex t = g.c * H(j, jc) + g.s * H(j + 1, jc);
                    // Row j + 1 is written before row j because it still needs the old H(j, jc).
                    H(j + 1, jc) = -(conjugate(g.s) * H(j, jc)) + g.c * H(j + 1, jc);
                    H(j, jc) = t;
                    t = g.c * T(j, jc) + g.s * T(j + 1, jc);
                    T(j + 1, jc) = -(conjugate(g.s) * T(j, jc)) + g.c * T(j + 1, jc);
                    T(j, jc) = t;
                }
                // The row rotation has filled T(j + 1, j); this column rotation clears it again.
                g = complexRotation(T(j + 1, j + 1), T(j + 1, j));
                T(j + 1, j + 1) = g.r;
                T(j + 1, j) = zero;
                // Row j + 2 is included because its entry in column j + 1 spills into column j.
                // That is the next bulge, and there is none once j + 2 passes ilast.
                for (std::int32_t jr = ifrstm; jr <= std::min(j + 2, ilast); ++jr)
                {
                    const RoomComplex t = g.c * H(jr, j + 1) + g.s * H(jr, j);
                    H(jr, j) = -(conjugate(g.s) * H(jr, j + 1)) + g.c * H(jr, j);
                    H(jr, j + 1) = t;
                }
                for (std::int32_t jr = ifrstm; jr <= j; ++jr)
                {
                    const RoomComplex t = g.c * T(jr, j + 1) + g.s * T(jr, j);
                    T(jr, j) = -(conjugate(g.s) * T(jr, j + 1)) + g.c * T(jr, j);
                    T(jr, j + 1) = t;
                }
                for (std::int32_t jr = 1; jr <= nzr; ++jr)
                {
                    const RoomComplex t = g.c * Z(jr, j + 1) + g.s * Z(jr, j);
                    Z(jr, j) = -(conjugate(g.s) * Z(jr, j + 1)) + g.c * Z(jr, j);
                    Z(jr, j + 1) = t;
                }
            }
        }

        // The passes ran out with rows ilo..ilast unfinished. NaN input ends here too, since its
        // comparisons never allow a deflation.
        if (! done)
            return fail(ilast);
    }

    // Columns before ilo were triangular from the start; they are read off last, so a failure
    // reports them as NaN.
    for (std::int32_t j = 1; j <= ilo - 1; ++j)
        standardiseColumn(j, 1);
    if (Tout != nullptr)
        Tout->swap(Tm);
    return 0;
}

// On entry V holds the matrix that back-transforms the vectors, such as Z of the QZ iteration, and
// on return column j holds the eigenvector of diagonal pair j. Without Pgiven the partner is the
// identity. V needs n columns and at least n rows; sizes rejected by the guard leave it unchanged.
void triangularEigenvectors(const ComplexMatrix& S, ComplexMatrix& V, const ComplexMatrix* Pgiven)
{
    const std::int32_t n = S.rows();
    if (n == 0 || S.cols() != n || V.cols() != n
        || (Pgiven != nullptr && (Pgiven->rows() != n || Pgiven->cols() != n)))
        return;
    ComplexMatrix identity;
    if (Pgiven == nullptr)
    {
        setComplexSize2D(identity, n, n);
        identity.fill({ 0.0, 0.0 });
        for (std::int32_t d = 0; d < n; ++d)
            identity(d, d) = { 1.0, 0.0 };
        Pgiven = &identity;
    }
    const ComplexMatrix& P = *Pgiven;
    auto s = [&S](std::int32_t r, std::int32_t c) { return S(r - 1, c - 1); };
    auto p = [&P](std::int32_t r, std::int32_t c) { return P(r - 1, c - 1); };
    auto vr = [&V](std::int32_t r, std::int32_t c) -> RoomComplex& { return V(r - 1, c - 1); };

    const double big = 1.0 / safeMin;
    const double small = safeMin * n / ulp;
    const double bignum = 1.0 / (safeMin * n);

    // Column norms above the diagonal bound the growth of the solve.
    RoomArray<double> rwork;
    // The first n entries are column sums of S above the diagonal, the last n those of P.
    rwork.setSize1D(2 * n);
    double anorm = magnitude1(s(1, 1));
    double bnorm = magnitude1(p(1, 1));
    rwork[0] = 0.0;
    rwork[n] = 0.0;
    for (std::int32_t j = 2; j <= n; ++j)
    {
        double sa = 0.0, sb = 0.0;
        for (std::int32_t i = 1; i <= j - 1; ++i)
        {
            sa += magnitude1(s(i, j));
            sb += magnitude1(p(i, j));
        }
        rwork[j - 1] = sa;
        rwork[n + j - 1] = sb;
        anorm = std::max(anorm, sa + magnitude1(s(j, j)));
        bnorm = std::max(bnorm, sb + magnitude1(p(j, j)));
    }
    const double ascale = 1.0 / std::max(anorm, safeMin);
    const double bscale = 1.0 / std::max(bnorm, safeMin);

    ComplexMatrix workm;
    // The first half holds the vector being solved for, the second half its product with V.
    workm.setSize1D(2 * n);
    RoomComplex* work = workm.data();

    // Goes from the last column to the first because vector je is built from columns 1..je of V
    // and then overwrites column je. In ascending order, later vectors would read columns already
    // replaced.
    for (std::int32_t je = n; je >= 1; --je)
    {
        const std::int32_t ieig = je;
        if (magnitude1(s(je, je)) <= safeMin && std::fabs(p(je, je).re) <= safeMin)
        {
            // Singular pencil: a unit vector.
            for (std::int32_t jr = 1; jr <= n; ++jr)
                vr(jr, ieig) = { 0.0, 0.0 };
            vr(ieig, ieig) = { 1.0, 0.0 };
            continue;
        }

        // (b S - a P) x = 0 with the coefficients scaled against underflow.
        const double temp = 1.0 / std::max({ magnitude1(s(je, je)) * ascale, std::fabs(p(je, je).re) * bscale, safeMin });
        const RoomComplex salpha = (temp * s(je, je)) * ascale;
        const double sbeta = (temp * p(je, je).re) * bscale;
        double acoeff = sbeta * ascale;
        RoomComplex bcoeff = salpha * bscale;

        // These flags mark a coefficient that became tiny although the value it came from was not.
        // Both are then enlarged by one common factor, which leaves the eigenvector as it is.
        const bool lsa = std::fabs(sbeta) >= safeMin && std::fabs(acoeff) < small;
        const bool lsb = magnitude1(salpha) >= safeMin && magnitude1(bcoeff) < small;
        double sc = 1.0;
        if (lsa)
            sc = (small / std::fabs(sbeta)) * std::min(anorm, big);
        if (lsb)
            sc = std::max(sc, (small / magnitude1(salpha)) * std::min(bnorm, big));
        if (lsa || lsb)
        {
            sc = std::min(sc, 1.0 / (safeMin * std::max({ 1.0, std::fabs(acoeff), magnitude1(bcoeff) })));
            // A flagged coefficient is rebuilt with sc applied before the small scale, so the
            // product does not pass through the tiny range.
            acoeff = lsa ? ascale * (sc * sbeta) : sc * acoeff;
            bcoeff = lsb ? bscale * (sc * salpha) : sc * bcoeff;
        }
        const double acoefa = std::fabs(acoeff);
        const double bcoefa = magnitude1(bcoeff);

        for (std::int32_t jr = 0; jr < n; ++jr)
            work[jr] = { 0.0, 0.0 };
        work[je - 1] = { 1.0, 0.0 };
        // Smallest divisor allowed in the back-substitution. With a repeated eigenvalue the true
        // divisor is zero; using dmin gives a large but finite entry, and after normalisation a
        // vector close to that of the other copy.
        const double dmin = std::max({ ulp * acoefa * anorm, ulp * bcoefa * bnorm, safeMin });

        // Component je is fixed at 1, so column je of the combined matrix moves to the right-hand
        // side; its sign is applied at the division below.
        for (std::int32_t jr = 1; jr <= je - 1; ++jr)
            work[jr - 1] = acoeff * s(jr, je) - bcoeff * p(jr, je);
        work[je - 1] = { 1.0, 0.0 };

        for (std::int32_t j = je - 1; j >= 1; --j)
        {
            RoomComplex d = acoeff * s(j, j) - bcoeff * p(j, j);
            if (magnitude1(d) <= dmin)
                d = { dmin, 0.0 };
            if (magnitude1(d) < 1.0 && magnitude1(work[j - 1]) >= bignum * magnitude1(d))
            {
                // Shrinks the whole vector before a division that could overflow. The unsolved
                // entries and component je shrink too, which keeps the proportions.
                const double t = 1.0 / magnitude1(work[j - 1]);
                for (std::int32_t jr = 0; jr < je; ++jr)
                    work[jr] = t * work[jr];
            }
            work[j - 1] = complexDivide(-work[j - 1], d);
            if (j > 1)
            {
                if (magnitude1(work[j - 1]) > 1.0)
                {
                    // The column sums bound how much the update below can add to any entry, so
                    // overflow is headed off before it happens.
                    const double t = 1.0 / magnitude1(work[j - 1]);
                    if (acoefa * rwork[j - 1] + bcoefa * rwork[n + j - 1] >= bignum * t)
                        for (std::int32_t jr = 0; jr < je; ++jr)
                            work[jr] = t * work[jr];
                }
                const RoomComplex ca = acoeff * work[j - 1];
                const RoomComplex cb = bcoeff * work[j - 1];
                // Column-wise back-substitution: once component j is known, its share is added to
                // the rows above.
                for (std::int32_t jr = 1; jr <= j - 1; ++jr)
                    work[jr - 1] = work[jr - 1] + ca * s(jr, j) - cb * p(jr, j);
            }
        }

        // Back-transform with the first je columns of V.
        RoomComplex* out = work + n;
        for (std::int32_t jr = 1; jr <= n; ++jr)
        {
            RoomComplex sum { 0.0, 0.0 };
            for (std::int32_t q = 1; q <= je; ++q)
                sum = sum + vr(jr, q) * work[q - 1];
            out[jr - 1] = sum;
        }
        double xmax = 0.0;
        for (std::int32_t jr = 0; jr < n; ++jr)
            xmax = std::max(xmax, magnitude1(out[jr]));
        // Scales the largest |re| + |im| to 1. A vector too small to be inverted safely becomes
        // zero instead.
        if (xmax > safeMin)
        {
            const double t = 1.0 / xmax;
            for (std::int32_t jr = 1; jr <= n; ++jr)
                vr(jr, ieig) = t * out[jr - 1];
        }
        else
            for (std::int32_t jr = 1; jr <= n; ++jr)
                vr(jr, ieig) = { 0.0, 0.0 };
    }
}

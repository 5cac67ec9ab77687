/*
 * Reduces a complex upper Hessenberg matrix to upper triangular Schur form by shifted QR sweeps,
 * applying the same unitary transformations to the columns of a second matrix. A first pass of
 * phase scalings makes the subdiagonal real, and later steps restore that, because the deflation
 * and start-row tests read real parts. The active block is then worked on until its last
 * subdiagonal entry is negligible, and it shrinks from the bottom. complexSqrt serves the shift
 * and makeComplexReflector2 the sweep. Both matrices are overwritten in place, even when the
 * iteration gives up.
 */
#include "reverb/model/DenseEigenKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double ulp = 2.220446049250313e-16;      // 2^-52
constexpr double safeMin = 2.2250738585072014e-308; // 2^-1022
constexpr double exceptionalWeight = 0.75;

double modulus(RoomComplex z) noexcept { return std::hypot(z.re, z.im); }

// x(k * inc) *= a for k < n.
void scale(std::int32_t n, RoomComplex a, RoomComplex* x, std::int32_t inc) noexcept
{
    // An inc of ldh walks along a row, an inc of 1 down a column; a count of zero or less changes
    // nothing.
    for (std::int32_t k = 0; k < n; ++k)
        x[k * inc] = a * x[k * inc];
}
} // namespace

std::int32_t complexSchurQR(ComplexMatrix& Hm, ComplexMatrix& Zm)
{
    const std::int32_t n = Hm.rows();
    if (n < 2)
        return 0;
    // A malformed call (non-square H, Z of the wrong width) fails without touching either.
    if (Hm.cols() != n || Zm.cols() != n)
        return n;
    const std::int32_t ldh = n, ldz = Zm.rows();
    RoomComplex* hd = Hm.data();
    RoomComplex* zd = Zm.data();
    // Both accessors are 1-based over column-major storage, so the loop bounds below count from 1.
    auto h = [hd, ldh](std::int32_t r, std::int32_t c) -> RoomComplex& { return hd[(r - 1) + (c - 1) * ldh]; };
    auto z = [zd, ldz](std::int32_t r, std::int32_t c) -> RoomComplex& { return zd[(r - 1) + (c - 1) * ldz]; };
    const RoomComplex zero { 0.0, 0.0 };

    const std::int32_t ilo = 1, ihi = n, iloz = 1, ihiz = ldz;
    const std::int32_t nz = ihiz - iloz + 1;
    for (std::int32_t j = ilo; j <= ihi - 3; ++j)
    {
        // Only the second and third subdiagonals are cleared, so anything deeper must already be
        // zero for the result to be triangular.
        h(j + 2, j) = zero;
        h(j + 3, j) = zero;
    }
    if (ilo <= ihi - 2)
        h(ihi, ihi - 2) = zero;

    const std::int32_t jlo = 1, jhi = n;
    // Real subdiagonal entries, by diagonal unitary scaling.
    for (std::int32_t i = ilo + 1; i <= ihi; ++i)
    {
        if (h(i, i - 1).im != 0.0)
        {
            // After both divisions sc is the conjugate phase of the entry: 3 + 4i gives 0.6 -
            // 0.8i, and sc times the entry is the real 5.
            RoomComplex sc = complexDivideByReal(h(i, i - 1), magnitude1(h(i, i - 1)));
            sc = complexDivideByReal(conjugate(sc), modulus(sc));
            h(i, i - 1) = { modulus(h(i, i - 1)), 0.0 };
            // The row is scaled from the diagonal on, since h(i, i - 1) has just been set. With
            // the conjugate on column i, h(i, i) gets both factors and keeps its value, while h(i
            // + 1, i) may pick up a phase that the next pass removes.
            scale(jhi - i + 1, sc, &h(i, i), ldh);
            scale(std::min(jhi, i + 1) - jlo + 1, conjugate(sc), &h(jlo, i), 1);
            scale(nz, conjugate(sc), &z(iloz, i), 1);
        }
    }

    const std::int32_t nh = ihi - ilo + 1;
    // Absolute floor under which a subdiagonal entry counts as zero whatever its neighbours are;
    // for n = 4 it is about 4.0e-292.
    const double smallNum = safeMin * (double(nh) / ulp);
    // Updates span rows and columns 1 to n, not just the active block, because the whole
    // triangular factor is wanted and not only its diagonal.
    const std::int32_t i1 = 1, i2 = n;
    const std::int32_t itmax = 30 * std::max<std::int32_t>(10, nh);

    std::int32_t i = ihi;
    // Rows i + 1 to n are finished here. Within the iterations for one i, l only moves down, so a
    // split once found is kept.
    while (i >= ilo)
    {
        std::int32_t l = ilo;
        bool converged = false;
        for (std::int32_t its = 0; its <= itmax; ++its)
        {
            std::int32_t k = i;
            for (; k > l; --k)
            {
                if (magnitude1(h(k, k - 1)) <= smallNum)
                    break;
                double tst = magnitude1(h(k - 1, k - 1)) + magnitude1(h(k, k));
                // With both diagonal neighbours zero the relative test has no scale, so the
                // adjacent subdiagonal entries supply one where they exist.
                if (tst == 0.0)
                {
                    if (k - 2 >= ilo)
                        tst += std::fabs(h(k - 1, k - 2).re);
                    if (k + 1 <= ihi)
                        tst += std::fabs(h(k + 1, k).re);
                }
                if (std::fabs(h(k, k - 1).re) <= ulp * tst)
                {
                    // A small entry may still matter if its mirror above the diagonal is large.
                    // With 2 and 1 on the diagonal, 1e-16 below and 1e6 above, the first test
                    // passes, but here about 1e-16 is compared with 2.2e-22 and the entry stays.
                    const double ab = std::max(magnitude1(h(k, k - 1)), magnitude1(h(k - 1, k)));
                    const double ba = std::min(magnitude1(h(k, k - 1)), magnitude1(h(k - 1, k)));
                    const double aa = std::max(magnitude1(h(k, k)), magnitude1(h(k - 1, k - 1) - h(k, k)));
                    const double bb = std::min(magnitude1(h(k, k)), magnitude1(h(k - 1, k - 1) - h(k, k)));
                    const double s = aa + ab;
                    if (ba * (ab / s) <= std::max(smallNum, ulp * (bb * (aa / s))))
                        break;
                }
            }
            l = k;
            // Writing an exact zero splits the matrix at l, and these zeros are what make the
            // final H triangular.
            if (l > ilo)
                h(l, l - 1) = zero;
            if (l >= i)
            {
                converged = true;
                break;
            }

            RoomComplex t {};
            // Passes 10 and 20 replace the usual shift with one built from a subdiagonal entry, to
            // break a cycle in which the iteration makes no progress.
            if (its == 10)
            {
                const double s = exceptionalWeight * std::fabs(h(l + 1, l).re);
                t = RoomComplex { s, 0.0 } + h(l, l);
            }
            else if (its == 20)
            {
                const double s = exceptionalWeight * std::fabs(h(i, i - 1).re);
                t = RoomComplex { s, 0.0 } + h(i, i);
            }
            else
            {
                // Wilkinson shift: the eigenvalue of the trailing 2 x 2 block nearer h(i, i).
                t = h(i, i);
                // u squared is the product of the off-diagonal entries. For the block [4 1; 2 3],
                // t = 3, x = 0.5 and y = 1.5, so the shift is 3 - 2 / 2 = 2, the eigenvalue nearer
                // 3 (the other is 5).
                RoomComplex u1 = h(i - 1, i), u2 = h(i, i - 1);
                complexSqrt(u1);
                complexSqrt(u2);
                const RoomComplex u = u1 * u2;
                double s = magnitude1(u);
                if (s != 0.0)
                {
                    const RoomComplex x = 0.5 * (h(i - 1, i - 1) - t);
                    const double sx = magnitude1(x);
                    s = std::max(s, magnitude1(x));
                    // Dividing by the larger magnitude keeps the squares in range; y is multiplied
                    // back afterwards.
                    const RoomComplex xs = complexDivideByReal(x, s), us = complexDivideByReal(u, s);
                    RoomComplex y = xs * xs + us * us;
                    complexSqrt(y);
                    y = s * y;
                    // y takes the sign that points the same way as x, so x + y does not cancel and
                    // the correction to t is the smaller one.
                    if (sx > 0.0)
                    {
                        const RoomComplex xn = complexDivideByReal(x, sx);
                        if (xn.re * y.re + xn.im * y.im < 0.0)
                            y = -y;
                    }
                    t = t - u * complexDivide(u, x + y);
                }
            }

            // Look for two consecutive small subdiagonals.
            RoomComplex v[2] {};
            // Going upwards, v is the scaled first column of H - tI from row m. A sweep may start
            // at m when h(m, m - 1) times the scaled h21 is negligible.
            std::int32_t m = i - 1;
            for (; m >= l + 1; --m)
            {
                const RoomComplex h11 = h(m, m), h22 = h(m + 1, m + 1);
                RoomComplex h11s = h11 - t;
                double h21 = h(m + 1, m).re;
                const double s = magnitude1(h11s) + std::fabs(h21);
                h11s = complexDivideByReal(h11s, s);
                h21 /= s;
                v[0] = h11s;
                v[1] = { h21, 0.0 };
                const double h10 = h(m, m - 1).re;
                if (std::fabs(h10) * std::fabs(h21) <= ulp * (magnitude1(h11s) * (magnitude1(h11) + magnitude1(h22))))
                    break;
            }
            if (m < l + 1)
            {
                // No such row was found, so the sweep starts at the top of the block. The search
                // stops before l, hence v is computed here.
                m = l;
                RoomComplex h11s = h(l, l) - t;
                double h21 = h(l + 1, l).re;
                const double s = magnitude1(h11s) + std::fabs(h21);
                h11s = complexDivideByReal(h11s, s);
                h21 /= s;
                v[0] = h11s;
                v[1] = { h21, 0.0 };
            }

            // Single-shift QR sweep.
            for (std::int32_t kk = m; kk <= i - 1; ++kk)
            {
                if (kk > m)
                {
                    // Past the first step, v is the pair in column kk - 1 whose lower element is
                    // the bulge left by the previous reflector.
                    v[0] = h(kk, kk - 1);
                    v[1] = h(kk + 1, kk - 1);
                }
                const RoomComplex t1 = makeComplexReflector2(v[0], v[1]);
                if (kk > m)
                {
                    h(kk, kk - 1) = v[0];
                    h(kk + 1, kk - 1) = zero;
                }
                const RoomComplex v2 = v[1];
                // t1 * v2 equals minus the second input of the reflector divided by its real beta.
                // That input is real here, so taking the real part drops only rounding.
                const double t2 = (t1 * v2).re;
                for (std::int32_t j = kk; j <= i2; ++j)
                {
                    const RoomComplex sum = conjugate(t1) * h(kk, j) + t2 * h(kk + 1, j);
                    h(kk, j) = h(kk, j) - sum;
                    h(kk + 1, j) = h(kk + 1, j) - sum * v2;
                }
                // Row kk + 2 is included because the column update fills h(kk + 2, kk), the bulge
                // that the next step removes.
                for (std::int32_t j = i1; j <= std::min(kk + 2, i); ++j)
                {
                    const RoomComplex sum = t1 * h(j, kk) + t2 * h(j, kk + 1);
                    h(j, kk) = h(j, kk) - sum;
                    h(j, kk + 1) = h(j, kk + 1) - sum * conjugate(v2);
                }
                for (std::int32_t j = iloz; j <= ihiz; ++j)
                {
                    const RoomComplex sum = t1 * z(j, kk) + t2 * z(j, kk + 1);
                    z(j, kk) = z(j, kk) - sum;
                    z(j, kk + 1) = z(j, kk + 1) - sum * conjugate(v2);
                }

                if (kk == m && m > l)
                {
                    // Keep the subdiagonal real where the bulge started.
                    RoomComplex temp = RoomComplex { 1.0, 0.0 } - t1;
                    // The row update began at column m, so h(m, m - 1) missed its factor conj(1 -
                    // t1). Scaling by the unit phase of 1 - t1 lets that entry stay real.
                    temp = complexDivideByReal(temp, modulus(temp));
                    h(m + 1, m) = h(m + 1, m) * conjugate(temp);
                    if (m + 2 <= i)
                        h(m + 2, m + 1) = h(m + 2, m + 1) * temp;
                    for (std::int32_t j = m; j <= i; ++j)
                    {
                        // Row and column m + 1 are left out, so h(m + 1, m) and h(m + 2, m + 1)
                        // get one factor each, applied above. Later subdiagonal entries would get
                        // temp and its conjugate, which cancel.
                        if (j != m + 1)
                        {
                            if (i2 > j)
                                scale(i2 - j, temp, &h(j, j + 1), ldh);
                            scale(j - i1, conjugate(temp), &h(i1, j), 1);
                            scale(nz, conjugate(temp), &z(iloz, j), 1);
                        }
                    }
                }
            }

            // Real h(i, i - 1) again.
            RoomComplex temp = h(i, i - 1);
            // The last reflector can leave a phase on h(i, i - 1). It moves into row i, column i
            // and Z, so the next deflation test sees a real entry again.
            if (temp.im != 0.0)
            {
                const double rtemp = modulus(temp);
                h(i, i - 1) = { rtemp, 0.0 };
                temp = complexDivideByReal(temp, rtemp);
                if (i2 > i)
                    scale(i2 - i, conjugate(temp), &h(i, i + 1), ldh);
                scale(i - i1, temp, &h(i1, i), 1);
                scale(nz, temp, &z(iloz, i), 1);
            }
        }

        // The passes for this i ran out; rows below i have converged, and H and Z stay as they
        // are.
        if (! converged)
            return i;
        i = l - 1;
    }
    return 0;
}

/*
 * Brings a real upper Hessenberg matrix to real Schur form, with 1 x 1 and 2 x 2 blocks on the
 * diagonal, by double-shift QR sweeps. It works from the bottom right upwards: find a negligible
 * subdiagonal entry, sweep the block below it, and once a block of one or two rows has split off,
 * continue above it. Complex shift pairs are handled in real arithmetic. Every transformation is
 * applied to the full H and also to the columns of Z, so Z gathers their product.
 */
#include "reverb/model/DenseEigenKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double ulp = 2.220446049250313e-16;      // 2^-52
constexpr double safeMin = 2.2250738585072014e-308; // 2^-1022
// Exceptional-shift weights of the published iteration.
constexpr double exceptionalDiagonal = 0.75;
constexpr double exceptionalOffDiagonal = -0.4375;

// Rotation of two rows or columns with stride: x <- c x + s y, y <- c y - s x.
void rotate(std::int32_t n, double* x, std::int32_t incx, double* y, std::int32_t incy, double c, double s) noexcept
{
    for (std::int32_t k = 0; k < n; ++k)
    {
        double& xi = x[k * incx];
        double& yi = y[k * incy];
        const double t = c * xi + s * yi;
        yi = c * yi - s * xi;
        xi = t;
    }
}
} // namespace

// Hm must be upper Hessenberg and is overwritten by the Schur form; Zm needs n columns but may
// have any number of rows. The result is 0 on success, or else the 1-based row i at which the
// iteration stalled, with rows i + 1..n already finished. Below n = 2 there is nothing to do and
// both stay as given.
std::int32_t realSchurQR(RoomArray<double>& Hm, RoomArray<double>& Zm)
{
    const std::int32_t n = Hm.rows();
    if (n < 2)
        return 0;
    // A malformed call (non-square H, Z of the wrong width) fails without touching either.
    if (Hm.cols() != n || Zm.cols() != n)
        return n;
    const std::int32_t ldh = n, ldz = Zm.rows();
    double* hd = Hm.data();
    double* zd = Zm.data();
    auto h = [hd, ldh](std::int32_t r, std::int32_t c) -> double& { return hd[(r - 1) + (c - 1) * ldh]; };
    auto z = [zd, ldz](std::int32_t r, std::int32_t c) -> double& { return zd[(r - 1) + (c - 1) * ldz]; };

    const std::int32_t ilo = 1, ihi = n, iloz = 1, ihiz = ldz;
    // The sweep reads and fills the two diagonals under the subdiagonal as its bulge moves, so
    // leftovers there would enter the result. For n = 4 this clears (3,1) and (4,1), and the line
    // after the loop clears (4,2).
    for (std::int32_t j = ilo; j <= ihi - 3; ++j)
    {
        h(j + 2, j) = 0.0;
        h(j + 3, j) = 0.0;
    }
    if (ilo <= ihi - 2)
        h(ihi, ihi - 2) = 0.0;

    const std::int32_t nh = ihi - ilo + 1;
    const std::int32_t nz = ihiz - iloz + 1;
    const double smallNum = safeMin * (double(nh) / ulp);
    // Updates span the whole matrix rather than the active block, because the complete Schur form
    // is wanted and not just the eigenvalues.
    const std::int32_t i1 = 1, i2 = n;
    // The limit applies to each deflation, since its restarts for each new i. It is 300 up to n =
    // 10 and 600 for n = 20.
    const std::int32_t itmax = 30 * std::max<std::int32_t>(10, nh);

    std::int32_t i = ihi;
    while (i >= ilo)
    {
        // Active block rows l..i; find the bottom block that deflates.
        std::int32_t l = ilo;
        bool converged = false;
        for (std::int32_t its = 0; its <= itmax; ++its)
        {
            // Searches upwards from i. l is kept between sweeps, so rows already split off at the
            // top are not scanned again.
            std::int32_t k = i;
            for (; k > l; --k)
            {
                if (std::fabs(h(k, k - 1)) <= smallNum)
                    break;
                double tst = std::fabs(h(k - 1, k - 1)) + std::fabs(h(k, k));
                // With both diagonal neighbours zero there is no scale to compare with, so the
                // adjoining subdiagonal entries supply one.
                if (tst == 0.0)
                {
                    if (k - 2 >= ilo)
                        tst += std::fabs(h(k - 1, k - 2));
                    if (k + 1 <= ihi)
                        tst += std::fabs(h(k + 1, k));
                }
                // Ahues-Tisseur: a small subdiagonal is negligible only when it is
                // small next to the local eigenvalue gap as well.
                if (std::fabs(h(k, k - 1)) <= ulp * tst)
                {
                    // With diagonal entries 2 and 1, subdiagonal 1e-17 and superdiagonal 1, the
                    // left side is 5e-18 and the right about 1.1e-16, so the entry is dropped.
                    // With superdiagonal 1000 the left side is about 1e-17 but the right only
                    // 2.2e-19, and it is kept.
                    const double ab = std::max(std::fabs(h(k, k - 1)), std::fabs(h(k - 1, k)));
                    const double ba = std::min(std::fabs(h(k, k - 1)), std::fabs(h(k - 1, k)));
                    const double aa = std::max(std::fabs(h(k, k)), std::fabs(h(k - 1, k - 1) - h(k, k)));
                    const double bb = std::min(std::fabs(h(k, k)), std::fabs(h(k - 1, k - 1) - h(k, k)));
                    const double s = aa + ab;
                    if (ba * (ab / s) <= std::max(smallNum, ulp * (bb * (aa / s))))
                        break;
                }
            }
            l = k;
            if (l > ilo)
                h(l, l - 1) = 0.0;
            // l = i means that one real eigenvalue has split off, l = i - 1 a 2 x 2 block. Past
            // this point the block has at least three rows, which the reads of h(l + 2, l + 1) and
            // h(i - 1, i - 2) rely on.
            if (l >= i - 1)
            {
                converged = true;
                break;
            }

            double h11 = 0.0, h12 = 0.0, h21 = 0.0, h22 = 0.0;
            if (its == 10)
            {
                // Sweeps 10 and 20 use made-up shifts to break a cycle, the first taken from the
                // top of the block, the second from the bottom.
                const double s = std::fabs(h(l + 1, l)) + std::fabs(h(l + 2, l + 1));
                h11 = exceptionalDiagonal * s + h(l, l);
                h12 = exceptionalOffDiagonal * s;
                h21 = s;
                h22 = h11;
            }
            else if (its == 20)
            {
                const double s = std::fabs(h(i, i - 1)) + std::fabs(h(i - 1, i - 2));
                h11 = exceptionalDiagonal * s + h(i, i);
                h12 = exceptionalOffDiagonal * s;
                h21 = s;
                h22 = h11;
            }
            else
            {
                h11 = h(i - 1, i - 1);
                h21 = h(i, i - 1);
                h12 = h(i - 1, i);
                h22 = h(i, i);
            }

            // The two shifts: eigenvalues of the trailing 2 x 2 block.
            double rt1r = 0.0, rt1i = 0.0, rt2r = 0.0, rt2i = 0.0;
            const double s = std::fabs(h11) + std::fabs(h12) + std::fabs(h21) + std::fabs(h22);
            if (s != 0.0)
            {
                h11 /= s;
                h21 /= s;
                h12 /= s;
                h22 /= s;
                const double tr = (h11 + h22) / 2.0;
                // The sign separates the cases: zero or more gives a conjugate pair or a double
                // root, negative gives two real roots. For the rows (0, 1) and (-1, 0), s = 2 and
                // det = 0.25, so the shifts are 0 + 1i and 0 - 1i.
                const double det = (h11 - tr) * (h22 - tr) - h12 * h21;
                const double rtdisc = std::sqrt(std::fabs(det));
                if (det >= 0.0)
                {
                    rt1r = tr * s;
                    rt2r = rt1r;
                    rt1i = rtdisc * s;
                    rt2i = -rt1i;
                }
                else
                {
                    rt1r = tr + rtdisc;
                    rt2r = tr - rtdisc;
                    // With two real roots, the one nearer to the last diagonal entry serves as
                    // both shifts. The rows (4, 2) and (2, 1) have roots 5 and 0, so both shifts
                    // are 0.
                    if (std::fabs(rt1r - h22) <= std::fabs(rt2r - h22))
                    {
                        rt1r *= s;
                        rt2r = rt1r;
                    }
                    else
                    {
                        rt2r *= s;
                        rt1r = rt2r;
                    }
                    rt1i = rt2i = 0.0;
                }
            }

            // Look for two consecutive small subdiagonals to start the bulge.
            double v[3] = { 0.0, 0.0, 0.0 };
            std::int32_t m = i - 2;
            for (; m >= l; --m)
            {
                double h21s = h(m + 1, m);
                double sc = std::fabs(h(m, m) - rt2r) + std::fabs(rt2i) + std::fabs(h21s);
                h21s = h(m + 1, m) / sc;
                // v is proportional to the first column of (H - rt1)(H - rt2), which is real even
                // for a complex pair. The v left when the loop ends starts the sweep.
                v[0] = h21s * h(m, m + 1) + (h(m, m) - rt1r) * ((h(m, m) - rt2r) / sc) - rt1i * (rt2i / sc);
                v[1] = h21s * (h(m, m) + h(m + 1, m + 1) - rt1r - rt2r);
                v[2] = h21s * h(m + 2, m + 1);
                sc = std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]);
                v[0] /= sc;
                v[1] /= sc;
                v[2] /= sc;
                // Has to come before the test below, which reads column m - 1.
                if (m == l)
                    break;
                const double h00 = std::fabs(h(m, m - 1)) * (std::fabs(v[1]) + std::fabs(v[2]));
                const double h01 = std::fabs(v[0]) * (std::fabs(h(m - 1, m - 1)) + std::fabs(h(m, m)) + std::fabs(h(m + 1, m + 1)));
                if (h00 <= ulp * h01)
                    break;
            }

            // Double-shift QR sweep.
            for (std::int32_t kk = m; kk <= i - 1; ++kk)
            {
                // Reflectors act on three rows, except the last at kk = i - 1, where two remain.
                const std::int32_t nr = std::min<std::int32_t>(3, i - kk + 1);
                if (kk > m)
                    for (std::int32_t q = 0; q < nr; ++q)
                        v[q] = h(kk + q, kk - 1);
                const double t1 = makeReflector(nr, v[0], &v[1], 1);
                if (kk > m)
                {
                    // v[0] now holds the one entry that survives in the column, while v[1] and
                    // v[2] describe the reflector, whose first component is an implied 1.
                    h(kk, kk - 1) = v[0];
                    h(kk + 1, kk - 1) = 0.0;
                    if (kk < i - 1)
                        h(kk + 2, kk - 1) = 0.0;
                }
                else if (m > l)
                {
                    // Rather than negating: stays right when v(2) and v(3) underflow.
                    h(kk, kk - 1) *= (1.0 - t1);
                }
                const double v2 = v[1];
                const double t2 = t1 * v2;
                if (nr == 3)
                {
                    const double v3 = v[2];
                    const double t3 = t1 * v3;
                    for (std::int32_t j = kk; j <= i2; ++j)
                    {
                        const double sum = h(kk, j) + v2 * h(kk + 1, j) + v3 * h(kk + 2, j);
                        h(kk, j) -= sum * t1;
                        h(kk + 1, j) -= sum * t2;
                        h(kk + 2, j) -= sum * t3;
                    }
                    // Row kk + 3 is included because it receives the next part of the bulge; the
                    // bound i stops this at the end of the block.
                    for (std::int32_t j = i1; j <= std::min(kk + 3, i); ++j)
                    {
                        const double sum = h(j, kk) + v2 * h(j, kk + 1) + v3 * h(j, kk + 2);
                        h(j, kk) -= sum * t1;
                        h(j, kk + 1) -= sum * t2;
                        h(j, kk + 2) -= sum * t3;
                    }
                    for (std::int32_t j = iloz; j <= ihiz; ++j)
                    {
                        const double sum = z(j, kk) + v2 * z(j, kk + 1) + v3 * z(j, kk + 2);
                        z(j, kk) -= sum * t1;
                        z(j, kk + 1) -= sum * t2;
                        z(j, kk + 2) -= sum * t3;
                    }
                }
                else if (nr == 2)
                {
                    for (std::int32_t j = kk; j <= i2; ++j)
                    {
                        const double sum = h(kk, j) + v2 * h(kk + 1, j);
                        h(kk, j) -= sum * t1;
                        h(kk + 1, j) -= sum * t2;
                    }
                    for (std::int32_t j = i1; j <= i; ++j)
                    {
                        const double sum = h(j, kk) + v2 * h(j, kk + 1);
                        h(j, kk) -= sum * t1;
                        h(j, kk + 1) -= sum * t2;
                    }
                    for (std::int32_t j = iloz; j <= ihiz; ++j)
                    {
                        const double sum = z(j, kk) + v2 * z(j, kk + 1);
                        z(j, kk) -= sum * t1;
                        z(j, kk + 1) -= sum * t2;
                    }
                }
            }
        }

        // The sweeps are used up. H and Z keep the work done so far.
        if (! converged)
            return i;

        if (l == i - 1)
        {
            // A 2 x 2 block: standardise it and carry its rotation through H and Z.
            const Standardised2x2 block = standardise2x2(h(i - 1, i - 1), h(i - 1, i), h(i, i - 1), h(i, i));
            if (i2 > i)
                rotate(i2 - i, &h(i - 1, i + 1), ldh, &h(i, i + 1), ldh, block.cs, block.sn);
            rotate(i - i1 - 1, &h(i1, i - 1), 1, &h(i1, i), 1, block.cs, block.sn);
            rotate(nz, &z(iloz, i - 1), 1, &z(iloz, i), 1, block.cs, block.sn);
        }
        // Carries on above the block just split off; its subdiagonal link was set to zero when l
        // was found.
        i = l - 1;
    }
    return 0;
}

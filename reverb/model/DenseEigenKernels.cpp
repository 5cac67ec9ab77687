/*
 * Provides the small numerical building blocks for eigenvalue iterations: norms, a complex square
 * root, real and complex Householder reflectors, 2 x 2 standardisation and complex plane
 * rotations. A reflector is used in two steps: a make function overwrites its input with beta and
 * the tail of v and returns tau, and an apply function then takes a full v, leading 1 included,
 * with that tau. Tiny or huge inputs are scaled by powers of two before squares or reciprocals are
 * formed, and results are scaled back. No state is kept between calls; the apply functions write
 * to a work array that the caller provides.
 */
#include "reverb/model/DenseEigenKernels.h"

#include "reverb/model/RoomNumerics.h"
#include "reverb/model/SingularValueDecomposition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double ulp = 2.220446049250313e-16;                 // 2^-52
// The two factors are exact reciprocals, so each rescaling pass is undone by one multiplication
// with the threshold.
constexpr double reflectorThreshold = 1.0020841800044864e-292; // 2^-970
constexpr double reflectorRescale = 9.9792015476736e291;       // 2^970
constexpr double rotationSafeMin = 2.004168360008973e-292;     // 2^-969
// Also an exact reciprocal pair. Parts below 2^458 have squares below 2^916, so sums of squares
// stay finite after scaling.
constexpr double rotationSmall = 1.3435752215134178e-138;      // 2^-458
constexpr double rotationLarge = 7.442828536787015e137;        // 2^458
// With both parts under this bound, |z| + |a| is at most about 2.42 * 2^1022, still below the
// 2^1024 overflow limit.
constexpr double sqrtOverflowBound = 4.4942328371557893e307;   // 2^1022 (1 - 2^-53)

// A zero sign, -0.0 included, counts as positive, so a reflector with alpha = 0 gets a negative
// beta.
double signOf(double magnitude, double sign) noexcept { return sign < 0.0 ? -std::fabs(magnitude) : std::fabs(magnitude); }
double fortranSign1(double x) noexcept { return x < 0.0 ? -1.0 : 1.0; }
double largerPart(RoomComplex z) noexcept { return std::max(std::fabs(z.re), std::fabs(z.im)); }
double squaredModulus(RoomComplex z) noexcept { return z.re * z.re + z.im * z.im; }

double stridedNorm(std::int32_t n, const double* x, std::int32_t incx) noexcept
{
    if (n < 1)
        return 0.0;
    if (n == 1)
        return std::fabs(x[0]);
    ScaledSquareSum squares;
    for (std::int32_t k = 0; k < n; ++k)
        squares.add(x[k * incx]);
    return squares.norm();
}

// One complex element is still measured over both parts by the scaled sum,
// as the reflector's norm.
double stridedComplexNorm(std::int32_t n, const RoomComplex* x, std::int32_t incx) noexcept
{
    ScaledSquareSum squares;
    for (std::int32_t k = 0; k < n; ++k)
    {
        squares.add(x[k * incx].re);
        squares.add(x[k * incx].im);
    }
    return n < 1 ? 0.0 : squares.norm();
}
} // namespace

double hypot3(double a, double b, double c) noexcept
{
    const double xa = std::fabs(a), ya = std::fabs(b), za = std::fabs(c);
    const double w = std::max(xa, std::max(ya, za));
    // std::max can drop a NaN, so each input is tested. Returning the sum passes on NaN and
    // infinity and avoids 0 / 0 and inf / inf below.
    if (w == 0.0 || std::isinf(w) || std::isnan(xa) || std::isnan(ya) || std::isnan(za))
        return xa + ya + za;
    return w * std::sqrt((xa / w) * (xa / w) + (ya / w) * (ya / w) + (za / w) * (za / w));
}

void complexSqrt(RoomComplex& z) noexcept
{
    const double a = z.re, b = z.im;
    if (std::isnan(a) || std::isnan(b))
    {
        z = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
        return;
    }
    if (b == 0.0)
    {
        // A negative real number gives a root on the positive imaginary axis, even when b is -0.0.
        z = a >= 0.0 ? RoomComplex { std::sqrt(a), 0.0 } : RoomComplex { 0.0, std::sqrt(-a) };
        return;
    }
    if (a == 0.0)
    {
        // The root of a purely imaginary number has parts of equal size: 8i gives 2 + 2i and -8i
        // gives 2 - 2i.
        const double r = std::sqrt(std::fabs(b) * 0.5);
        z = { r, b > 0.0 ? r : -r };
        return;
    }
    // An infinite imaginary part decides the result whatever a is, so this test has to come before
    // the one for infinite a.
    if (std::isinf(b))
    {
        z = { std::fabs(b), b };
        return;
    }
    if (std::isinf(a))
    {
        z = a > 0.0 ? RoomComplex { a, 0.0 } : RoomComplex { 0.0, signOf(std::numeric_limits<double>::infinity(), b) };
        return;
    }
    const double aa = std::fabs(a), ab = std::fabs(b);
    double rho = 0.0;
    if (aa > sqrtOverflowBound || ab > sqrtOverflowBound)
    {
        // Halving the parts first gives o = |z| / 2, and rho is the same quantity as in the other
        // branch without the overflowing sum. When b is negligible the second factor is simply
        // sqrt(2).
        const double o = safeHypot(aa * 0.5, ab * 0.5);
        rho = aa * 0.5 >= o ? std::sqrt(o) * 1.4142135623730951 : std::sqrt(o) * std::sqrt(1.0 + (aa * 0.5) / o);
    }
    else
        rho = std::sqrt((safeHypot(aa, ab) + aa) * 0.5);
    // rho is the larger part of the root, and the other part comes from a division, so nothing
    // cancels. For -3 + 4i, rho = sqrt((5 + 3) / 2) = 2 and the root is 1 + 2i.
    if (a > 0.0)
        z = { rho, b / (2.0 * rho) };
    else
        z = { ab / (2.0 * rho), signOf(rho, b) };
}

// For alpha = 3 and x = (4), beta = -5, tau = 1.6 and v = 4 / 8 = 0.5; applying the reflector to
// (3, 4) gives (-5, 0).
double makeReflector(std::int32_t n, double& alpha, double* x, std::int32_t incx) noexcept
{
    if (n <= 1)
        return 0.0;
    double xnorm = stridedNorm(n - 1, x, incx);
    // Nothing needs eliminating, so tau = 0 makes the reflector the identity and alpha keeps its
    // sign.
    if (xnorm == 0.0)
        return 0.0;
    // beta takes the sign opposite to alpha, so alpha - beta adds magnitudes and loses no digits.
    double beta = -signOf(safeHypot(alpha, xnorm), alpha);
    int passes = 0;
    // Rescale tiny vectors so that 1 / (alpha - beta) stays finite.
    while (std::fabs(beta) < reflectorThreshold)
    {
        ++passes;
        for (std::int32_t k = 0; k < n - 1; ++k)
            x[k * incx] *= reflectorRescale;
        beta *= reflectorRescale;
        alpha *= reflectorRescale;
        // The norm is taken again from the scaled values, as the first one may have lost precision
        // near the underflow limit.
        xnorm = stridedNorm(n - 1, x, incx);
        beta = -signOf(safeHypot(alpha, xnorm), alpha);
    }
    const double tau = (beta - alpha) / beta;
    const double scale = 1.0 / (alpha - beta);
    for (std::int32_t k = 0; k < n - 1; ++k)
        x[k * incx] *= scale;
    // Only beta has to be scaled back; tau and v are ratios and do not depend on the scaling.
    for (int p = 0; p < passes; ++p)
        beta *= reflectorThreshold;
    alpha = beta;
    return tau;
}

void applyReflector(std::int32_t m, std::int32_t n, const double* v, double tau, double* C, std::int32_t ldc,
                    double* work) noexcept
{
    if (tau == 0.0)
        return;
    // Trimming v and then C limits the work to the part that can change. If v is entirely zero,
    // lastc also falls to 0 and C is untouched.
    std::int32_t lastv = m;
    while (lastv > 0 && v[lastv - 1] == 0.0)
        --lastv;
    std::int32_t lastc = n;
    for (; lastc > 0; --lastc)
    {
        const double* column = C + (lastc - 1) * ldc;
        bool nonZero = false;
        for (std::int32_t i = 0; i < lastv && ! nonZero; ++i)
            nonZero = column[i] != 0.0;
        if (nonZero)
            break;
    }
    // First work = C^T v, one dot product per column, then each column j loses tau * work[j] * v.
    // All products are taken before C changes.
    for (std::int32_t j = 0; j < lastc; ++j)
    {
        const double* column = C + j * ldc;
        double sum = 0.0;
        for (std::int32_t i = 0; i < lastv; ++i)
            sum += column[i] * v[i];
        work[j] = sum;
    }
    for (std::int32_t j = 0; j < lastc; ++j)
    {
        double* column = C + j * ldc;
        const double t = -tau * work[j];
        if (t != 0.0)
            for (std::int32_t i = 0; i < lastv; ++i)
                column[i] += v[i] * t;
    }
}

void applyReflectorRight(std::int32_t m, std::int32_t n, const double* v, double tau, double* C, std::int32_t ldc,
                         double* work) noexcept
{
    if (tau == 0.0)
        return;
    std::int32_t lastv = n;
    while (lastv > 0 && v[lastv - 1] == 0.0)
        --lastv;
    // The trim here is over rows, since multiplying from the right leaves a zero row zero.
    std::int32_t lastr = m;
    for (; lastr > 0; --lastr)
    {
        bool nonZero = false;
        for (std::int32_t j = 0; j < lastv && ! nonZero; ++j)
            nonZero = C[(lastr - 1) + j * ldc] != 0.0;
        if (nonZero)
            break;
    }
    for (std::int32_t i = 0; i < lastr; ++i)
        work[i] = 0.0;
    // C v is built up column by column, following the column-major storage, which is why work must
    // be zeroed first.
    for (std::int32_t j = 0; j < lastv; ++j)
    {
        const double* column = C + j * ldc;
        for (std::int32_t i = 0; i < lastr; ++i)
            work[i] += column[i] * v[j];
    }
    for (std::int32_t j = 0; j < lastv; ++j)
    {
        double* column = C + j * ldc;
        const double t = -tau * v[j];
        if (t != 0.0)
            for (std::int32_t i = 0; i < lastr; ++i)
                column[i] += work[i] * t;
    }
}

// Works by cases: already triangular, triangular after a swap, already standard, or in need of a
// rotation. The four arguments are overwritten with the new block, and the returned cs and sn let
// the caller apply the same rotation to the rest of its matrices.
Standardised2x2 standardise2x2(double& a, double& b, double& c, double& d) noexcept
{
    // Multiplier of the real-eigenvalue test: z >= 4 ulp.
    constexpr double realBranchBound = 4.0 * ulp;
    double cs = 1.0, sn = 0.0;
    if (c == 0.0)
    {
    }
    else if (b == 0.0)
    {
        // Swap rows and columns.
        cs = 0.0;
        // A quarter turn exchanges the diagonal entries and moves c above the diagonal with its
        // sign changed.
        sn = 1.0;
        std::swap(a, d);
        b = -c;
        c = 0.0;
    }
    else if ((a - d) == 0.0 && fortranSign1(b) != fortranSign1(c))
    {
    }
    else
    {
        double temp = a - d;
        double p = 0.5 * temp;
        const double bcmax = std::max(std::fabs(b), std::fabs(c));
        const double bcmis = std::min(std::fabs(b), std::fabs(c)) * fortranSign1(b) * fortranSign1(c);
        const double scale = std::max(std::fabs(p), bcmax);
        // z is p^2 + b * c, the discriminant, divided by scale so that the products stay in range;
        // its sign separates real eigenvalues from a complex pair.
        double z = (p / scale) * p + (bcmax / scale) * bcmis;
        if (z >= realBranchBound)
        {
            // Real eigenvalues: make the block upper triangular.
            z = p + signOf(std::sqrt(scale) * std::sqrt(z), p);
            // For [4 1; 2 3], p = 0.5, scale = 2 and z = 1.125, so the new z is 0.5 + 1.5 = 2.
            // That gives a = 3 + 2 = 5, d = 3 - 1 = 2 and b = 1 - 2 = -1, with cs = sn = 0.707.
            a = d + z;
            d = d - (bcmax / z) * bcmis;
            const double tau = safeHypot(c, z);
            cs = z / tau;
            sn = c / tau;
            b = b - c;
            c = 0.0;
        }
        else
        {
            // Complex or nearly equal real eigenvalues: equal diagonal elements.
            const double sigma = b + c;
            const double tau = safeHypot(sigma, temp);
            // This angle makes the two diagonal entries equal; the four products below form the
            // rotated block.
            cs = std::sqrt(0.5 * (1.0 + std::fabs(sigma) / tau));
            sn = -(p / (tau * cs)) * fortranSign1(sigma);

            const double aa = a * cs + b * sn;
            const double bb = -a * sn + b * cs;
            const double cc = c * cs + d * sn;
            const double dd = -c * sn + d * cs;

            a = aa * cs + cc * sn;
            b = bb * cs + dd * sn;
            c = -aa * sn + cc * cs;
            d = -bb * sn + dd * cs;

            // Rounding can leave a and d slightly apart, so both are set to their mean to make
            // them exactly equal.
            temp = 0.5 * (a + d);
            a = temp;
            d = temp;

            if (c != 0.0)
            {
                if (b != 0.0)
                {
                    if (fortranSign1(b) == fortranSign1(c))
                    {
                        // Real eigenvalues after all: reduce to upper triangular.
                        const double sab = std::sqrt(std::fabs(b));
                        // Off-diagonal entries of equal sign with an equal diagonal mean the real
                        // eigenvalues temp + p and temp - p, where |p| = sqrt(b * c).
                        const double sac = std::sqrt(std::fabs(c));
                        p = signOf(sab * sac, c);
                        const double tau2 = 1.0 / std::sqrt(std::fabs(b + c));
                        a = temp + p;
                        d = temp - p;
                        b = b - c;
                        c = 0.0;
                        const double cs1 = sab * tau2;
                        const double sn1 = sac * tau2;
                        // The second rotation is folded into the first by the angle-sum formulas,
                        // so the caller still applies a single cs, sn pair.
                        const double t = cs * cs1 - sn * sn1;
                        sn = cs * sn1 + sn * cs1;
                        cs = t;
                    }
                }
                else
                {
                    // Here b is zero and c is not, so a further quarter turn moves c above the
                    // diagonal.
                    b = -c;
                    c = 0.0;
                    const double t = cs;
                    cs = -sn;
                    sn = t;
                }
            }
        }
    }

    Standardised2x2 result {};
    result.re1 = a;
    result.re2 = d;
    if (c == 0.0)
    {
        result.im1 = 0.0;
        result.im2 = 0.0;
    }
    else
    {
        // With equal diagonal entries the imaginary part is sqrt(|b * c|); separate roots keep the
        // product from overflowing. For a = d = 1, b = 4 and c = -1 the pair is 1 + 2i and 1 - 2i,
        // positive part first.
        result.im1 = std::sqrt(std::fabs(b)) * std::sqrt(std::fabs(c));
        result.im2 = -result.im1;
    }
    result.cs = cs;
    result.sn = sn;
    return result;
}

RoomComplex makeComplexReflector(std::int32_t n, RoomComplex& alpha, RoomComplex* x, std::int32_t incx) noexcept
{
    if (n <= 0)
        return { 0.0, 0.0 };
    double xnorm = stridedComplexNorm(n - 1, x, incx);
    double alphr = alpha.re, alphi = alpha.im;
    // A complex alpha is processed even when x is zero or empty, because beta has to be real. So n
    // = 1 can still return a nonzero tau.
    if (xnorm == 0.0 && alphi == 0.0)
        return { 0.0, 0.0 };
    double beta = -signOf(hypot3(alphr, alphi, xnorm), alphr);
    int passes = 0;
    while (std::fabs(beta) < reflectorThreshold)
    {
        ++passes;
        for (std::int32_t k = 0; k < n - 1; ++k)
            x[k * incx] = reflectorRescale * x[k * incx];
        beta *= reflectorRescale;
        alphi *= reflectorRescale;
        alphr *= reflectorRescale;
        xnorm = stridedComplexNorm(n - 1, x, incx);
        // The imaginary part of alpha enters the norm, so hypot3 takes the place of the
        // two-argument form in makeReflector.
        beta = -signOf(hypot3(alphr, alphi, xnorm), alphr);
    }
    // For alpha = 3i and x = (4), beta = -5 and tau = 1 + 0.6i.
    const RoomComplex tau { (beta - alphr) / beta, -alphi / beta };
    const RoomComplex scale = complexDivide({ 1.0, 0.0 }, { alphr - beta, alphi });
    for (std::int32_t k = 0; k < n - 1; ++k)
        x[k * incx] = scale * x[k * incx];
    for (int p = 0; p < passes; ++p)
        beta *= reflectorThreshold;
    alpha = { beta, 0.0 };
    return tau;
}

RoomComplex makeComplexReflector2(RoomComplex& alpha, RoomComplex& x) noexcept
{
    return makeComplexReflector(2, alpha, &x, 1);
}

void complexRank1Update(std::int32_t m, std::int32_t n, RoomComplex alpha, const RoomComplex* x,
                        const RoomComplex* y, RoomComplex* A, std::int32_t lda) noexcept
{
    if (m <= 0 || n <= 0 || (alpha.re == 0.0 && alpha.im == 0.0))
        return;
    for (std::int32_t j = 0; j < n; ++j)
    {
        // Skipping a zero y also means that Inf or NaN in x does not spread into that column.
        if (y[j].re == 0.0 && y[j].im == 0.0)
            continue;
        const RoomComplex t = alpha * conjugate(y[j]);
        RoomComplex* column = A + j * lda;
        for (std::int32_t i = 0; i < m; ++i)
            column[i] = column[i] + x[i] * t;
    }
}

void applyComplexReflector(std::int32_t m, std::int32_t n, const RoomComplex* v, RoomComplex tau, RoomComplex* C,
                           std::int32_t ldc, RoomComplex* work) noexcept
{
    if (tau.re == 0.0 && tau.im == 0.0)
        return;
    // Same trimming as in applyReflector, except that an entry counts as zero only when both its
    // parts are zero.
    std::int32_t lastv = m;
    while (lastv > 0 && v[lastv - 1].re == 0.0 && v[lastv - 1].im == 0.0)
        --lastv;
    std::int32_t lastc = n;
    for (; lastc > 0; --lastc)
    {
        const RoomComplex* column = C + (lastc - 1) * ldc;
        bool nonZero = false;
        for (std::int32_t i = 0; i < lastv && ! nonZero; ++i)
            nonZero = column[i].re != 0.0 || column[i].im != 0.0;
        if (nonZero)
            break;
    }
    // work = C^H v, then C := C - tau v work^H.
    for (std::int32_t j = 0; j < lastc; ++j)
    {
        const RoomComplex* column = C + j * ldc;
        RoomComplex sum { 0.0, 0.0 };
        for (std::int32_t i = 0; i < lastv; ++i)
            sum = sum + conjugate(column[i]) * v[i];
        work[j] = sum;
    }
    // complexRank1Update conjugates its y argument, so work is passed as it is. The update uses
    // tau itself; for the conjugate transpose of the reflector, pass conj(tau).
    complexRank1Update(lastv, lastc, -tau, v, work, C, ldc);
}

void applyComplexReflectorRight(std::int32_t m, std::int32_t n, const RoomComplex* v, RoomComplex tau,
                                RoomComplex* C, std::int32_t ldc, RoomComplex* work) noexcept
{
    if (tau.re == 0.0 && tau.im == 0.0)
        return;
    std::int32_t lastv = n;
    while (lastv > 0 && v[lastv - 1].re == 0.0 && v[lastv - 1].im == 0.0)
        --lastv;
    std::int32_t lastr = m;
    for (; lastr > 0; --lastr)
    {
        bool nonZero = false;
        for (std::int32_t j = 0; j < lastv && ! nonZero; ++j)
        {
            const RoomComplex e = C[(lastr - 1) + j * ldc];
            nonZero = e.re != 0.0 || e.im != 0.0;
        }
        if (nonZero)
            break;
    }
    // work = C v, then C := C - tau work v^H.
    for (std::int32_t i = 0; i < lastr; ++i)
        work[i] = { 0.0, 0.0 };
    for (std::int32_t j = 0; j < lastv; ++j)
    {
        const RoomComplex* column = C + j * ldc;
        for (std::int32_t i = 0; i < lastr; ++i)
            work[i] = work[i] + column[i] * v[j];
    }
    // Here v is the argument that gets conjugated, which gives the v^H on the right.
    complexRank1Update(lastr, lastv, -tau, work, v, C, ldc);
}

ComplexRotation complexRotation(RoomComplex f, RoomComplex g) noexcept
{
    // The preset values are the identity rotation, returned unchanged when g is zero.
    ComplexRotation out { 1.0, { 0.0, 0.0 }, f };
    if (g.re == 0.0 && g.im == 0.0)
        return out;

    double scale = std::max(largerPart(f), largerPart(g));
    RoomComplex fs = f, gs = g;
    int count = 0;
    if (scale >= rotationLarge)
    {
        // count records the number of scalings so that r can be restored. The limit of 20 ends the
        // loop for an infinite input, which multiplication never brings down.
        do
        {
            ++count;
            fs = rotationSmall * fs;
            gs = rotationSmall * gs;
            scale *= rotationSmall;
        } while (scale >= rotationLarge && count < 20);
    }
    else if (scale <= rotationSmall)
    {
        // largerPart can hide a NaN, so g is checked here; with scale at 0 the loop below would
        // never end. Otherwise g is nonzero and repeated scaling up must end it.
        if (std::isnan(safeHypot(g.re, g.im)))
            return out;
        do
        {
            --count;
            fs = rotationLarge * fs;
            gs = rotationLarge * gs;
            scale *= rotationLarge;
        } while (scale <= rotationSmall);
    }

    const double f2 = squaredModulus(fs);
    const double g2 = squaredModulus(gs);
    // Below this ratio g2 / f2 could overflow or lose f altogether, so c and s are formed from
    // separate norms.
    if (f2 <= std::max(g2, 1.0) * rotationSafeMin)
    {
        // f is very small next to g.
        if (f.re == 0.0 && f.im == 0.0)
        {
            // With f zero the rotation just swaps: c = 0, s is the conjugate phase of g and r =
            // |g|. s is taken from the scaled g, r from the unscaled one.
            out.c = 0.0;
            out.r = { safeHypot(g.re, g.im), 0.0 };
            const double d = safeHypot(gs.re, gs.im);
            out.s = { gs.re / d, -gs.im / d };
            return out;
        }
        const double f2s = safeHypot(fs.re, fs.im);
        const double g2s = std::sqrt(g2);
        out.c = f2s / g2s;
        RoomComplex ff {};
        // ff is the unit phase of f, and a small f is scaled up first so that the division keeps
        // its precision. Multiplying by the conjugate phase of g gives both terms of r the phase
        // of f.
        if (largerPart(f) > 1.0)
        {
            const double d = safeHypot(f.re, f.im);
            ff = { f.re / d, f.im / d };
        }
        else
        {
            const double dr = rotationLarge * f.re, di = rotationLarge * f.im;
            const double d = safeHypot(dr, di);
            ff = { dr / d, di / d };
        }
        out.s = ff * RoomComplex { gs.re / g2s, -gs.im / g2s };
        out.r = out.c * f + out.s * g;
        return out;
    }

    // For f = 3 and g = 4, f2s = sqrt(1 + 16 / 9) = 5 / 3, hence r = 5, c = 0.6 and s = 5 / 25 * 4
    // = 0.8.
    const double f2s = std::sqrt(1.0 + g2 / f2);
    RoomComplex r { f2s * fs.re, f2s * fs.im };
    out.c = 1.0 / f2s;
    const double d = f2 + g2;
    out.s = RoomComplex { r.re / d, r.im / d } * conjugate(gs);
    // Only r carries the scale, c and s being ratios. A positive count means the inputs were
    // scaled down, so r is scaled up, and the other way round.
    for (; count > 0; --count)
        r = rotationLarge * r;
    for (; count < 0; ++count)
        r = rotationSmall * r;
    out.r = r;
    return out;
}

ComplexRotation complexRotationNoR(RoomComplex f, RoomComplex g) noexcept
{
    // r is cleared, so a caller that needs the rotated value has to use complexRotation.
    ComplexRotation out = complexRotation(f, g);
    out.r = { 0.0, 0.0 };
    return out;
}

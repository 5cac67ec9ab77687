/*
 * Computes a full singular value decomposition in three stages that must run in this order.
 * Reflections first reduce a working copy of the input to a bidiagonal with diagonal s and
 * superdiagonal e, leaving their vectors in U and V. Those vectors are then expanded backwards
 * into orthogonal matrices. Finally, plane rotations drive e to zero while the same rotations are
 * applied to the columns of U and V, so the product stays equal to the input up to rounding. The
 * norm, axpy and rotation helpers carry the arithmetic.
 */
#include "reverb/model/SingularValueDecomposition.h"

#include "reverb/model/VectorHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double eps = 2.220446049250313e-16;     // 2^-52
constexpr double tiny = 1.0020841800044864e-292;  // 2^-970
constexpr int maxSweepsWithoutConvergence = 75;
// Once one value has taken more than this many sweeps, a superdiagonal entry may also be dropped
// relative to the largest bidiagonal entry, not just to its neighbours.
constexpr int relaxedTestAfter = 20;

// Plane rotation of two columns: x <- c x + s y, y <- c y - s x.
void rotate(std::int32_t n, double* x, double* y, double c, double s) noexcept
{
    for (std::int32_t k = 0; k < n; ++k)
    {
        const double t = c * x[k] + s * y[k];
        y[k] = c * y[k] - s * x[k];
        x[k] = t;
    }
}

double dot(std::int32_t n, const double* x, const double* y) noexcept
{
    double sum = 0.0;
    for (std::int32_t k = 0; k < n; ++k)
        sum += x[k] * y[k];
    return sum;
}

// Divides by s, through its reciprocal unless that would overflow.
void scaleByInverse(std::int32_t n, double s, double* x) noexcept
{
    if (std::fabs(s) >= tiny)
    {
        const double r = 1.0 / s;
        for (std::int32_t k = 0; k < n; ++k)
            x[k] *= r;
    }
    else
    {
        for (std::int32_t k = 0; k < n; ++k)
            x[k] /= s;
    }
}

// Zero counts as positive, so a zero pivot still yields a non-zero divisor when the magnitude is
// positive.
double withSignOf(double magnitude, double sign) noexcept { return sign < 0.0 ? -magnitude : magnitude; }
} // namespace

// Keeps scale^2 * sum equal to the sum of squares so far, with scale the largest magnitude seen
// once that exceeds the start value. Adding 3 gives scale 3, sum 1; adding 4 gives r = 0.75, sum
// 1.5625, scale 4, and norm() returns 4 * 1.25 = 5.
void ScaledSquareSum::add(double value) noexcept
{
    const double a = std::fabs(value);
    if (a > scale)
    {
        const double r = scale / a;
        sum = 1.0 + sum * r * r;
        scale = a;
    }
    else
    {
        const double r = a / scale;
        sum += r * r;
    }
}

double ScaledSquareSum::norm() const noexcept { return scale * std::sqrt(sum); }

double vectorNormAt(std::int32_t n, const double* x, std::int32_t i) noexcept
{
    if (n < 1)
        return 0.0;
    const double* v = x + (i - 1);
    if (n == 1)
        return std::fabs(v[0]);
    ScaledSquareSum squares;
    for (std::int32_t k = 0; k < n; ++k)
        squares.add(v[k]);
    return squares.norm();
}

double vectorNormAt(std::int32_t n, const RoomArray<double>& x, std::int32_t i) noexcept
{
    return vectorNormAt(n, x.data(), i);
}

void axpyBetween(std::int32_t n, double a, const double* x, std::int32_t ix, double* y, std::int32_t iy) noexcept
{
    if (n < 1 || a == 0.0)
        return;
    for (std::int32_t k = 0; k < n; ++k)
        y[iy - 1 + k] += a * x[ix - 1 + k];
}

void axpyWithin(std::int32_t n, double a, std::int32_t ix, double* y, std::int32_t iy) noexcept
{
    if (n < 1 || a == 0.0)
        return;
    for (std::int32_t k = 0; k < n; ++k)
        y[iy - 1 + k] += a * y[ix - 1 + k];
}

// Dividing by |a| + |b| keeps the squares from overflowing, and r takes the sign of the larger
// input. For a = 3, b = 4 it returns c = 0.6, s = 0.8 and leaves a = 5, b = 1 / 0.6. Callers must
// treat b as overwritten.
GivensResult givensRotation(double& a, double& b) noexcept
{
    const double scale = std::fabs(a) + std::fabs(b);
    // Two zeros would divide by zero below; the identity rotation is returned instead.
    if (scale == 0.0)
    {
        a = 0.0;
        b = 0.0;
        return { 1.0, 0.0 };
    }
    const double larger = std::fabs(a) > std::fabs(b) ? a : b;
    const double ra = a / scale, rb = b / scale;
    double r = scale * std::sqrt(ra * ra + rb * rb);
    if (larger < 0.0)
        r = -r;
    const double c = a / r;
    const double s = b / r;
    double z = 1.0;
    if (std::fabs(a) > std::fabs(b))
        z = s;
    else if (c != 0.0)
        z = 1.0 / c;
    a = r;
    b = z;
    return { c, s };
}

void singularValueDecomposition(const RoomArray<double>& A, RoomArray<double>& U, RoomArray<double>& sOut,
                                RoomArray<double>& V)
{
    const std::int32_t n = A.rows(); // rows
    const std::int32_t p = A.cols(); // columns
    if (n == 0 || p == 0)
    {
        identityMatrix(n, U);
        identityMatrix(p, V);
        sOut.setSize1D(0);
        return;
    }

    // The reflections overwrite this copy, which is why A survives.
    RoomArray<double> X(A);
    X.setSize2D(n, p);
    // A wide matrix needs one diagonal entry more than it has rows: 3 x 5 gives four, the last of
    // them zero.
    const std::int32_t sCount = std::min(n + 1, p);
    RoomArray<double> sv, ev, workv;
    sv.setSize1D(sCount + 1);
    ev.setSize1D(p + 1);
    workv.setSize1D(n + 1);
    sv.fill(0.0);
    ev.fill(0.0);
    workv.fill(0.0);
    U.setSize2D(n, n);
    U.fill(0.0);
    V.setSize2D(p, p);
    V.fill(0.0);

    // 1-based views in the published notation.
    auto x = [&](std::int32_t r, std::int32_t c) -> double& { return X[(r - 1) + (c - 1) * n]; };
    auto u = [&](std::int32_t r, std::int32_t c) -> double& { return U[(r - 1) + (c - 1) * n]; };
    auto v = [&](std::int32_t r, std::int32_t c) -> double& { return V[(r - 1) + (c - 1) * p]; };
    auto s = [&](std::int32_t i) -> double& { return sv[i - 1]; };
    auto e = [&](std::int32_t i) -> double& { return ev[i - 1]; };
    auto work = [&](std::int32_t i) -> double& { return workv[i - 1]; };

    // Bidiagonalisation: reflections on the columns (into s, U) and rows (into e, V).
    const std::int32_t nct = std::min(n - 1, p);
    // A row reflection needs at least two entries right of the diagonal, hence p - 2; the clamp
    // covers p = 1. A 4 x 3 input gets three column reflections and one row reflection.
    const std::int32_t nrt = std::max<std::int32_t>(0, std::min(p - 2, n));
    const std::int32_t lu = std::max(nct, nrt);
    for (std::int32_t l = 1; l <= lu; ++l)
    {
        const std::int32_t lp1 = l + 1;
        if (l <= nct)
        {
            // Builds the reflection that clears column l below the diagonal. For (3, 4) the norm
            // is 5, the scaled vector (0.6, 0.8) becomes (1.6, 0.8), and s(l) ends as -5, the new
            // diagonal entry. Giving the norm the pivot's sign keeps the addition of 1 free of
            // cancellation.
            const double nrm = vectorNormAt(n - l + 1, &x(l, l), 1);
            if (nrm > 0.0)
            {
                s(l) = withSignOf(nrm, x(l, l));
                scaleByInverse(n - l + 1, s(l), &x(l, l));
                x(l, l) += 1.0;
            }
            else
                s(l) = 0.0;
            s(l) = -s(l);
        }
        for (std::int32_t j = lp1; j <= p; ++j)
        {
            if (l <= nct && s(l) != 0.0)
            {
                // The stored vector's squared length is twice its pivot, so dividing by x(l, l)
                // alone gives the right factor. The pivot is at least 1 up to rounding whenever
                // s(l) is non-zero.
                const double t = -dot(n - l + 1, &x(l, l), &x(l, j)) / x(l, l);
                axpyWithin(n - l + 1, t, l + (l - 1) * n, X.data(), l + (j - 1) * n);
            }
            // Row l is gathered only after column j has been updated, because the row reflection
            // below must act on the reduced matrix.
            e(j) = x(l, j);
        }
        // The reflection vector is parked in U until the backward pass expands it.
        if (l <= nct)
            for (std::int32_t i = l; i <= n; ++i)
                u(i, l) = x(i, l);
        if (l <= nrt)
        {
            // Same construction for row l, whose tail now sits in e(l + 1..p); e(l) becomes the
            // superdiagonal entry.
            const double nrm = vectorNormAt(p - l, &e(lp1), 1);
            if (nrm > 0.0)
            {
                e(l) = withSignOf(nrm, e(lp1));
                scaleByInverse(p - l, e(l), &e(lp1));
                e(lp1) += 1.0;
            }
            else
                e(l) = 0.0;
            e(l) = -e(l);
            if (lp1 <= n && e(l) != 0.0)
            {
                // Applies the row reflection in two column-wise passes: work first collects the
                // trailing block times the vector, then each column has its multiple of work
                // subtracted.
                for (std::int32_t i = lp1; i <= n; ++i)
                    work(i) = 0.0;
                for (std::int32_t j = lp1; j <= p; ++j)
                    axpyBetween(n - l, e(j), &x(lp1, j), 1, &work(lp1), 1);
                for (std::int32_t j = lp1; j <= p; ++j)
                    axpyBetween(n - l, -e(j) / e(lp1), &work(lp1), 1, &x(lp1, j), 1);
            }
            for (std::int32_t i = lp1; i <= p; ++i)
                v(i, l) = e(i);
        }
    }

    // The bidiagonal of order m.
    std::int32_t m = std::min(p, n + 1);
    const std::int32_t nctp1 = nct + 1, nrtp1 = nrt + 1;
    if (nct < p)
        s(nctp1) = x(nctp1, nctp1);
    if (n < m)
        s(m) = 0.0;
    if (nrtp1 < m)
        e(nrtp1) = x(nrtp1, m);
    // This zero ends the superdiagonal; the sweeps read e(m) and rely on it.
    e(m) = 0.0;

    // U from the column reflections, backwards.
    for (std::int32_t j = nctp1; j <= n; ++j)
    {
        for (std::int32_t i = 1; i <= n; ++i)
            u(i, j) = 0.0;
        u(j, j) = 1.0;
    }
    // Going backwards means columns beyond l are already built and are zero above row l + 1, so
    // each reflection touches rows l to n only.
    for (std::int32_t l = nct; l >= 1; --l)
    {
        if (s(l) != 0.0)
        {
            for (std::int32_t j = l + 1; j <= n; ++j)
            {
                const double t = -dot(n - l + 1, &u(l, l), &u(l, j)) / u(l, l);
                axpyBetween(n - l + 1, t, &u(l, l), 1, &u(l, j), 1);
            }
            // Applying the reflection to unit vector l gives that vector minus the stored one, so
            // negating and adding 1 on the diagonal finishes the column.
            for (std::int32_t i = l; i <= n; ++i)
                u(i, l) = -u(i, l);
            u(l, l) += 1.0;
            for (std::int32_t i = 1; i < l; ++i)
                u(i, l) = 0.0;
        }
        else
        {
            for (std::int32_t i = 1; i <= n; ++i)
                u(i, l) = 0.0;
            u(l, l) = 1.0;
        }
    }

    // V from the row reflections, backwards.
    for (std::int32_t l = p; l >= 1; --l)
    {
        const std::int32_t lp1 = l + 1;
        // The vector in column l must be applied to the later columns before the column is
        // overwritten with a unit vector. Where there was no reflection, the unit vector is all
        // that is needed.
        if (l <= nrt && e(l) != 0.0)
            for (std::int32_t j = lp1; j <= p; ++j)
            {
                const double t = -dot(p - l, &v(lp1, l), &v(lp1, j)) / v(lp1, l);
                axpyBetween(p - l, t, &v(lp1, l), 1, &v(lp1, j), 1);
            }
        for (std::int32_t i = 1; i <= p; ++i)
            v(i, l) = 0.0;
        v(l, l) = 1.0;
    }

    // Non-negative bidiagonal, signs moved into U and V.
    double snorm = 0.0;
    // Ascending q matters, because fixing e(q) can flip s(q + 1), which the next pass then
    // repairs. With s(1) = -5 and e(1) = 2, U's first column is negated and e(1) turns to -2; then
    // s(2) and V's second column are negated.
    for (std::int32_t q = 1; q <= m; ++q)
    {
        if (s(q) != 0.0)
        {
            const double rt = std::fabs(s(q));
            const double r = s(q) / rt;
            s(q) = rt;
            if (q < m)
                e(q) /= r;
            // U has n columns while m can be n + 1.
            if (q <= n)
                for (std::int32_t i = 1; i <= n; ++i)
                    u(i, q) *= r;
        }
        if (q < m && e(q) != 0.0)
        {
            const double rt = std::fabs(e(q));
            const double r = rt / e(q);
            e(q) = rt;
            s(q + 1) *= r;
            for (std::int32_t i = 1; i <= p; ++i)
                v(i, q + 1) *= r;
        }
        snorm = std::max(snorm, std::max(std::fabs(s(q)), std::fabs(e(q))));
    }

    // QR sweeps on the bidiagonal.
    const std::int32_t mm = m;
    int iter = 0;
    while (m > 0)
    {
        if (iter >= maxSweepsWithoutConvergence)
            break;

        // Searches upwards for a negligible superdiagonal entry. Ending at l = 0 means the block
        // reaches back to the first row.
        std::int32_t l = m - 1;
        for (; l > 0; --l)
        {
            const double el = std::fabs(e(l));
            if (el <= eps * (std::fabs(s(l)) + std::fabs(s(l + 1))) || el <= tiny
                || (iter > relaxedTestAfter && el <= eps * snorm))
            {
                e(l) = 0.0;
                break;
            }
        }

        int kase = 0;
        // s(m) stands alone once e(m - 1) is zero. This also covers m = 1, where the search starts
        // and ends at 0.
        if (l == m - 1)
            kase = 4;
        else
        {
            // Looks for a negligible diagonal entry within the block, measured against its
            // superdiagonal neighbours; e(l) is left out because it lies outside the block.
            std::int32_t ls = m;
            for (; ls > l; --ls)
            {
                double test = 0.0;
                if (ls != m)
                    test += std::fabs(e(ls));
                if (ls != l + 1)
                    test += std::fabs(e(ls - 1));
                const double sl = std::fabs(s(ls));
                if (sl <= eps * test || sl <= tiny)
                {
                    s(ls) = 0.0;
                    break;
                }
            }
            if (ls == l)
                kase = 3;
            else if (ls == m)
                kase = 1;
            else
            {
                kase = 2;
                l = ls;
            }
        }
        // From here l is the first index of the block to work on: just past the zero found above,
        // or m itself for a converged value.
        ++l;

        switch (kase)
        {
            case 1: // deflate a negligible s(m)
            {
                // With s(m) zero, e(m - 1) is rotated upwards out of column m. Each step leaves a
                // smaller-indexed remainder in f until the top of the block. These are column
                // rotations, so V follows, and the next pass finds s(m) isolated.
                double f = e(m - 1);
                e(m - 1) = 0.0;
                for (std::int32_t k = m - 1; k >= l; --k)
                {
                    double t1 = s(k);
                    const GivensResult g = givensRotation(t1, f);
                    s(k) = t1;
                    if (k != l)
                    {
                        f = -g.s * e(k - 1);
                        e(k - 1) = g.c * e(k - 1);
                    }
                    rotate(p, &v(1, k), &v(1, m), g.c, g.s);
                }
                break;
            }
            case 2: // split at a negligible s(l)
            {
                // With s(l - 1) zero, its superdiagonal entry is carried down the row to m, where
                // e(m) = 0 ends it. These are row rotations, so U follows, and the next pass sees
                // two separate blocks.
                double f = e(l - 1);
                e(l - 1) = 0.0;
                for (std::int32_t k = l; k <= m; ++k)
                {
                    double t1 = s(k);
                    const GivensResult g = givensRotation(t1, f);
                    s(k) = t1;
                    f = -g.s * e(k);
                    e(k) = g.c * e(k);
                    rotate(n, &u(1, k), &u(1, l - 1), g.c, g.s);
                }
                break;
            }
            case 3: // one implicit-shift QR step
            {
                // Scaling by the largest of these entries keeps the squares and products below in
                // range. It is non-zero, since s(m) has just failed the negligible test.
                const double scale = std::max({ std::fabs(s(m)), std::fabs(s(m - 1)), std::fabs(e(m - 1)),
                                                std::fabs(s(l)), std::fabs(e(l)) });
                const double sm = s(m) / scale, smm1 = s(m - 1) / scale, emm1 = e(m - 1) / scale;
                const double sl = s(l) / scale, el = e(l) / scale;
                const double b = ((smm1 + sm) * (smm1 - sm) + emm1 * emm1) * 0.5;
                const double c = (sm * emm1) * (sm * emm1);
                double shift = 0.0;
                if (b != 0.0 || c != 0.0)
                {
                    // sm^2 - shift is the eigenvalue nearest sm^2 of the 2 x 2 matrix with
                    // diagonal smm1^2 + emm1^2, sm^2 and off-diagonal sm * emm1. Giving the root
                    // the sign of b avoids cancellation in b + shift.
                    shift = std::sqrt(b * b + c);
                    if (b < 0.0)
                        shift = -shift;
                    shift = c / (b + shift);
                }
                // f and g start the first rotation; they stand for the leading column of the
                // shifted product matrix, without forming that matrix.
                double f = (sl + sm) * (sl - sm) + shift;
                double g = sl * el;
                for (std::int32_t k = l; k <= m - 1; ++k)
                {
                    // Each pass first rotates columns k and k + 1, which clears the stray entry
                    // above the superdiagonal but creates one below the diagonal in g.
                    GivensResult r = givensRotation(f, g);
                    // On the first pass f came from the shift and is no matrix entry, so there is
                    // nothing to store.
                    if (k != l)
                        e(k - 1) = f;
                    f = r.c * s(k) + r.s * e(k);
                    e(k) = r.c * e(k) - r.s * s(k);
                    g = r.s * s(k + 1);
                    s(k + 1) = r.c * s(k + 1);
                    rotate(p, &v(1, k), &v(1, k + 1), r.c, r.s);
                    // The second rotation acts on rows k and k + 1 and clears that lower entry,
                    // pushing a new one to the right for the next pass. At k = m - 1 it is zero
                    // because e(m) is.
                    r = givensRotation(f, g);
                    s(k) = f;
                    f = r.c * e(k) + r.s * s(k + 1);
                    s(k + 1) = -r.s * e(k) + r.c * s(k + 1);
                    g = r.s * e(k + 1);
                    e(k + 1) = r.c * e(k + 1);
                    if (k < n)
                        rotate(n, &u(1, k), &u(1, k + 1), r.c, r.s);
                }
                e(m - 1) = f;
                ++iter;
                break;
            }
            default: // s(l) converged: make it non-negative and sort it into place
            {
                // Negating s(l) together with its column in V leaves the product unchanged.
                if (s(l) < 0.0)
                {
                    s(l) = -s(l);
                    for (std::int32_t i = 1; i <= p; ++i)
                        v(i, l) = -v(i, l);
                }
                // Entries after l have already converged and are in order, so one insertion pass
                // suffices: 2 in front of 3, 1 moves one place to give 3, 2, 1. The columns of U
                // and V must move with their values.
                while (l != mm && s(l) < s(l + 1))
                {
                    std::swap(s(l), s(l + 1));
                    if (l < p)
                        for (std::int32_t i = 1; i <= p; ++i)
                            std::swap(v(i, l), v(i, l + 1));
                    if (l < n)
                        for (std::int32_t i = 1; i <= n; ++i)
                            std::swap(u(i, l), u(i, l + 1));
                    ++l;
                }
                // The sweep limit applies to each value separately.
                iter = 0;
                --m;
                break;
            }
        }
    }

    // Drops the extra diagonal entry of a wide matrix: 3 x 5 works with four and returns three.
    const std::int32_t count = std::min(n, p);
    RoomArray<double> values;
    values.setSize1D(count);
    for (std::int32_t i = 0; i < count; ++i)
        values[i] = sv[i];
    sOut.swap(values);
}

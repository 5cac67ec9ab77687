/*
 * Does the scalar and small-matrix arithmetic behind panning: wrapped remainders, maxima,
 * two-norms, column operations, angle conversion and 3 x 3 inversion. Where a reduction has both a
 * pointer and an array form, the pointer form does the work and the array form forwards to it.
 * Column sums, scaled columns and Cartesian coordinates are built in local arrays and moved out at
 * the end, while pair sorting works in place. Nothing is kept between calls, so they may come in
 * any order.
 */
#include "reverb/model/VectorHelpers.h"

#include "reverb/model/ExtremeWithIndex.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

double modulo(double a, double b) noexcept
{
    if (isNaN(a) || isNaN(b) || isInfinite(a))
        return notANumber;
    if (a == 0.0)
        return 0.0;
    if (isInfinite(b))
        return a >= 0.0 ? a : b;
    const double r = a - b * std::trunc(a / b);
    // Exact multiples leave before the sign test; otherwise -720 with b = 360 would come out as
    // 360 instead of 0.
    if (r == 0.0)
        return 0.0;
    // trunc rounds towards zero, so a negative a leaves a negative remainder that is moved up by
    // b: -30 with b = 360 gives 330.
    return a < 0.0 ? r + b : r;
}

ValueWithIndex maxWithIndex(const double* v, std::int32_t n) noexcept
{
    return extremeWithIndex(v, n, [](double a, double b) { return a > b; });
}

ValueWithIndex maxWithIndex(const RoomArray<double>& v) noexcept
{
    return maxWithIndex(v.data(), v.size());
}

double maxIgnoringNaN(const double* v, std::int32_t n) noexcept
{
    return maxWithIndex(v, n).value;
}

double maxIgnoringNaN(const RoomArray<double>& v) noexcept
{
    return maxIgnoringNaN(v.data(), v.size());
}

double vectorNorm(std::int32_t n, const double* x) noexcept
{
    if (n < 1)
        return 0.0;
    if (n == 1)
        return std::fabs(x[0]);

    // Starting scale 2^-563, as in the reference two-norm.
    double scale = std::ldexp(1.0, -563);
    // After each element, scale * sqrt(sum) is the norm so far and scale the largest magnitude
    // above the starting value. For 3, 4: sum is 1 at scale 3, then 1 + 0.75 * 0.75 = 1.5625 at
    // scale 4, giving 4 * 1.25 = 5.
    double sum = 0.0;
    for (std::int32_t k = 0; k < n; ++k)
    {
        const double e = std::fabs(x[k]);
        if (e > scale)
        {
            const double ratio = scale / e;
            sum = 1.0 + sum * ratio * ratio;
            scale = e;
        }
        else
        {
            const double ratio = e / scale;
            sum += ratio * ratio;
        }
    }
    return scale * std::sqrt(sum);
}

double vectorNorm(const RoomArray<double>& x) noexcept
{
    return vectorNorm(x.size(), x.data());
}

double norm3(const double v[3]) noexcept
{
    return vectorNorm(3, v);
}

double norm3(double a, double b, double c) noexcept
{
    const double v[3] = { a, b, c };
    return vectorNorm(3, v);
}

void columnSums(const RoomArray<double>& A, RoomArray<double>& sums)
{
    const std::int32_t r = A.rows();
    const std::int32_t c = A.cols();
    // Summed apart from the output, so sums may be the same array as A.
    RoomArray<double> result;
    result.setSizeRow(c);
    for (std::int32_t j = 0; j < c; ++j)
    {
        double sum = 0.0;
        for (std::int32_t i = 0; i < r; ++i)
            sum += A(i, j);
        result[j] = sum;
    }
    sums = std::move(result);
}

void scaleColumns(const RoomArray<double>& A, const RoomArray<double>& B, RoomArray<double>& result)
{
    const std::int32_t r = A.rows();
    const std::int32_t c = A.cols();
    const std::int32_t m = B.size();
    // A single column or single factor is repeated to match the other side; otherwise the smaller
    // count wins. One column with 3 factors gives 3 columns, 3 columns with 5 factors also give 3.
    const std::int32_t k = m == 1 ? c : (c == 1 ? m : (c < m ? c : m));

    RoomArray<double> product;
    product.setSize2D(r, k);
    for (std::int32_t j = 0; j < k; ++j)
    {
        const std::int32_t column = c == 1 ? 0 : j;
        const double factor = B[m == 1 ? 0 : j];
        for (std::int32_t i = 0; i < r; ++i)
            product(i, j) = A(i, column) * factor;
    }
    result = std::move(product);
}

void identityMatrix(double x, RoomArray<double>& result)
{
    // NaN and negative sizes mean no matrix; sizes past the int range cannot be
    // allocated anyway.
    std::int32_t n = 0;
    if (x >= 1.0)
    {
        // Must precede the cast, because converting a double beyond the int range is undefined.
        if (x >= 2147483648.0)
            throw std::bad_alloc();
        n = static_cast<std::int32_t>(x);
    }
    result.setSize2D(n, n);
    result.fill(0.0);
    for (std::int32_t i = 0; i < n; ++i)
        result(i, i) = 1.0;
}

void sortPairs(RoomArray<double>& pairs) noexcept
{
    const std::int32_t n = pairs.rows();
    if (pairs.cols() < 2)
        return;
    for (std::int32_t i = 0; i < n; ++i)
    {
        double& first = pairs(i, 0);
        double& second = pairs(i, 1);
        // The negated comparison also holds for a NaN first entry, so (NaN, 2) becomes (2, NaN);
        // the second test keeps (1, NaN) from being swapped.
        if (! (first <= second) && ! isNaN(second))
            std::swap(first, second);
    }
}

void sphericalToCartesian(const RoomArray<double>& azimuths, const RoomArray<double>& elevations,
                          RoomArray<double>& x, RoomArray<double>& y, RoomArray<double>& z)
{
    const std::int32_t n = azimuths.size() < elevations.size() ? azimuths.size() : elevations.size();
    // The azimuths' rows and columns are kept only if no azimuth is dropped; with fewer elevations
    // the outputs become one-dimensional with n elements.
    const bool sameShape = azimuths.size() == n && azimuths.numDimensions() == 2;
    RoomArray<double> xs, ys, zs;
    for (RoomArray<double>* out : { &xs, &ys, &zs })
    {
        if (sameShape)
            out->setSize2D(azimuths.rows(), azimuths.cols());
        else
            out->setSize1D(n);
    }
    for (std::int32_t k = 0; k < n; ++k)
    {
        const double cosEl = std::cos(elevations[k]);
        xs[k] = cosEl * std::cos(azimuths[k]);
        ys[k] = cosEl * std::sin(azimuths[k]);
        zs[k] = std::sin(elevations[k]);
    }
    x = std::move(xs);
    y = std::move(ys);
    z = std::move(zs);
}

void unitVectorsOf3(const double azimuths[3], const double elevations[3], double x[3], double y[3], double z[3]) noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        // Both angles are read before anything is written, so an output may overwrite an input
        // array.
        const double az = azimuths[k];
        const double el = elevations[k];
        const double cosEl = std::cos(el);
        x[k] = cosEl * std::cos(az);
        y[k] = cosEl * std::sin(az);
        z[k] = std::sin(el);
    }
}

Matrix3x3 invert3x3(const double m[9]) noexcept
{
    double a[9];
    for (int k = 0; k < 9; ++k)
        a[k] = m[k];

    // p1..p3: where the columns of the inverse land after the row exchanges.
    int p1 = 0;
    int p2 = 3;
    int p3 = 6;
    const double abs11 = std::fabs(a[0]);
    const double abs21 = std::fabs(a[1]);
    const double abs31 = std::fabs(a[2]);
    if (abs21 > abs11 && abs21 > abs31)
    {
        // Solving for a unit vector yields a column of the row-exchanged matrix's inverse, which
        // belongs at the original row's position. With first column (0, 2, 1), row 2 moves up and
        // the first solution goes to column 2, offset 3.
        p1 = 3;
        p2 = 0;
        std::swap(a[0], a[1]);
        std::swap(a[3], a[4]);
        std::swap(a[6], a[7]);
    }
    else if (abs31 > abs11)
    {
        p1 = 6;
        p3 = 0;
        std::swap(a[0], a[2]);
        std::swap(a[3], a[5]);
        std::swap(a[6], a[8]);
    }

    // The multipliers replace the eliminated entries, as the solves below need them again.
    a[1] /= a[0];
    a[2] /= a[0];
    a[4] -= a[1] * a[3];
    a[5] -= a[2] * a[3];
    a[7] -= a[1] * a[6];
    a[8] -= a[2] * a[6];

    if (std::fabs(a[5]) > std::fabs(a[4]))
    {
        std::swap(p2, p3);
        // The stored multipliers belong to their rows and must move with them.
        std::swap(a[1], a[2]);
        std::swap(a[4], a[5]);
        std::swap(a[7], a[8]);
    }

    a[5] /= a[4];
    a[8] -= a[5] * a[7];

    Matrix3x3 inverse {};
    double* y = inverse.values;

    // Each block solves for one unit vector, last component first, since t2 needs t3 and the first
    // component needs both.
    double t3 = (a[5] * a[1] - a[2]) / a[8];
    double t2 = -(a[1] + a[7] * t3) / a[4];
    y[p1] = ((1.0 - a[3] * t2) - a[6] * t3) / a[0];
    y[p1 + 1] = t2;
    y[p1 + 2] = t3;

    t3 = -a[5] / a[8];
    t2 = (1.0 - a[7] * t3) / a[4];
    y[p2] = -(a[3] * t2 + a[6] * t3) / a[0];
    y[p2 + 1] = t2;
    y[p2 + 2] = t3;

    t3 = 1.0 / a[8];
    t2 = -a[7] * t3 / a[4];
    y[p3] = -(a[3] * t2 + a[6] * t3) / a[0];
    y[p3 + 1] = t2;
    y[p3 + 2] = t3;
    return inverse;
}

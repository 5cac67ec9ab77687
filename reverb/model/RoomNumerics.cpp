/*
 * Scalar and matrix helpers with fixed answers for the awkward inputs: NaN, infinities, zeros and
 * empty arrays. The scalar functions test these cases first and hand only the ordinary ones to the
 * standard library, so the order of their tests is part of the result. The matrix functions build
 * into a local array and move it into C at the end, which is what allows C to be one of the
 * inputs.
 */
#include "reverb/model/RoomNumerics.h"

#include "reverb/model/SortingHelpers.h"
#include "reverb/model/VectorHelpers.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double twoPow52 = 4503599627370496.0;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double halfPi = 1.5707963267948966;

// Rows of an implicitly expanded element-wise product of an r-row matrix and
// an m-element vector. An empty matrix gives no rows.
std::int32_t expandedRows(std::int32_t r, std::int32_t m) noexcept
{
    if (r == 0)
        return 0;
    // A single row or single element is repeated; otherwise the shorter length wins. One row with
    // 5 elements gives 5 rows, 3 rows with 5 elements give 3, and 3 rows with 2 elements give 2.
    if (m == 1 || (r > 1 && m >= r))
        return r;
    return m;
}

void scaleRowsInto(const RoomArray<double>& A, const RoomArray<double>& b, RoomArray<double>& C, bool vectorFirst)
{
    const std::int32_t r = A.rows();
    const std::int32_t c = A.cols();
    const std::int32_t m = b.size();
    const std::int32_t rows = expandedRows(r, m);

    RoomArray<double> result;
    result.setSize2D(rows, c);
    for (std::int32_t j = 0; j < c; ++j)
        for (std::int32_t i = 0; i < rows; ++i)
        {
            // The operand order cannot change a product's value; at most it decides which NaN's
            // payload survives when both factors are NaN.
            const double a = A(r == 1 ? 0 : i, j);
            const double s = b[m == 1 ? 0 : i];
            result(i, j) = vectorFirst ? s * a : a * s;
        }
    C = std::move(result);
}
} // namespace

bool isNaN(double x) noexcept
{
    // Only NaN differs from itself. A build option that lets the compiler assume there are no NaNs
    // would break this test.
    return x != x;
}

bool isInfinite(double x) noexcept
{
    return x == infinity || x == -infinity;
}

double roundHalfAway(double x) noexcept
{
    // Written as a negation so that NaN, which fails any comparison, also returns here.
    if (! (std::fabs(x) < twoPow52))
        return x;
    // 2.5 gives floor(3.0) = 3. Values just under 0.5 must not get here, since adding 0.5 to the
    // nearest one below rounds up to 1.
    if (x >= 0.5)
        return std::floor(x + 0.5);
    if (x > -0.5)
        return x * 0.0;
    return std::ceil(x - 0.5);
}

double safePower(double a, double b) noexcept
{
    // Testing NaN first makes NaN to the power 0 a NaN, where std::pow would return 1.
    if (isNaN(a) || isNaN(b))
        return notANumber;
    if (isInfinite(b))
    {
        const double magnitude = std::fabs(a);
        if (magnitude == 1.0)
            return 1.0;
        if (magnitude > 1.0)
            return b > 0.0 ? infinity : 0.0;
        return b > 0.0 ? 0.0 : infinity;
    }
    if (b == 0.0)
        return 1.0;
    if (b == 1.0)
        return a;
    if (b == -1.0)
        return 1.0 / a;
    if (b == 2.0)
        return a * a;
    // A negative base falls through to the fractional-exponent test below and gives NaN.
    if (b == 0.5 && a >= 0.0)
        return std::sqrt(a);
    if (a < 0.0 && b != std::floor(b))
        return notANumber;
    return std::pow(a, b);
}

double safeHypot(double a, double b) noexcept
{
    a = std::fabs(a);
    b = std::fabs(b);
    if (isNaN(a) || isNaN(b))
        return notANumber;
    // For 3 and 4 the ratio is 0.75 and the result 4 * sqrt(1.5625) = 5. Equal magnitudes skip the
    // division, because two zeros or two infinities would give a NaN ratio.
    if (a < b)
    {
        const double ratio = a / b;
        return b * std::sqrt(1.0 + ratio * ratio);
    }
    if (a > b)
    {
        const double ratio = b / a;
        return a * std::sqrt(1.0 + ratio * ratio);
    }
    return a * 1.4142135623730951;
}

double safeAtan2(double y, double x) noexcept
{
    if (isNaN(y) || isNaN(x))
        return notANumber;
    // Two infinities count as a diagonal: y = -infinity with x = +infinity gives -pi / 4.
    if (isInfinite(y) && isInfinite(x))
        return std::atan2(y > 0.0 ? 1.0 : -1.0, x > 0.0 ? 1.0 : -1.0);
    // Both signs of zero land here, so (0, -0) gives 0 where std::atan2 would give pi. A direction
    // straight up or down thus gets azimuth 0 in source panning.
    if (x == 0.0)
    {
        if (y > 0.0)
            return halfPi;
        if (y < 0.0)
            return -halfPi;
        return 0.0;
    }
    return std::atan2(y, x);
}

double nextPow2(double x) noexcept
{
    const double magnitude = std::fabs(x);
    if (isNaN(x) || isInfinite(x))
        return magnitude;
    if (magnitude == 0.0)
        return 0.0;
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    // frexp returns a fraction from 0.5 up to but not including 1. 8 is 0.5 * 2^4, an exact power,
    // and gives 3; 9 is 0.5625 * 2^4 and gives 4.
    return fraction == 0.5 ? double(exponent - 1) : double(exponent);
}

double interpolateLinear4(const double breakpoints[4], const double values[4], double x) noexcept
{
    // The breakpoints must rise from first to last, for this range test and for the search below.
    if (isNaN(x) || x < breakpoints[0] || x > breakpoints[3])
        return notANumber;

    // Binary search for the last breakpoint at or below x, at most the third.
    int low = 0;
    int high = 3;
    while (high > low + 1)
    {
        const int middle = (low + high) / 2;
        if (x >= breakpoints[middle])
            low = middle;
        else
            high = middle;
    }

    const double lower = values[low];
    const double upper = values[low + 1];
    const double t = (x - breakpoints[low]) / (breakpoints[low + 1] - breakpoints[low]);
    // Returning the end values directly keeps them exact and avoids 0 * infinity when the other
    // end is infinite.
    if (t == 0.0)
        return lower;
    if (t == 1.0)
        return upper;
    if (lower == upper)
        return lower;
    return upper * t + (1.0 - t) * lower;
}

double maxIgnoringNaN9(const double v[9]) noexcept
{
    return maxIgnoringNaN(v, 9);
}

double minIgnoringNaN(const double* v, std::int32_t n) noexcept
{
    if (n <= 0)
        return notANumber;
    if (n == 1)
        return v[0];
    if (n == 2)
        return (v[0] > v[1] || (isNaN(v[0]) && ! isNaN(v[1]))) ? v[1] : v[0];

    std::int32_t first = 0;
    while (first < n && isNaN(v[first]))
        ++first;
    if (first == n)
        return v[0];
    double smallest = v[first];
    // A NaN fails the comparison and is passed over, which works only because the search starts
    // from a value that is not NaN.
    for (std::int32_t k = first + 1; k < n; ++k)
        if (v[k] < smallest)
            smallest = v[k];
    return smallest;
}

double minIgnoringNaN(const RoomArray<double>& v) noexcept
{
    return minIgnoringNaN(v.data(), v.size());
}

ValueWithIndex minWithIndex15(const double v[15]) noexcept
{
    return minWithIndex(v, 15);
}

void scaleRows(const RoomArray<double>& A, const RoomArray<double>& b, RoomArray<double>& C)
{
    scaleRowsInto(A, b, C, false);
}

void scaleRowsVectorFirst(const RoomArray<double>& b, const RoomArray<double>& A, RoomArray<double>& C)
{
    scaleRowsInto(A, b, C, true);
}

void matrixMultiply(const RoomArray<double>& A, const RoomArray<double>& B, RoomArray<double>& C)
{
    const std::int32_t m = A.rows();
    // Surplus columns of A or rows of B are ignored; an inner size of 0 leaves the result all
    // zeros.
    const std::int32_t k = A.cols() < B.rows() ? A.cols() : B.rows();
    const std::int32_t n = B.cols();

    RoomArray<double> result;
    result.setSize2D(m, n);
    result.fill(0.0);
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t p = 0; p < k; ++p)
        {
            const double factor = B(p, j);
            for (std::int32_t i = 0; i < m; ++i)
                result(i, j) += A(i, p) * factor;
        }
    C = std::move(result);
}

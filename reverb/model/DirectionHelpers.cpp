/*
 * Fills result arrays with value rows, grids and converted angles, sizing each result itself. The
 * two symmetric rows share one routine that fixes the ends and spaces the interior by index, while
 * unitStepRange first settles its length and last value and then fills inwards. The elementwise
 * functions copy the input unless result is the same array, then work in place.
 */
#include "reverb/model/DirectionHelpers.h"

#include "reverb/model/VectorHelpers.h"

#include <cmath>
#include <new>

namespace
{
// floor(x) as a length; NaN and negative give 0, lengths past int32 cannot be
// allocated.
std::int32_t lengthOf(double x)
{
    // The negated comparison also catches NaN; 0.7 gives 0 as well.
    if (! (x >= 1.0))
        return 0;
    const double n = std::floor(x);
    if (n > 2147483647.0)
        throw std::bad_alloc();
    return static_cast<std::int32_t>(n);
}

// Symmetric spacing over [-limit, limit]; one value gives limit.
void symmetricRow(double x, double limit, RoomArray<double>& result)
{
    const std::int32_t n = lengthOf(x);
    result.setSizeRow(n);
    if (n == 0)
        return;
    // The upper end is written first and the lower one only from two values on, so a single value
    // ends up as limit.
    result[n - 1] = limit;
    if (n >= 2)
        result[0] = -limit;
    const double span = double(n - 1);
    for (std::int32_t k = 2; k <= n - 1; ++k)
    {
        // Computed in 64 bits because 2 * k can exceed int32. For n = 5 and limit 180, k = 2 gives
        // -2 / 4 * 180 = -90 and k = 3 gives exactly 0.
        const double numerator = double(2 * std::int64_t(k) - n - 1);
        result[k - 1] = numerator == 0.0 ? 0.0 : (numerator / span) * limit;
    }
}
} // namespace

void azimuthLinspace(double x, RoomArray<double>& result)
{
    symmetricRow(x, 180.0, result);
}

void octaveSpread(double x, RoomArray<double>& result)
{
    symmetricRow(x, 0.3010299956639812, result);
    for (auto& value : result)
        value = safePower(10.0, value);
}

void unitStepRange(double a, double b, RoomArray<double>& result)
{
    // Rounds to the nearest whole number of steps, which may overshoot b; the cases below settle
    // that. From 0 to 2.6 it gives 3, the endpoint 3 is too far, and the row is 0, 1, 2. From 0 to
    // 2.4 it gives 2 and the same row.
    double steps = std::floor(b - a + 0.5);
    if (! (steps >= 0.0))
    {
        result.setSizeRow(0);
        return;
    }

    const double endpoint = a + steps;
    const double difference = endpoint - b;
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    const double magnitude = (isNaN(absB) || absA > absB) ? absA : absB;
    double last = b;
    if (std::fabs(difference) < std::ldexp(1.0, -51) * magnitude)
        steps += 1.0;
    else if (difference > 0.0)
        last = a + (steps - 1.0);
    else
    {
        last = endpoint;
        steps += 1.0;
    }

    if (steps > 2147483647.0)
        throw std::bad_alloc();
    // Zero steps remain when b lies less than half a step below a, as for 0 to -0.3.
    const std::int32_t n = steps > 0.0 ? static_cast<std::int32_t>(steps) : 0;
    result.setSizeRow(n);
    if (n == 0)
        return;
    result[0] = a;
    if (n == 1)
        return;
    result[n - 1] = last;
    // Counting from the nearer end keeps rounding symmetric. With n = 5 the middle is the mean of
    // both ends; with n = 4 the two middle values come from one end each.
    const std::int32_t half = (n - 1) / 2;
    for (std::int32_t k = 1; k < half; ++k)
    {
        result[k] = a + double(k);
        result[n - 1 - k] = last - double(k);
    }
    if (half * 2 == n - 1)
        result[half] = (a + last) * 0.5;
    else
    {
        result[half] = a + double(half);
        result[half + 1] = last - double(half);
    }
}

void cubeGrid(const RoomArray<double>& v, RoomArray<double>& X, RoomArray<double>& Y, RoomArray<double>& Z)
{
    const std::int32_t n = v.size();
    X.setSize3D(n, n, n);
    Y.setSize3D(n, n, n);
    Z.setSize3D(n, n, n);
    std::int32_t position = 0;
    for (std::int32_t k = 0; k < n; ++k)
        for (std::int32_t j = 0; j < n; ++j)
            for (std::int32_t i = 0; i < n; ++i, ++position)
            {
                X[position] = v[i];
                Y[position] = v[j];
                Z[position] = v[k];
            }
}

void wrap360(const RoomArray<double>& values, RoomArray<double>& result)
{
    if (&result != &values)
        result = values;
    for (auto& value : result)
        value = modulo(value, 360.0);
}

void lineUnitVectors(const RoomArray<double>& D, RoomArray<double>& result)
{
    const std::int32_t n = D.cols() >= 2 ? D.rows() : 0;
    // Built separately because result may be D, which is still being read.
    RoomArray<double> vectors;
    vectors.setSize2D(n, 3);
    for (std::int32_t i = 0; i < n; ++i)
    {
        // The added 90 degrees puts azimuth 0 on +y, whereas DirectionList::append puts it on +x,
        // so the two kinds of vector do not mix.
        const double a = (D(i, 0) + 90.0) * degreesToRadians;
        const double e = D(i, 1) * degreesToRadians;
        vectors(i, 0) = std::cos(a) * std::cos(e);
        vectors(i, 1) = std::cos(e) * std::sin(a);
        vectors(i, 2) = std::sin(e);
    }
    result = std::move(vectors);
}

double levelCurveDb(double x) noexcept
{
    static constexpr double breakpoints[4] = { 0.0, 0.01, 0.5, 1.0 };
    static constexpr double levelsDb[4] = { -100.0, -30.0, 0.0, 0.0 };
    return interpolateLinear4(breakpoints, levelsDb, x);
}

void levelCurveDb(const RoomArray<double>& x, RoomArray<double>& result)
{
    if (&result != &x)
        result = x;
    for (auto& value : result)
        value = levelCurveDb(value);
}

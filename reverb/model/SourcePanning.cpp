/*
 * Rotates directions given in degrees, computes p-norms and turns a direction into gains on the
 * hull points. Panning converts the direction to a unit vector, has the triangulation pick a
 * triangle with three raw gains, and scales those to unit p-norm before scattering them into a
 * row. The row normaliser applies the same norm to stored gain matrices, and both skip scaling
 * when the norm is zero or not finite.
 */
#include "reverb/model/SourcePanning.h"

#include "reverb/model/LayoutTriangulation.h"
#include "reverb/model/RoomNumerics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double gainTolerance = 1e-6;

// NaN fails the first comparison, so it is rejected along with zero and infinity.
bool usableNorm(double norm) noexcept
{
    return norm > 0.0 && std::isfinite(norm);
}
} // namespace

// Overwrites both angle arrays, working through unit vectors. A direction at azimuth 0, elevation
// 0 goes to azimuth 90 under a yaw of 90, and to elevation -90 under a pitch of 90, so positive
// pitch lowers the front.
void rotateDirections(double* azimuths, double* elevations, std::int32_t count, double yaw, double pitch,
                      double roll) noexcept
{
    const double ca = std::cos(yaw * degreesToRadians), sa = std::sin(yaw * degreesToRadians);
    const double cb = std::cos(pitch * degreesToRadians), sb = std::sin(pitch * degreesToRadians);
    const double cc = std::cos(roll * degreesToRadians), sc = std::sin(roll * degreesToRadians);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const double az = azimuths[k] * degreesToRadians;
        const double el = elevations[k] * degreesToRadians;
        double x = std::cos(el) * std::cos(az);
        double y = std::cos(el) * std::sin(az);
        double z = std::sin(el);

        // Yaw about z, then pitch about y, then roll about x.
        const double x1 = ca * x - sa * y;
        // Each step needs both old coordinates, so the results go to new names instead of
        // overwriting x, y and z midway.
        const double y1 = sa * x + ca * y;
        const double x2 = cb * x1 + sb * z;
        const double z2 = -sb * x1 + cb * z;
        const double y3 = cc * y1 + sc * z2;
        const double z3 = -sc * y1 + cc * z2;
        x = x2;
        y = y3;
        z = z3;

        azimuths[k] = safeAtan2(y, x) / degreesToRadians;
        elevations[k] = safeAtan2(z, safeHypot(x, y)) / degreesToRadians;
    }
}

void rotateDirections(RoomArray<double>& azimuths, RoomArray<double>& elevations, double yaw, double pitch,
                      double roll)
{
    // Only complete azimuth and elevation pairs are rotated; surplus entries of the longer array
    // stay as they are.
    rotateDirections(azimuths.data(), elevations.data(), std::min(azimuths.size(), elevations.size()), yaw, pitch,
                     roll);
}

double vectorPNorm(const double* x, std::int32_t n, double p) noexcept
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Tested before the length, so a NaN exponent gives NaN even for an empty vector.
    if (isNaN(p))
        return notANumber;
    if (n <= 0)
        return 0.0;
    if (p == 2.0)
        return vectorNorm(n, x);
    if (p == 1.0)
    {
        double sum = 0.0;
        for (std::int32_t i = 0; i < n; ++i)
            sum += std::fabs(x[i]);
        return sum;
    }

    // One scan serves the infinite exponents and the general case. A NaN element wins over an
    // infinite one, whatever their order.
    bool sawInfinity = false;
    double largest = 0.0, smallest = infinity;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const double a = std::fabs(x[i]);
        if (isNaN(a))
            return notANumber;
        sawInfinity = sawInfinity || isInfinite(a);
        largest = std::max(largest, a);
        smallest = std::min(smallest, a);
    }
    if (p == infinity)
        return largest;
    if (p == -infinity)
        return smallest;
    // Must come before the scaling, where infinity divided by infinity would give NaN.
    if (sawInfinity)
        return infinity;

    // Scaled by the largest magnitude (smallest for negative exponents, which
    // no caller uses) so the powers neither overflow nor underflow.
    const double scale = p > 0.0 ? largest : smallest;
    // Avoids 0 / 0 below. As an example of the scaled sum, (1, 2) with p = 3 gives 2 * (0.125 +
    // 1)^(1/3), about 2.08, the cube root of 9.
    if (scale == 0.0)
        return 0.0;
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i)
        sum += std::pow(std::fabs(x[i]) / scale, p);
    return scale * std::pow(sum, 1.0 / p);
}

double vectorPNorm(const RoomArray<double>& x, double p) noexcept
{
    return vectorPNorm(x.data(), x.size(), p);
}

void panDirection(double azimuth, double elevation, const RoomArray<double>& triangles,
                  const RoomArray<double>& spread, const RoomArray<Matrix3x3>& inverseBases, double p,
                  RoomArray<double>& gains)
{
    const std::int32_t hullPoints = spread.cols();
    // Gains start at zero, so hull points outside the chosen triangle stay silent, and a direction
    // with no triangle gives a row of zeros. Here spread supplies only the number of hull points.
    gains.setSizeRow(hullPoints);
    gains.fill(0.0);

    const double a = azimuth * degreesToRadians;
    const double e = elevation * degreesToRadians;
    const double u[3] = { std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e) };
    double g[3];
    const std::int32_t chosen = findPanningTriangle(u, triangles, inverseBases, g);
    if (chosen < 0)
        return;
    // The tolerance is added before the norm is taken, so the scaled gains include it. Raw gains
    // (1, 0, 0) with p = 2 end near (1, 1e-6, 1e-6), not at exact zeros.
    for (double& v : g)
        v += gainTolerance;
    const double norm = vectorPNorm(g, 3, p);
    const double scale = usableNorm(norm) ? 1.0 / norm : 1.0;
    for (std::int32_t c = 0; c < 3; ++c)
    {
        // Triangle corners are stored as 1-based numbers; one that falls outside the gain row is
        // skipped instead of written.
        const auto q = static_cast<std::int32_t>(triangles(chosen, c)) - 1;
        if (q >= 0 && q < hullPoints)
            gains[q] = g[c] * scale;
    }
}

void normaliseRowsPNorm(double* columnMajor, std::int32_t rows, std::int32_t cols, double p)
{
    std::vector<double> row(static_cast<std::size_t>(cols > 0 ? cols : 0));
    for (std::int32_t r = 0; r < rows; ++r)
    {
        // A row's elements lie rows apart in column-major storage, so they are gathered for the
        // norm. The index is widened first to keep the product out of 32-bit arithmetic.
        for (std::int32_t c = 0; c < cols; ++c)
            row[static_cast<std::size_t>(c)] = columnMajor[r + static_cast<std::ptrdiff_t>(c) * rows];
        const double norm = vectorPNorm(row.data(), cols, p);
        // A row of zeros, or one with a non-finite norm, is left unchanged. With p = 2, a row (3,
        // 4) becomes (0.6, 0.8).
        if (! usableNorm(norm))
            continue;
        const double scale = 1.0 / norm;
        for (std::int32_t c = 0; c < cols; ++c)
            columnMajor[r + static_cast<std::ptrdiff_t>(c) * rows] *= scale;
    }
}

void normaliseRowsPNorm(RoomArray<double>& matrix, double p)
{
    normaliseRowsPNorm(matrix.data(), matrix.rows(), matrix.cols(), p);
}

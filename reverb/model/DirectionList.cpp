/*
 * Keeps the four arrays of a DirectionList in step as directions are added and removed. The append
 * functions derive the stored angles, unit vector and key and hand them to appendStored, which
 * extends the arrays one after the other. Since size() reads the azimuth row alone, a change to
 * one array has to be made to all of them.
 */
#include "reverb/model/DirectionList.h"

#include "reverb/model/RoomNumerics.h"
#include "reverb/model/VectorHelpers.h"

#include <cmath>

namespace
{
// 240 becomes 780 mod 360 - 180 = -120, and 180 becomes -180.
double wrappedAzimuth(double az) noexcept
{
    return modulo(az + 540.0, 360.0) - 180.0;
}

double clampedElevation(double el) noexcept
{
    return el > 90.0 ? 90.0 : (el < -90.0 ? -90.0 : el);
}

// Row vectors grow as rows; the unit vectors keep their n x 3 shape, so the
// existing columns move down as a row is inserted at the end.
void growRow(RoomArray<double>& row, double value)
{
    const std::int32_t n = row.size();
    row.setSizeRow(n + 1);
    row[n] = value;
}

void growUnitVectors(RoomArray<double>& u, const double v[3])
{
    // Anything without three columns, such as a fresh array, counts as having no rows.
    const std::int32_t n = u.cols() == 3 ? u.rows() : 0;
    RoomArray<double> grown;
    grown.setSize2D(n + 1, 3);
    for (std::int32_t c = 0; c < 3; ++c)
    {
        for (std::int32_t r = 0; r < n; ++r)
            grown(r, c) = u(r, c);
        grown(n, c) = v[c];
    }
    u.swap(grown);
}
} // namespace

// For azimuths within +-180 the first term is at most 90, so the factor 181 keeps different
// rounded elevations apart. Azimuths 30 and 150 at elevation 0 both give 60 + 16290 = 16350.
double directionSymmetryKey(double azimuthDegrees, double elevationDegrees) noexcept
{
    return roundHalfAway(std::fabs(90.0 - std::fabs(azimuthDegrees)))
           + 181.0 * (90.0 - roundHalfAway(std::fabs(elevationDegrees)));
}

void DirectionList::appendStored(double az, double el, const double unit[3], double key)
{
    growRow(azimuth, az);
    growRow(elevation, el);
    growUnitVectors(unitVectors, unit);
    growRow(symmetryKey, key);
}

void DirectionList::append(double az, double el)
{
    const double a = az * degreesToRadians;
    const double e = el * degreesToRadians;
    const double unit[3] = { std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e) };
    appendStored(wrappedAzimuth(az), clampedElevation(el), unit, directionSymmetryKey(az, el));
}

void DirectionList::appendHorizontal(const double* azimuths, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k)
    {
        const double az = azimuths[k];
        const double a = az * degreesToRadians;
        const double unit[3] = { std::cos(a), std::sin(a), 0.0 };
        // 16290 is 181 * 90, the elevation term of directionSymmetryKey at elevation 0.
        appendStored(wrappedAzimuth(az), 0.0, unit, roundHalfAway(std::fabs(90.0 - std::fabs(az))) + 16290.0);
    }
}

void DirectionList::appendHorizontalPair(double az1, double az2)
{
    const double azimuths[2] = { az1, az2 };
    appendHorizontal(azimuths, 2);
}

void DirectionList::remove(std::int32_t index)
{
    const std::int32_t n = size();
    // An index out of range leaves the list unchanged.
    if (index < 0 || index >= n)
        return;
    RoomArray<double>* rows[3] = { &azimuth, &elevation, &symmetryKey };
    for (RoomArray<double>* row : rows)
    {
        // Values move down before the row is shortened, so the one cut off is a leftover duplicate
        // or the removed value itself.
        for (std::int32_t k = index; k + 1 < n; ++k)
            (*row)[k] = (*row)[k + 1];
        row->setSizeRow(n - 1);
    }
    RoomArray<double> shrunk;
    shrunk.setSize2D(n - 1, 3);
    // r advances only on kept rows, closing the hole in each column.
    for (std::int32_t c = 0; c < 3; ++c)
        for (std::int32_t r = 0, source = 0; source < n; ++source)
            if (source != index)
                shrunk(r++, c) = unitVectors(source, c);
    unitVectors.swap(shrunk);
}

void DirectionList::clear() noexcept
{
    azimuth.clear();
    elevation.clear();
    unitVectors.clear();
    symmetryKey.clear();
}

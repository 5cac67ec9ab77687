/*
 * Appends imaginary directions in a fixed sequence: the poles, the centres of four possible
 * quadrilaterals, then the ring below 45 degrees of elevation. Each step reads the list as the
 * previous one left it, so an added centre can occupy a later quadrilateral and counts as a ring
 * member when it lies low enough. A quadrilateral step looks up four corners, tests the area
 * between them for other directions and appends a centre if it finds none. Front and rear steps
 * differ in where the azimuth jumps by 360, which has to happen outside the quadrilateral.
 */
#include "reverb/model/DirectionAugmentation.h"

#include "reverb/model/RoomNumerics.h"
#include "reverb/model/SortingHelpers.h"
#include "reverb/model/VectorHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Poles and the ear-level ring, in degrees.
constexpr double highEnoughElevation = 75.0;
constexpr double ringElevationLimit = 45.0;
constexpr double widestRingGap = 160.0;
constexpr double largestRingStep = 120.0;

// Every insertion splits a gap above 160 into two smaller ones, so the ring
// closes in a few passes; the bound only guards against values no layout has.
constexpr int maxRingPasses = 64;

struct Region
{
    double azimuthLow, azimuthHigh, elevationLow, elevationHigh;
};

enum class Side
{
    front,
    rear
};

// The corners run round the quadrilateral in the sense quadIsEmpty expects: once shifted,
// clockwise with azimuth drawn to the right and elevation upwards. In the opposite sense the edge
// products are negative for a direction inside, and an occupied quadrilateral would pass as empty.
struct QuadStep
{
    Region corners[4];
    Side side;
};

// Lower corners end at elevation 20 and upper ones start at 21, so a direction at 20.5 fits
// neither.
constexpr QuadStep frontA { { { 23, 37, -9, 20 }, { -37, -23, -9, 20 }, { -37, -11, 21, 60 }, { 11, 37, 21, 60 } },
                            Side::front };
constexpr QuadStep frontB { { { 38, 52, -9, 20 }, { -52, -38, -9, 20 }, { -66, -38, 21, 60 }, { 38, 66, 21, 60 } },
                            Side::front };
constexpr QuadStep rearA { { { 101, 124, -45, 20 }, { 101, 124, 21, 60 }, { -124, -101, 21, 60 }, { -124, -101, -45, 20 } },
                           Side::rear };
constexpr QuadStep rearB { { { 125, 142, -45, 20 }, { 125, 157, 21, 60 }, { -157, -125, 21, 60 }, { -142, -125, -45, 20 } },
                           Side::rear };

// Maps to (-180, 180] with the jump at the back: 330 gives -30.
double frontShift(double a) noexcept
{
    return 180.0 - modulo(180.0 - a, 360.0);
}

// Maps to (-180, 180] with the back at 0 and the jump in front: 135 gives -45 and -135 gives 45.
double rearShift(double a) noexcept
{
    return 180.0 - modulo(360.0 - a, 360.0);
}

bool quadIsEmpty(const DirectionList& list, const QuadCorners& corners, double (*shift)(double) noexcept) noexcept
{
    for (std::int32_t p = 0; p < list.size(); ++p)
    {
        const double azP = shift(list.azimuth[p]);
        const double elP = list.elevation[p];
        double uAz[4], uEl[4];
        for (int k = 0; k < 4; ++k)
        {
            uAz[k] = shift(list.azimuth[corners.index[k]]) - azP;
            uEl[k] = list.elevation[corners.index[k]] - elP;
        }
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k)
        {
            const int next = (k + 1) % 4;
            // Cross product of two neighbouring corners as seen from direction p; inside the
            // quadrilateral it is positive for all four edges. A corner tested against its own
            // quadrilateral has a zero vector, yields 0 and so does not count as an occupant.
            inside = uEl[k] * uAz[next] - uAz[k] * uEl[next] > 0.0;
        }
        if (inside)
            return false;
    }
    return true;
}

void addQuadCentre(DirectionList& list, const QuadStep& step)
{
    QuadCorners corners {};
    bool found[4] = { false, false, false, false };
    for (int k = 0; k < 4; ++k)
    {
        const Region& r = step.corners[k];
        // The first match in list order becomes the corner; a later match in the same region still
        // takes part in the emptiness test.
        for (std::int32_t p = 0; p < list.size() && ! found[k]; ++p)
        {
            const double az = list.azimuth[p];
            const double el = list.elevation[p];
            if (az >= r.azimuthLow && az <= r.azimuthHigh && el >= r.elevationLow && el <= r.elevationHigh)
            {
                corners.index[k] = p;
                found[k] = true;
            }
        }
    }
    // A corner that was not found still has index 0, which would name an unrelated direction.
    if (! allFour(found))
        return;

    const bool empty = step.side == Side::front ? quadIsEmptyFront(list, corners) : quadIsEmptyRear(list, corners);
    if (! empty)
        return;

    double az = 0.0, el = 0.0;
    quadCentroid(list, corners, az, el);
    // The plain mean is wrong across the back: 135, 135, -135 and -135 average to 0, straight
    // ahead. Only the elevation from quadCentroid is kept here.
    if (step.side == Side::rear)
    {
        // The mean of the azimuths turned by 180, passed on unwrapped:
        // corners at +-135 give 180.
        double turned = 0.0;
        for (int k = 0; k < 4; ++k)
            turned += list.azimuth[corners.index[k]] + 180.0;
        az = turned * 0.25;
    }
    list.append(az, el);
}

void ringMask(const DirectionList& list, RoomArray<bool>& mask)
{
    setMaskSize(mask, list.size());
    for (std::int32_t p = 0; p < list.size(); ++p)
        mask[p] = std::fabs(list.elevation[p]) < ringElevationLimit;
}

void closeRing(DirectionList& list)
{
    RoomArray<bool> mask;
    ringMask(list, mask);
    const std::int32_t ringCount = static_cast<std::int32_t>(std::count(mask.begin(), mask.end(), true));

    if (ringCount == 0)
    {
        const double azimuths[3] = { 0.0, 120.0, 240.0 };
        list.appendHorizontal(azimuths, 3);
        return;
    }
    if (ringCount == 1)
    {
        const auto at = std::find(mask.begin(), mask.end(), true) - mask.begin();
        const double a = list.azimuth[static_cast<std::int32_t>(at)];
        list.appendHorizontalPair(a + 120.0, a + 240.0);
        return;
    }

    // Gaps are measured on a sorted snapshot and the inserts appended together afterwards. With
    // just -30 and 30 in the ring, the gap of 300 gets 30 + 120 = 150; the next pass finds 180
    // left and adds 150 + 90 = 240, stored as -120.
    for (int pass = 0; pass < maxRingPasses; ++pass)
    {
        ringMask(list, mask);
        std::vector<double> b;
        for (std::int32_t p = 0; p < list.size(); ++p)
            if (mask[p])
                b.push_back(list.azimuth[p]);
        sortAscending(b.data(), static_cast<std::int32_t>(b.size()));

        std::vector<double> inserts;
        const std::size_t m = b.size();
        for (std::size_t k = 0; k < m; ++k)
        {
            // The last direction is paired with the first one a full turn later.
            const double gap = k + 1 < m ? b[k + 1] - b[k] : b[0] + 360.0 - b[m - 1];
            if (gap > widestRingGap)
                inserts.push_back(b[k] + std::min(gap * 0.5, largestRingStep));
        }
        if (inserts.empty())
            return;
        list.appendHorizontal(inserts.data(), static_cast<std::int32_t>(inserts.size()));
    }
}
} // namespace

bool quadIsEmptyFront(const DirectionList& list, const QuadCorners& corners) noexcept
{
    return quadIsEmpty(list, corners, frontShift);
}

bool quadIsEmptyRear(const DirectionList& list, const QuadCorners& corners) noexcept
{
    return quadIsEmpty(list, corners, rearShift);
}

void quadCentroid(const DirectionList& list, const QuadCorners& corners, double& azimuth, double& elevation) noexcept
{
    double az = 0.0, el = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        az += list.azimuth[corners.index[k]];
        el += list.elevation[corners.index[k]];
    }
    azimuth = az * 0.25;
    elevation = el * 0.25;
}

bool allFour(const bool flags[4]) noexcept
{
    return flags[0] && flags[1] && flags[2] && flags[3];
}

void setMaskSize(RoomArray<bool>& mask, std::int32_t n)
{
    mask.setSizeRow(n);
}

void addFrontCentre(DirectionList& list)
{
    addQuadCentre(list, frontA);
}

void addRearCentre(DirectionList& list)
{
    addQuadCentre(list, rearB);
}

void augmentDirections(DirectionList& list)
{
    // An empty list has nothing near either pole.
    if (list.size() == 0 || maxIgnoringNaN(list.elevation) < highEnoughElevation)
        list.append(0.0, 90.0);
    // The list cannot be empty here, because an empty one has just received the top direction.
    if (minIgnoringNaN(list.elevation) > -highEnoughElevation)
        list.append(0.0, -90.0);

    // The narrow step precedes the wide one in front: a centre at (0, 22.5) from corners near +-30
    // lies inside a quadrilateral at +-45 with elevations 0 and 45, which then gets no second
    // centre.
    addFrontCentre(list);
    addQuadCentre(list, frontB);
    addQuadCentre(list, rearA);
    addRearCentre(list);

    closeRing(list);
}

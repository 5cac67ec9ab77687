/*
 * Gives each delay line a direction and a length in ms. buildLineDirections fetches the lattice
 * vectors, lets fillGrid lay out as many evenly spread angles, and pairs each vector with the
 * closest angle still free. It then hands out the lengths by how far the room extends along each
 * line's direction. Row l of the results belongs to lattice row l throughout; buildReflections
 * relies on this when it reads both by the same index.
 */
#include "reverb/model/RoomModel.h"

#include "reverb/model/DirectionHelpers.h"
#include "reverb/model/RoomGeometryCounts.h"
#include "reverb/model/RoomModePeriods.h"
#include "reverb/model/SortingHelpers.h"

#include <cmath>
#include <limits>

namespace
{
struct GridDirection
{
    double azimuth, elevation;
};

constexpr GridDirection cubeGridDirections[8] = {
    { -45, 35 }, { 45, 35 }, { -135, 35 }, { 135, 35 }, { -45, -35 }, { 45, -35 }, { -135, -35 }, { 135, -35 },
};

constexpr GridDirection eightPointGrid[8] = {
    { 0, 90 }, { 108, 11 }, { -108, 11 }, { 180, 11 }, { 0, -11 }, { 72, -11 }, { -72, -11 }, { 0, -90 },
};

// Three, five, five and three directions at elevations 53, 11, -11 and -53, the two middle rings
// turned by 36 degrees against each other. Row order matters, since the matching bias favours
// earlier rows.
constexpr GridDirection sixteenPointGrid[16] = {
    { 36, 53 },    { -36, 53 }, { 180, 53 }, { 180, 11 },  { 108, 11 },   { 36, 11 },   { -36, 11 },  { -108, 11 },
    { 144, -11 },  { 72, -11 }, { 0, -11 },  { -72, -11 }, { -144, -11 }, { 144, -53 }, { 0, -53 },   { -144, -53 },
};

// The poles sit slightly off the vertical axis (azimuth 10 and -10, bottom at
// -89) so that they keep a defined azimuth.
constexpr GridDirection thirtyTwoPointGrid[32] = {
    { 10, 90 },
    { 180, 53 },  { 108, 53 },  { 36, 53 },  { -36, 53 },  { -108, 53 },
    { 144, 27 },  { 72, 27 },   { 0, 27 },   { -72, 27 },  { -144, 27 },
    { 180, 11 },  { 108, 11 },  { 36, 11 },  { -36, 11 },  { -108, 11 },
    { 144, -11 }, { 72, -11 },  { 0, -11 },  { -72, -11 }, { -144, -11 },
    { 180, -27 }, { 108, -27 }, { 36, -27 }, { -36, -27 }, { -108, -27 },
    { 144, -53 }, { 72, -53 },  { 0, -53 },  { -72, -53 }, { -144, -53 },
    { -10, -89 },
};

constexpr double topPoleAzimuth = 10.0;
constexpr double bottomPoleAzimuth = -10.0;
constexpr double bottomPoleElevation = -89.0;

// Lower-numbered grid directions win between equally close candidates.
constexpr double matchingBiasSpan = 0.001;

// Writes columns 0 and 1 only; the third keeps the zero the caller filled in. Rows past the table
// start over, so row 40 of 64 repeats entry 8 of 32.
void fillTable(RoomArray<double>& G, const GridDirection* table, std::int32_t entries)
{
    for (std::int32_t r = 0; r < G.rows(); ++r)
    {
        G(r, 0) = table[r % entries].azimuth;
        G(r, 1) = table[r % entries].elevation;
    }
}

// Rows first .. first + count - 1 (those inside G) get the ring azimuths
// -180 + 360 k / count, plus offset, at one elevation.
void fillRing(RoomArray<double>& G, std::int32_t first, std::int32_t count, double offset, double elevation)
{
    // One point more than the ring needs: the last falls on 180, the same direction as -180, and
    // is left out. A count of 4 gives -180, -90, 0 and 90.
    RoomArray<double> azimuths;
    azimuthLinspace(double(count) + 1.0, azimuths);
    for (std::int32_t k = 0; k < count && first + k < G.rows(); ++k)
    {
        G(first + k, 0) = azimuths[k] + offset;
        G(first + k, 1) = elevation;
    }
}

// Row order is horizontal ring, upper ring, lower ring, top pole, bottom pole. For 16 lines,
// spatialGrid 0 gives 8 + 6 + 0 + 2 rows. With spatialGrid 1, t = 4.67 rounds down to 4, giving 6
// + 4 + 4 + 2. From 2 upwards both tilted rings stay empty.
void fillComputedGrid(RoomArray<double>& G, double lineCount, double spatialGrid)
{
    const std::int32_t n = G.rows();
    if (n == 0)
        return; // lineCount may be NaN here; nothing to place
    std::int32_t upper = 0;
    std::int32_t lower = 0;
    if (spatialGrid > -1.0 && spatialGrid < 1.0)
        upper = static_cast<std::int32_t>(roundHalfAway((lineCount - 2.0) * 0.5)) - 1;
    else if (spatialGrid >= 1.0 && spatialGrid < 2.0)
    {
        const double t = (lineCount - 2.0) / 3.0;
        upper = lower = static_cast<std::int32_t>(t == std::floor(t) ? t : std::ceil(t) - 1.0);
    }
    // Counts too small for both poles and the rings get no ring at all.
    if (upper < 0)
        upper = 0;
    if (lower < 0)
        lower = 0;
    std::int32_t horizontal = n - upper - lower - 2;
    if (horizontal < 0)
        horizontal = 0;

    fillRing(G, 0, horizontal, 0.0, 0.0);
    fillRing(G, horizontal, upper, 90.0, 45.0);
    fillRing(G, horizontal + upper, lower, 90.0, -45.0);
    // The poles are written last so that they replace any ring entry in the final two rows. A
    // single row gets the bottom pole only.
    if (n >= 2)
    {
        G(n - 2, 0) = topPoleAzimuth;
        G(n - 2, 1) = 90.0;
    }
    if (n >= 1)
    {
        G(n - 1, 0) = bottomPoleAzimuth;
        G(n - 1, 1) = bottomPoleElevation;
    }
}

// The tables apply only to these exact pairs; 16 lines with spatialGrid 1, for instance, get the
// computed rings.
void fillGrid(RoomArray<double>& G, double lineCount, double spatialGrid)
{
    if (spatialGrid == 1.0 && lineCount == 8.0)
        fillTable(G, cubeGridDirections, 8);
    else if (spatialGrid == 1.0 && lineCount == 32.0)
        fillTable(G, thirtyTwoPointGrid, 32);
    else if (spatialGrid == 2.0 && lineCount == 8.0)
        fillTable(G, eightPointGrid, 8);
    else if (spatialGrid == 2.0 && lineCount == 16.0)
        fillTable(G, sixteenPointGrid, 16);
    else if (spatialGrid == 2.0 && (lineCount == 32.0 || lineCount == 64.0))
        fillTable(G, thirtyTwoPointGrid, 32); // 64 lines use every direction twice
    else
        fillComputedGrid(G, lineCount, spatialGrid);
}

// NaN fails both comparisons and is returned unchanged.
double clampTo(double x, double low, double high) noexcept
{
    if (x < low)
        return low;
    if (x > high)
        return high;
    return x;
}
} // namespace

void RoomModel::buildLineDirections(RoomModelWorkspace& space, const double roomSize[3], double lineCount,
                                    double roomModes, double spatialGrid, DelayLineGeometry& geometry)
{
    RoomArray<double> P;
    latticeDirections(space, lineCount, spatialGrid, P);

    std::int32_t n = RoomGeometry::lineCountOf(lineCount);
    // The lattice may hold fewer vectors than lines requested; everything below is sized by the
    // smaller count.
    if (P.rows() < n)
        n = P.rows();

    RoomArray<double> G;
    G.setSize2D(n, 3);
    G.fill(0.0);
    fillGrid(G, lineCount, spatialGrid);

    // Match grid rows to lattice vectors greedily by distance of the unit vectors.
    RoomArray<double> V;
    lineUnitVectors(G, V);
    RoomArray<double> T;
    T.setSize2D(n, 3);
    for (std::int32_t l = 0; l < n; ++l)
    {
        // Lattice rows are never the zero vector, so the division is finite.
        const double inverseLength =
            1.0 / std::sqrt((P(l, 0) * P(l, 0) + P(l, 1) * P(l, 1)) + P(l, 2) * P(l, 2));
        for (int c = 0; c < 3; ++c)
            T(l, c) = P(l, c) * inverseLength;
    }
    // S sums over the whole grid and is about n. It adds the same amount to every distance, so
    // only the dot product and the bias decide which row wins.
    double S = 0.0;
    for (std::int32_t m = 0; m < n; ++m)
        S += (V(m, 0) * V(m, 0) + V(m, 1) * V(m, 1)) + V(m, 2) * V(m, 2);

    RoomArray<double> bias;
    bias.setSize1D(n);
    const double biasStep = n > 1 ? matchingBiasSpan / double(n - 1) : 0.0;
    for (std::int32_t m = 0; m < n; ++m)
        bias[m] = double(m) * biasStep;

    RoomArray<double> D;
    D.setSize2D(n, n);
    for (std::int32_t l = 0; l < n; ++l)
    {
        const double lengthSquared = (T(l, 0) * T(l, 0) + T(l, 1) * T(l, 1)) + T(l, 2) * T(l, 2);
        for (std::int32_t m = 0; m < n; ++m)
        {
            const double dot = (V(m, 1) * T(l, 1) + V(m, 0) * T(l, 0)) + V(m, 2) * T(l, 2);
            D(m, l) = (S + lengthSquared) - 2.0 * dot;
        }
    }
    offsetRows(D, bias, D);

    RoomArray<double> matched;
    matched.setSize2D(n, 3);
    for (std::int32_t l = 0; l < n; ++l)
    {
        // Column l of D holds line l's distances to all grid rows, and the returned index is
        // 1-based. Earlier lines, with the shorter lattice vectors, choose first.
        const std::int32_t m = minWithIndex(D.data() + std::int64_t(l) * n, n).index - 1;
        // Infinity in row m takes that grid direction away from all later lines.
        for (std::int32_t j = 0; j < n; ++j)
            D(m, j) = std::numeric_limits<double>::infinity();
        for (int c = 0; c < 3; ++c)
            matched(l, c) = G(m, c);
    }

    // Lengths: the room's mode periods, or a log spread around their geometric mean.
    RoomArray<double> Q;
    roomModePeriods(lineCount, roomSize, Q);
    if (roomModes == 0.0)
    {
        double product = 1.0;
        for (double period : Q)
            product *= period;
        const double geometricMean = Q.size() > 0 ? safePower(product, 1.0 / double(Q.size())) : 1.0;
        RoomArray<double> spread;
        octaveSpread(lineCount, spread);
        Q.setSize1D(spread.size());
        // A spread value of 0.5 yields the geometric mean itself: periods of 10 and 40 ms have the
        // mean 20, and (0.5 + 0.5) * 20 = 20.
        for (std::int32_t k = 0; k < spread.size(); ++k)
            Q[k] = (spread[k] + spread[k]) * geometricMean;
    }

    // The k-th length goes to the line that sees the k-th smallest room extent.
    RoomArray<double> U;
    lineUnitVectors(matched, U);
    RoomArray<double> extent;
    extent.setSize1D(n);
    for (std::int32_t i = 0; i < n; ++i)
    {
        const double x = U(i, 0) * roomSize[0];
        const double y = U(i, 1) * roomSize[1];
        const double z = U(i, 2) * roomSize[2];
        // In a 10 x 6 x 3 room a line along x gets 10 and a vertical one 3. The bias keeps lines
        // of equal extent in index order.
        extent[i] = std::sqrt((x * x + y * y) + z * z) + bias[i];
    }
    RoomArray<std::int32_t> order;
    sortWithIndex(extent, order);

    RoomArray<double>& delaysMs = geometry.fdnDelaysMs;
    delaysMs.setSize1D(n);
    // Lines for which Q has no entry keep 1 ms. Q is used in the order it arrives; nothing here
    // sorts it.
    delaysMs.fill(1.0);
    for (std::int32_t k = 0; k < n && k < Q.size(); ++k)
        delaysMs[order[k] - 1] = Q[k];
    for (double& delayMs : delaysMs)
    {
        // buildReflections divides by these lengths, so they must stay above zero.
        if (delayMs < 1.0)
            delayMs = 1.0;
        if (delayMs > 500.0)
            delayMs = 500.0;
    }

    RoomArray<double> azimuths;
    azimuths.setSize1D(n);
    // The added full turn keeps the sum positive before wrapping. A ring azimuth of 210 becomes
    // 750, wraps to 30 and ends as -150 once 180 is taken off below.
    for (std::int32_t i = 0; i < n; ++i)
        azimuths[i] = matched(i, 0) + 180.0 + 360.0;
    wrap360(azimuths, azimuths);

    RoomArray<double>& directions = geometry.lineDirections;
    directions.setSize2D(n, 3);
    for (std::int32_t i = 0; i < n; ++i)
    {
        directions(i, 0) = azimuths[i] - 180.0;
        directions(i, 1) = clampTo(matched(i, 1), -90.0, 90.0);
        directions(i, 2) = clampTo(matched(i, 2), 0.0, 180.0);
    }
}

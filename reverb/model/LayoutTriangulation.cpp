#include "reverb/model/LayoutTriangulation.h"

#include "reverb/model/DirectionAugmentation.h"
#include "reverb/model/DirectionFoldDown.h"
#include "reverb/model/DirectionList.h"
#include "reverb/model/RoomNumerics.h"
#include "reverb/model/SetKernels.h"
#include "reverb/model/SortingHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using Vec3 = std::array<double, 3>;

// Points closer than 0.01 on the unit sphere (0.57 degrees) count as one
// (squared distance). The test is against every later point, so a wider
// threshold chained through dense layouts: with 0.1, a ring of 63 speakers
// 5.7 degrees apart kept only its last one and the output fell silent. A ring
// of 256 (1.4 degrees apart) stays whole.
constexpr double duplicateDistanceSquared = 1.0e-4;
// Thresholds of the initial tetrahedron: apart, not collinear, not coplanar.
constexpr double seedThreshold = 0.01;
// A face counts as seen from a point slightly behind its plane too, so points
// on a common circle do not leave slivers.
constexpr double visibilityTolerance = -1e-8;
// Gains down to this still count as inside a triangle; every gain of the
// chosen triangle is lifted by it so none is exactly 0.
constexpr double gainTolerance = 1e-6;

Vec3 sub(const Vec3& a, const Vec3& b) noexcept
{
    return { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
}

Vec3 cross(const Vec3& a, const Vec3& b) noexcept
{
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

double dot(const Vec3& a, const Vec3& b) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double length(const Vec3& a) noexcept
{
    return std::sqrt(dot(a, a));
}

bool isFinite(const Vec3& a) noexcept
{
    return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

Vec3 unitOf(double azimuthDegrees, double elevationDegrees) noexcept
{
    const double a = azimuthDegrees * degreesToRadians;
    const double e = elevationDegrees * degreesToRadians;
    return { std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e) };
}

// 1, 2, ..., count: one centre per distinct edge.
void edgeCentres(std::int32_t count, RoomArray<double>& centres)
{
    centres.setSizeRow(count);
    for (std::int32_t k = 0; k < count; ++k)
        centres[k] = k + 1.0;
}

struct Face
{
    std::int32_t q[3]; // 0-based point indices
};

// Normal (p_q1 - p_q2) x (p_q1 - p_q3).
Vec3 faceNormal(const std::vector<Vec3>& p, std::int32_t q1, std::int32_t q2, std::int32_t q3) noexcept
{
    return cross(sub(p[static_cast<std::size_t>(q1)], p[static_cast<std::size_t>(q2)]),
                 sub(p[static_cast<std::size_t>(q1)], p[static_cast<std::size_t>(q3)]));
}

// First index from `from` (0-based) meeting the test, or -1.
template <typename Test>
std::int32_t firstFrom(std::int32_t from, std::int32_t count, Test test)
{
    for (std::int32_t k = from; k < count; ++k)
        if (test(k))
            return k;
    return -1;
}

// The convex hull of points on the unit sphere, grown point by point from a
// tetrahedron in the order of the placement keys. Empty when no tetrahedron
// can be found.
std::vector<Face> buildHull(const std::vector<Vec3>& p, const RoomArray<double>& keys)
{
    const auto count = static_cast<std::int32_t>(p.size());
    std::vector<Face> faces;
    if (count < 4)
        return faces;
    auto P = [&p](std::int32_t k) -> const Vec3& { return p[static_cast<std::size_t>(k)]; };

    const std::int32_t b = firstFrom(1, count, [&](std::int32_t k) { return length(sub(P(k), P(2))) >= seedThreshold; });
    if (b < 0)
        return faces;
    const Vec3 ab = sub(P(b), P(0));
    const std::int32_t c = firstFrom(2, count, [&](std::int32_t k) {
        return length(cross(ab, sub(P(k), P(0)))) >= seedThreshold;
    });
    if (c < 0)
        return faces;
    const Vec3 ac = sub(P(c), P(0));
    auto volume = [&](std::int32_t k) { return std::fabs(dot(cross(ab, ac), sub(P(k), P(0)))); };
    std::int32_t d = 3;
    if (! (volume(3) >= seedThreshold))
        d = firstFrom(4, count, [&](std::int32_t k) { return volume(k) >= seedThreshold; });
    if (d < 0)
        return faces;

    Vec3 mean { 0.0, 0.0, 0.0 };
    for (std::int32_t k : { std::int32_t(0), b, c, d })
        for (int i = 0; i < 3; ++i)
            mean[static_cast<std::size_t>(i)] += P(k)[static_cast<std::size_t>(i)] / 4.0;
    const Face seed[4] = { { { 0, b, c } }, { { 0, b, d } }, { { 0, c, d } }, { { b, c, d } } };
    for (Face f : seed)
    {
        const Vec3 n = faceNormal(p, f.q[0], f.q[1], f.q[2]);
        if (dot(sub(mean, P(f.q[0])), n) > 0.0)
            f = { { f.q[2], f.q[1], f.q[0] } };
        faces.push_back(f);
    }

    RoomArray<double> sortedKeys = keys;
    RoomArray<std::int32_t> order;
    sortWithIndex(sortedKeys, order);

    std::vector<char> isVertex(static_cast<std::size_t>(count));
    std::vector<Face> kept;
    RoomArray<double> edges, distinctEdges, firstIndex, groupIndex, centres, counts;
    for (std::int32_t position = 0; position < count; ++position)
    {
        const std::int32_t k = order[position] - 1;

        std::fill(isVertex.begin(), isVertex.end(), 0);
        for (const Face& f : faces)
            for (std::int32_t q : f.q)
                isVertex[static_cast<std::size_t>(q)] = 1;
        if (isVertex[static_cast<std::size_t>(k)])
            continue;

        Vec3 m { 0.0, 0.0, 0.0 };
        double vertices = 0.0;
        for (std::int32_t q = 0; q < count; ++q)
            if (isVertex[static_cast<std::size_t>(q)])
            {
                for (int i = 0; i < 3; ++i)
                    m[static_cast<std::size_t>(i)] += P(q)[static_cast<std::size_t>(i)];
                vertices += 1.0;
            }
        for (double& v : m)
            v /= vertices;

        kept.clear();
        std::vector<Face> visible;
        for (const Face& f : faces)
        {
            const Vec3 n = faceNormal(p, f.q[0], f.q[1], f.q[2]);
            if (dot(sub(P(k), P(f.q[0])), n) / length(n) >= visibilityTolerance)
                visible.push_back(f);
            else
                kept.push_back(f);
        }

        // Edges of the visible faces, (q1, q2) of all first, then (q2, q3),
        // then (q3, q1); the horizon is the edges seen exactly once.
        const auto visibleCount = static_cast<std::int32_t>(visible.size());
        edges.setSize2D(3 * visibleCount, 2);
        for (int side = 0; side < 3; ++side)
            for (std::int32_t v = 0; v < visibleCount; ++v)
            {
                const std::int32_t from = visible[static_cast<std::size_t>(v)].q[side];
                const std::int32_t to = visible[static_cast<std::size_t>(v)].q[(side + 1) % 3];
                const std::int32_t row = side * visibleCount + v;
                edges(row, 0) = std::min(from, to) + 1.0;
                edges(row, 1) = std::max(from, to) + 1.0;
            }
        uniqueRows2(edges, distinctEdges, firstIndex, groupIndex);
        edgeCentres(distinctEdges.rows(), centres);
        countAtCentres(groupIndex, centres, counts);

        for (std::int32_t e = 0; e < distinctEdges.rows(); ++e)
        {
            if (counts[e] != 1.0)
                continue;
            const auto a = static_cast<std::int32_t>(distinctEdges(e, 0)) - 1;
            const auto bb = static_cast<std::int32_t>(distinctEdges(e, 1)) - 1;
            Face f { { a, bb, k } };
            const Vec3 n = faceNormal(p, a, bb, k);
            if (dot(sub(m, P(a)), n) / length(n) > 0.0)
                f = { { k, bb, a } };
            kept.push_back(f);
        }
        faces.swap(kept);
    }
    return faces;
}
} // namespace

void makePanningLayout(const double* azimuths, const double* elevations, std::int32_t count, PanningLayout& layout)
{
    count = count < 0 ? 0 : count;
    layout.azimuths.setSize1D(count);
    layout.elevations.setSize1D(count);
    layout.unitVectors.setSize2D(count, 3);
    layout.placementKeys.setSize1D(count);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const double az = azimuths[k];
        const double el = elevations[k];
        layout.azimuths[k] = modulo(az + 540.0, 360.0) - 180.0;
        layout.elevations[k] = el > 90.0 ? 90.0 : (el < -90.0 ? -90.0 : el);
        const Vec3 u = unitOf(az, el);
        for (std::int32_t c = 0; c < 3; ++c)
            layout.unitVectors(k, c) = u[static_cast<std::size_t>(c)];
        layout.placementKeys[k] = directionSymmetryKey(az, el);
    }
}

void triangulateLayout(PanningLayout& layout, RoomArray<double>& triangles, RoomArray<double>& spread,
                       RoomArray<Matrix3x3>& inverseBases)
{
    const std::int32_t given = layout.azimuths.size();
    const bool hasUnitRows = layout.unitVectors.cols() == 3 && layout.unitVectors.rows() == given;

    // 1-2. Of a group of coincident points only the last survives. A point
    // without a finite direction cannot be panned to and is dropped too.
    std::vector<Vec3> probe(static_cast<std::size_t>(given));
    std::vector<char> usable(static_cast<std::size_t>(given));
    for (std::int32_t i = 0; i < given; ++i)
    {
        probe[static_cast<std::size_t>(i)] = unitOf(layout.azimuths[i], layout.elevations[i]);
        bool finiteRow = hasUnitRows;
        for (std::int32_t c = 0; c < 3 && finiteRow; ++c)
            finiteRow = std::isfinite(layout.unitVectors(i, c));
        usable[static_cast<std::size_t>(i)] = isFinite(probe[static_cast<std::size_t>(i)]) && finiteRow;
    }
    std::vector<std::int32_t> keptFrom;
    for (std::int32_t i = 0; i < given; ++i)
    {
        if (! usable[static_cast<std::size_t>(i)])
            continue;
        bool keep = true;
        for (std::int32_t j = i + 1; j < given && keep; ++j)
        {
            if (! usable[static_cast<std::size_t>(j)])
                continue;
            const Vec3 d = sub(probe[static_cast<std::size_t>(i)], probe[static_cast<std::size_t>(j)]);
            keep = dot(d, d) > duplicateDistanceSquared;
        }
        if (keep)
            keptFrom.push_back(i);
    }
    const auto realCount = static_cast<std::int32_t>(keptFrom.size());

    // 3-4. The kept points as given, then the imaginary helpers.
    DirectionList list;
    for (std::int32_t i : keptFrom)
    {
        const double unit[3] = { layout.unitVectors(i, 0), layout.unitVectors(i, 1), layout.unitVectors(i, 2) };
        list.appendStored(layout.azimuths[i], layout.elevations[i], unit, layout.placementKeys[i]);
    }
    augmentDirections(list);

    // 5-7. The hull.
    std::vector<Vec3> points(static_cast<std::size_t>(list.size()));
    for (std::int32_t k = 0; k < list.size(); ++k)
        points[static_cast<std::size_t>(k)] = { list.unitVectors(k, 0), list.unitVectors(k, 1), list.unitVectors(k, 2) };
    const std::vector<Face> faces = buildHull(points, list.symmetryKey);

    triangles.setSize2D(static_cast<std::int32_t>(faces.size()), 3);
    for (std::int32_t t = 0; t < triangles.rows(); ++t)
        for (std::int32_t c = 0; c < 3; ++c)
            triangles(t, c) = faces[static_cast<std::size_t>(t)].q[c] + 1.0;

    // 8. Fold the imaginary points back; unused ones leave the list here, so
    // the layout, the spread and the bases all use the reduced list.
    RoomArray<double> fold;
    if (list.size() > realCount)
        foldImaginaryDirections(list, triangles, realCount, fold);
    else
        identityMatrix(realCount, fold);
    const std::int32_t hullPoints = list.size();

    // A column of zero norm (an imaginary point given no weight) stays zero
    // instead of turning into NaN.
    spread.setSize2D(given, hullPoints);
    spread.fill(0.0);
    for (std::int32_t q = 0; q < hullPoints; ++q)
    {
        const double norm = vectorNorm(realCount, fold.data() + static_cast<std::ptrdiff_t>(q) * realCount);
        const double scale = norm > 0.0 && std::isfinite(norm) ? 1.0 / norm : 0.0;
        for (std::int32_t r = 0; r < realCount; ++r)
            spread(keptFrom[static_cast<std::size_t>(r)], q) = fold(r, q) * scale;
    }

    layout.azimuths = list.azimuth;
    layout.azimuths.setSize1D(hullPoints);
    layout.elevations = list.elevation;
    layout.elevations.setSize1D(hullPoints);
    layout.unitVectors = list.unitVectors;
    layout.placementKeys = list.symmetryKey;
    layout.placementKeys.setSize1D(hullPoints);

    // 9. Inverse bases from the stored angles.
    const std::int32_t t = triangles.rows();
    inverseBases.setSize1D(t);
    for (std::int32_t i = 0; i < t; ++i)
    {
        Matrix3x3 basis {};
        for (std::int32_t c = 0; c < 3; ++c)
        {
            const auto q = static_cast<std::int32_t>(triangles(i, c)) - 1;
            const Vec3 u = unitOf(layout.azimuths[q], layout.elevations[q]);
            for (std::int32_t r = 0; r < 3; ++r)
                basis.values[r + 3 * c] = u[static_cast<std::size_t>(r)];
        }
        inverseBases[i] = invert3x3(basis);
    }
}

std::int32_t findPanningTriangle(const double u[3], const RoomArray<double>& triangles,
                                 const RoomArray<Matrix3x3>& inverseBases, double gains[3]) noexcept
{
    const std::int32_t t = std::min(triangles.cols() == 3 ? triangles.rows() : 0, inverseBases.size());
    auto gain = [u](const double* m, int r) { return m[r] * u[0] + m[r + 3] * u[1] + m[r + 6] * u[2]; };

    // Most triangles fail on their first or second gain, so each is rejected
    // as soon as one gain falls outside.
    for (std::int32_t i = 0; i < t; ++i)
    {
        const double* m = inverseBases[i].values;
        const double g0 = gain(m, 0);
        if (! (g0 >= -gainTolerance))
            continue;
        const double g1 = gain(m, 1);
        if (! (g1 >= -gainTolerance))
            continue;
        const double g2 = gain(m, 2);
        if (! (g2 >= -gainTolerance))
            continue;
        gains[0] = g0;
        gains[1] = g1;
        gains[2] = g2;
        return i;
    }

    // Only reached at numerical extremes: the triangle the direction is least
    // outside of. NaN gains (a NaN direction) choose none.
    std::int32_t best = -1;
    double bestSmallest = 0.0;
    for (std::int32_t i = 0; i < t; ++i)
    {
        const double* m = inverseBases[i].values;
        const double g[3] = { gain(m, 0), gain(m, 1), gain(m, 2) };
        const double smallest = std::min(g[0], std::min(g[1], g[2]));
        if (std::isfinite(smallest) && std::isfinite(g[0] + g[1] + g[2]) && (best < 0 || smallest > bestSmallest))
        {
            best = i;
            bestSmallest = smallest;
            gains[0] = g[0];
            gains[1] = g[1];
            gains[2] = g[2];
        }
    }
    if (best < 0)
        gains[0] = gains[1] = gains[2] = 0.0;
    return best;
}

void panningGains(double azimuth, double elevation, const RoomArray<double>& triangles,
                  const RoomArray<double>& spread, const RoomArray<Matrix3x3>& inverseBases, RoomArray<double>& gains)
{
    const std::int32_t hullPoints = spread.cols();
    gains.setSizeRow(hullPoints);
    gains.fill(0.0);

    const Vec3 u = unitOf(azimuth, elevation);
    double g[3];
    const std::int32_t chosen = findPanningTriangle(u.data(), triangles, inverseBases, g);
    if (chosen < 0)
        return;
    for (double& v : g)
        v += gainTolerance;
    const double norm = norm3(g);
    if (! (norm > 0.0) || ! std::isfinite(norm))
        return;
    for (std::int32_t c = 0; c < 3; ++c)
    {
        const auto q = static_cast<std::int32_t>(triangles(chosen, c)) - 1;
        if (q >= 0 && q < hullPoints)
            gains[q] = g[c] / norm;
    }
}

/*
 * Turns source directions and spreads into a matrix of speaker gains, one row per source and one
 * column per speaker. For a source, sourceGains sums hull-point gains over a cloud of directions,
 * spreadOntoSpeakers maps them to speakers through the spread matrix, and the row is then
 * normalised with exponent p. buildSourcePanning does this afresh in the workspace's scratch
 * region, while cachedSourcePanning keeps rows in the persistent state and pans again only where
 * inputs changed. The cache notices new triangles, spread or inverse bases only through
 * speakerLayoutVersion, so these must come from the latest updateSpeakerPanning call on the same
 * workspace.
 */
#include "reverb/model/RoomModel.h"

#include "reverb/model/SourcePanning.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this spread (degrees) a source is a point.
constexpr double pointSpread = 0.001;

struct Vec3
{
    double x, y, z;
};

Vec3 operator*(double s, const Vec3& v) noexcept
{
    return { s * v.x, s * v.y, s * v.z };
}

Vec3 operator+(const Vec3& a, const Vec3& b) noexcept
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}

// Azimuth 0 at elevation 0 is the x axis, azimuth 90 the y axis, and elevation 90 the z axis.
Vec3 unitOf(double azimuthDegrees, double elevationDegrees) noexcept
{
    const double a = azimuthDegrees * degreesToRadians;
    const double e = elevationDegrees * degreesToRadians;
    return { std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e) };
}

void addInto(RoomArray<double>& sum, const RoomArray<double>& gains) noexcept
{
    for (std::int32_t q = 0; q < sum.size() && q < gains.size(); ++q)
        sum[q] += gains[q];
}

void scaleToUnitPNorm(RoomArray<double>& w, double p) noexcept
{
    // A zero, infinite or NaN norm leaves w as it was, so all-zero gains stay zero instead of
    // becoming 0 / 0.
    const double norm = vectorPNorm(w, p);
    if (norm > 0.0 && std::isfinite(norm))
        for (double& g : w)
            g /= norm;
}

// The hull-point gains of one source: its direction and, with a spread, a
// cloud of eighteen more around it whose outer ring lies at the spread's
// angle; beyond 90 degrees the gains blend towards an even distribution.
void sourceGains(double a, double e, double s, const RoomArray<double>& triangles, const RoomArray<double>& spread,
                 const RoomArray<Matrix3x3>& inverseBases, double p, RoomArray<double>& w, RoomArray<double>& one)
{
    // w starts with the gains of the centre direction; the cloud below is added on top with equal
    // weight per point.
    panDirection(a, e, triangles, spread, inverseBases, p, w);

    // A NaN spread fails this test and the later one for wide spreads, so it pans as a point.
    if (s > pointSpread)
    {
        const Vec3 u = unitOf(a, e);
        // Stepping up from at or below the horizon and down from above it keeps the elevation of v
        // within -90 to 90 (30 gives -60), and v is perpendicular to u either way. n is their
        // cross product, so the three form an orthogonal frame around the source.
        const Vec3 v = unitOf(a, e <= 0.0 ? e + 90.0 : e - 90.0);
        const Vec3 n { v.y * u.z - v.z * u.y, v.z * u.x - v.x * u.z, v.x * u.y - v.y * u.x };
        const Vec3 minusN = -1.0 * n;

        Vec3 points[18] = { n, 0.75 * n + 0.25 * u, 0.375 * n + 0.625 * u,
                            minusN, 0.25 * u + -0.75 * n, 0.625 * u + -0.375 * n };
        const Vec3 third = (1.0 / 3.0) * u;
        const Vec3 corners[4] = { 0.5 * n + 0.866 * v + third, -0.5 * n + 0.866 * v + third,
                                  -0.5 * n + -0.866 * v + third, 0.5 * n + -0.866 * v + third };
        for (int c = 0; c < 4; ++c)
        {
            // Slots 0 to 5 are taken, so corner c fills three from 6 + 3c (corner 1 gets 9, 10 and
            // 11): the corner itself, then points halfway and three quarters of the way to u.
            points[6 + 3 * c] = corners[c];
            points[7 + 3 * c] = 0.5 * corners[c] + 0.5 * u;
            points[8 + 3 * c] = 0.25 * corners[c] + 0.75 * u;
        }

        // h moves the cloud along u, so that n ends up at the angle atan(1 / h) = s from the
        // source; 45 degrees gives h = 1. Past 90 degrees the tangent is negative and would push
        // the cloud behind the source, so h stays 0 and the blend further down does the rest of
        // the widening.
        const double h = s > 90.0 ? 0.0 : 1.0 / std::tan(s * degreesToRadians);
        for (const Vec3& point : points)
        {
            // q is not of unit length, which does no harm: both angles depend only on ratios of
            // its components.
            const Vec3 q = point + h * u;
            panDirection(safeAtan2(q.y, q.x) / degreesToRadians,
                         safeAtan2(q.z, safeHypot(q.x, q.y)) / degreesToRadians, triangles, spread, inverseBases,
                         p, one);
            addInto(w, one);
        }
    }
    scaleToUnitPNorm(w, p);

    const double wide = std::min(s, 180.0);
    if (wide > 90.0 && w.size() > 0)
    {
        // f rises from 0 at 90 degrees to 1 at 180, so 135 gives 0.5. Equal gains of size^(-1/p)
        // have a p-norm of 1, and even is f times that: with 4 hull points, p = 2 and f = 1 it is
        // 0.5.
        const double f = (wide - 90.0) / 90.0;
        const double even = f / safePower(static_cast<double>(w.size()), 1.0 / p);
        for (double& g : w)
            g = (1.0 - f) * g + even;
        // A mix of two unit-norm vectors does not in general have unit norm itself.
        scaleToUnitPNorm(w, p);
    }
}
// Sources with a direction, no more than the scratch region holds rows of
// this many speakers (256 x 256 fits exactly).
std::int32_t sourcePanningRowCount(const RoomArray<double>& sourceDirections, std::int32_t speakers) noexcept
{
    std::int32_t sources = sourceDirections.cols() >= 2 ? sourceDirections.rows() : 0;
    // Sources past the cap are dropped from the end of the list. With no speakers there is nothing
    // to cap and the division must not run.
    if (speakers > 0)
        sources = std::min(sources, RoomModelWorkspace::scratchSize / speakers);
    return sources;
}

void rotatedDirections(const RoomArray<double>& sourceDirections, std::int32_t sources,
                       const double listenerOrientation[3], RoomArray<double>& azimuths,
                       RoomArray<double>& elevations)
{
    // The rotation works on copies, because cachedSourcePanning still needs the unrotated
    // directions for its keys.
    azimuths.setSize1D(sources);
    elevations.setSize1D(sources);
    for (std::int32_t i = 0; i < sources; ++i)
    {
        azimuths[i] = sourceDirections(i, 0);
        elevations[i] = sourceDirections(i, 1);
    }
    rotateDirections(azimuths, elevations, listenerOrientation[0], listenerOrientation[1], listenerOrientation[2]);
}

// One source's speaker gains S w, into row[m * stride]. A source reaches a
// few hull points only, and neither factor holds NaN, so the zero gains are
// skipped.
void spreadOntoSpeakers(const RoomArray<double>& w, const RoomArray<double>& spread, double* row,
                        std::ptrdiff_t stride) noexcept
{
    // Gains are added to what the row already holds, so the caller must zero it first.
    const std::int32_t speakers = spread.rows();
    const std::int32_t hullPoints = std::min(spread.cols(), w.size());
    for (std::int32_t q = 0; q < hullPoints; ++q)
    {
        const double b = w[q];
        if (b == 0.0)
            continue;
        const double* column = spread.data() + static_cast<std::ptrdiff_t>(q) * speakers;
        for (std::int32_t m = 0; m < speakers; ++m)
            row[m * stride] += column[m] * b;
    }
}
} // namespace

RoomModel::MatrixCounts RoomModel::buildSourcePanning(const double listenerOrientation[3],
                                                      const RoomArray<double>& sourceDirections,
                                                      const RoomArray<double>& effectiveSpreads,
                                                      const RoomArray<double>& triangles,
                                                      const RoomArray<double>& spread,
                                                      const RoomArray<Matrix3x3>& inverseBases, double p,
                                                      RoomModelWorkspace& workspace)
{
    const std::int32_t speakers = spread.rows();
    const std::int32_t sources = sourcePanningRowCount(sourceDirections, speakers);

    RoomArray<double> azimuths, elevations;
    rotatedDirections(sourceDirections, sources, listenerOrientation, azimuths, elevations);

    // X is stored by column: the gain of source i at speaker m is X[i + m * sources], so with 3
    // sources, source 1 and speaker 2 meet at X[7]. The result stays in the scratch region and
    // must be read before anything else writes there.
    double* X = workspace.scratch;
    std::fill(X, X + static_cast<std::ptrdiff_t>(sources) * speakers, 0.0);
    RoomArray<double> w, one;
    for (std::int32_t i = 0; i < sources; ++i)
    {
        // A source without an entry in effectiveSpreads is a point.
        const double s = i < effectiveSpreads.size() ? effectiveSpreads[i] : 0.0;
        sourceGains(azimuths[i], elevations[i], s, triangles, spread, inverseBases, p, w, one);
        spreadOntoSpeakers(w, spread, X + i, sources);
    }
    normaliseRowsPNorm(X, sources, speakers, p);
    return { sources, speakers };
}

void RoomModel::cachedSourcePanning(RoomModelWorkspace& workspace, const double listenerOrientation[3],
                                    const RoomArray<double>& sourceDirections,
                                    const RoomArray<double>& effectiveSpreads, const RoomArray<double>& triangles,
                                    const RoomArray<double>& spread, const RoomArray<Matrix3x3>& inverseBases,
                                    double p, RoomArray<double>& result)
{
    RoomModelPersistentState& state = *workspace.persistentState;
    const std::int32_t speakers = spread.rows();
    // The cap applies here too, although the scratch region is not used, so both functions return
    // the same rows.
    const std::int32_t sources = sourcePanningRowCount(sourceDirections, speakers);

    // Exact comparisons: a NaN never matches, so it always pans again.
    const double context[4] = { listenerOrientation[0], listenerOrientation[1], listenerOrientation[2], p };
    bool allValid = state.sourcePanningValid && state.sourcePanningLayoutVersion == state.speakerLayoutVersion
                    && state.sourcePanningRows.rows() == sources && state.sourcePanningRows.cols() == speakers;
    for (int k = 0; k < 4 && allValid; ++k)
        allValid = state.sourcePanningContext[k] == context[k];
    if (! allValid)
    {
        // allValid stays false for the whole loop below, so each row is panned and given its key
        // again, and nothing left in the resized arrays is read.
        state.sourcePanningKeys.setSize2D(sources, 3);
        state.sourcePanningRows.setSize2D(sources, speakers);
        std::copy(context, context + 4, state.sourcePanningContext);
        state.sourcePanningLayoutVersion = state.speakerLayoutVersion;
    }

    RoomArray<double> azimuths, elevations;
    rotatedDirections(sourceDirections, sources, listenerOrientation, azimuths, elevations);

    RoomArray<double> w, one, row;
    row.setSize2D(1, speakers);
    for (std::int32_t i = 0; i < sources; ++i)
    {
        // The key holds the unrotated direction. Orientation and p are part of the context
        // instead, so a change in either renews all rows at once, while a moved source renews only
        // its own.
        const double key[3] = { sourceDirections(i, 0), sourceDirections(i, 1),
                                i < effectiveSpreads.size() ? effectiveSpreads[i] : 0.0 };
        if (allValid && state.sourcePanningKeys(i, 0) == key[0] && state.sourcePanningKeys(i, 1) == key[1]
            && state.sourcePanningKeys(i, 2) == key[2])
            continue;
        sourceGains(azimuths[i], elevations[i], key[2], triangles, spread, inverseBases, p, w, one);
        row.fill(0.0);
        spreadOntoSpeakers(w, spread, row.data(), 1);
        normaliseRowsPNorm(row.data(), 1, speakers, p);
        for (std::int32_t m = 0; m < speakers; ++m)
            state.sourcePanningRows(i, m) = row[m];
        for (int k = 0; k < 3; ++k)
            state.sourcePanningKeys(i, k) = key[k];
    }
    state.sourcePanningValid = true;
    result = state.sourcePanningRows;
}

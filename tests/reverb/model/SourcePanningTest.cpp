/*
 * Checks the panning gains from the p-norm and the rotation of directions up to whole gain
 * matrices. The matrix tests triangulate a speaker layout, pass its triangles, spread matrix and
 * inverses to buildSourcePanning, and read the gains back through a small result struct. They then
 * test properties rather than stored gains: unit p-norm, even spreading, growing reach, turning
 * with the listener, and silence for a source that cannot be placed.
 */
#include "GeometryWorkspace.h"
#include "PanningLayouts.h"
#include "TestArrays.h"

#include "reverb/model/SourcePanning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

struct PanningResult
{
    std::int32_t sources, speakers;
    std::vector<double> X; // sources x speakers, column by column
    // Column-major lookup, zero-based: with 4 sources, source 1 on speaker 2 is element 1 + 2 * 4
    // = 9.
    double at(std::int32_t i, std::int32_t m) const { return X[static_cast<std::size_t>(i + m * sources)]; }
};

PanningResult pan(const Triangulation& t, std::vector<double> directions, std::vector<double> spreads, double p,
                  const double orientation[3])
{
    auto space = makeGeometryWorkspace();
    // The number of sources comes from spreads, so directions must hold twice as many values: all
    // azimuths first, then all elevations.
    const auto n = static_cast<std::int32_t>(spreads.size());
    const RoomArray<double> dirs = makeMatrix(n, 2, directions);
    const RoomArray<double> s = makeVector(spreads);
    const RoomModel::MatrixCounts counts
        = RoomModel::buildSourcePanning(orientation, dirs, s, t.triangles, t.spread, t.inverses, p, *space);
    // The gains are left in the workspace's scratch memory, which is freed when this function
    // returns, so they are copied out here.
    return { counts.rows, counts.cols,
             std::vector<double>(space->scratch, space->scratch + counts.rows * counts.cols) };
}

const double still[3] = { 0, 0, 0 };
} // namespace

TEST(SourcePanning, VectorPNormFollowsItsExponent)
{
    struct Case
    {
        std::vector<double> x;
        double p, expected;
    };
    // For p = 3 the sum is 27 + 64 = 91. Infinite exponents pick the largest or smallest
    // magnitude, and an empty vector has norm 0. The 1e300 case needs scaling, as 1e300^1.5 is
    // beyond the range of double.
    const std::vector<Case> cases = { { { 3, 4 }, 2, 5 },      { { 3, 4 }, 1, 7 },
                                      { { 3, -4 }, inf, 4 },   { { -3, 4 }, -inf, 3 },
                                      { { 3, 4 }, 3, std::cbrt(91.0) }, { {}, 2, 0 },
                                      { { 3, notANumber }, 3, notANumber },  { { 3, 4 }, notANumber, notANumber },
                                      { { 1e300, 1e300 }, 1.5, 1e300 * std::pow(2.0, 1.0 / 1.5) },
                                      { { 1, inf }, 3, inf } };
    for (const Case& c : cases)
    {
        const double v = vectorPNorm(c.x.data(), static_cast<std::int32_t>(c.x.size()), c.p);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(v)) << c.p;
        else if (std::isinf(c.expected))
            EXPECT_EQ(v, c.expected) << c.p;
        else
            EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-14) << c.p;
    }
}

TEST(SourcePanning, RotateDirectionsTurnsIntoTheListenersFrame)
{
    struct Case
    {
        double yaw, pitch, roll, az, el, expectedAz, expectedEl;
    };
    // Yaw adds to the azimuth, a pitch of 90 sends a source in front to straight below, and a roll
    // of 90 does the same to one at azimuth 90.
    const std::vector<Case> cases = { { 90, 0, 0, 0, 0, 90, 0 },  { 0, 90, 0, 0, 0, 0, -90 },
                                      { 0, 0, 90, 90, 0, 0, -90 }, { -90, 0, 0, 90, 0, 0, 0 },
                                      { 0, 0, 0, 30, 20, 30, 20 } };
    for (const Case& c : cases)
    {
        RoomArray<double> az = makeVector({ c.az }), el = makeVector({ c.el });
        rotateDirections(az, el, c.yaw, c.pitch, c.roll);
        EXPECT_NEAR(el[0], c.expectedEl, 1e-9) << c.yaw << " " << c.pitch << " " << c.roll;
        // Straight up or down, each azimuth names the same direction, so it is compared only away
        // from the poles.
        if (std::fabs(c.expectedEl) < 89.0)
        {
            EXPECT_NEAR(az[0], c.expectedAz, 1e-9) << c.yaw << " " << c.pitch << " " << c.roll;
        }
    }
}

TEST(SourcePanning, PointSourcesHaveUnitPNormAndWideOnesSpreadEvenly)
{
    const Triangulation t22 = triangulate(initialLayout22());
    // The spectral grid needs no helper points, so the hull points are the speakers.
    const Triangulation grid
        = triangulate({ "grid", { 0, -180, 60, -60, 120, -120, 0, 0 }, { 0, 0, 0, 0, 0, 0, 90, -90 } });
    ASSERT_EQ(grid.spread.cols(), 8);

    for (double p : { 1.0, 1.5, 2.0 })
    {
        SCOPED_TRACE(p);
        // Four azimuths, then four elevations. The last source has a tiny but non-zero spread and
        // must come out normalised like the true points.
        const PanningResult point
            = pan(t22, { 0, 70, -150, 10, 0, 20, -60, 80 }, { 0, 0, 0, 0.001 }, p, still);
        ASSERT_EQ(point.sources, 4);
        ASSERT_EQ(point.speakers, 22);
        for (std::int32_t i = 0; i < point.sources; ++i)
        {
            double sum = 0.0;
            for (std::int32_t m = 0; m < point.speakers; ++m)
            {
                EXPECT_GE(point.at(i, m), 0.0);
                sum += std::pow(point.at(i, m), p);
            }
            // The sum of p-th powers is 1 exactly when the p-norm is 1, so no root is needed.
            EXPECT_NEAR(sum, 1.0, 1e-12) << "source " << i;
        }

        // Spread 180 covers the whole sphere, so all eight speakers get the same gain g with 8 *
        // g^p = 1: 0.125 for p = 1 and about 0.354 for p = 2, whatever the direction.
        const PanningResult wide = pan(grid, { 30, 0, 10, 20 }, { 180, 180 }, p, still);
        for (std::int32_t i = 0; i < 2; ++i)
            for (std::int32_t m = 0; m < 8; ++m)
                EXPECT_NEAR(wide.at(i, m), 1.0 / std::pow(8.0, 1.0 / p), 1e-12);
    }
}

TEST(SourcePanning, SpreadWidensAndYawTurnsTheSource)
{
    const Triangulation t = triangulate(initialLayout22());

    // Spread 30 reaches more speakers than a point, spread 90 more again.
    const PanningResult r = pan(t, { 0, 0, 0, 0, 0, 0 }, { 0, 30, 90 }, 2.0, still);
    int reached[3] = { 0, 0, 0 };
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t m = 0; m < r.speakers; ++m)
            reached[i] += r.at(i, m) > 1e-3;
    // A point source is carried by the corners of one triangle, hence three speakers at most.
    EXPECT_LE(reached[0], 3);
    EXPECT_GT(reached[1], reached[0]);
    EXPECT_GT(reached[2], reached[1]);
    EXPECT_GT(r.at(1, 0), r.at(1, 6)); // still centred on the front speaker

    // Listener yaw 90: a source straight ahead lands on the speaker at azimuth 90 (speaker 7).
    const double turned[3] = { 90, 0, 0 };
    const PanningResult y = pan(t, { 0, 0 }, { 0 }, 2.0, turned);
    EXPECT_GT(y.at(0, 6), 1.0 - 1e-9);
}

TEST(SourcePanning, ASourceNoSpeakerCanReproduceStaysSilent)
{
    const Triangulation t = triangulate(initialLayout22());
    // Source 0 has a NaN azimuth, source 1 sits straight ahead. The bad one must give zeros, not
    // NaN, and leave its neighbour's gains untouched.
    const PanningResult r = pan(t, { notANumber, 0, 0, 0 }, { 0, 0 }, 2.0, still);
    for (std::int32_t m = 0; m < r.speakers; ++m)
    {
        EXPECT_EQ(r.at(0, m), 0.0);
        EXPECT_TRUE(std::isfinite(r.at(1, m)));
    }
    EXPECT_GT(r.at(1, 0), 0.999);
}

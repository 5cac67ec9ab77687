/*
 * Checks the path from a speaker list to panning gains: triangulate() yields hull points,
 * triangles, inverses and a spread matrix, and panningGains() turns a direction into one gain per
 * hull point. The spread matrix has a row per speaker given and a column per hull point, so it
 * links gains on helper points back to real speakers. Hull gains are therefore indexed differently
 * from the per-speaker results of speakerGains(). The last test runs the same data through
 * RoomModel::updateSpeakerPanning and its cache in the workspace.
 */
#include "GeometryWorkspace.h"
#include "PanningLayouts.h"
#include "TestArrays.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>

namespace
{
using Vec3 = std::array<double, 3>;

// Triangles store their vertices as doubles counted from 1, so vertex 1 is row 0 of unitVectors.
Vec3 pointOf(const PanningLayout& layout, double index1)
{
    const auto q = static_cast<std::int32_t>(index1) - 1;
    return { layout.unitVectors(q, 0), layout.unitVectors(q, 1), layout.unitVectors(q, 2) };
}

// Every edge used once in each direction, every normal pointing away from
// the centre.
::testing::AssertionResult closedOutwardHull(const Triangulation& t)
{
    // Two neighbouring triangles with the same winding walk their shared edge in opposite
    // directions: 1-2 in one needs 2-1 in the other. A missing reverse edge is a hole, and a count
    // above one means overlapping or wrongly wound triangles.
    std::map<std::pair<int, int>, int> directedEdges;
    for (std::int32_t r = 0; r < t.triangles.rows(); ++r)
    {
        const Vec3 a = pointOf(t.layout, t.triangles(r, 0));
        const Vec3 b = pointOf(t.layout, t.triangles(r, 1));
        const Vec3 c = pointOf(t.layout, t.triangles(r, 2));
        const Vec3 ab { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
        const Vec3 ac { a[0] - c[0], a[1] - c[1], a[2] - c[2] };
        const Vec3 n { ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0] };
        // The vertex sum points from the origin to the triangle's middle, so a positive dot
        // product with the normal means the winding faces outwards. A triangle without area gives
        // 0 and fails.
        const double outward = n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]);
        // Written as a negated comparison so that NaN fails as well.
        if (! (outward > 0.0))
            return ::testing::AssertionFailure() << "triangle " << r << " points inwards";
        for (int k = 0; k < 3; ++k)
            ++directedEdges[{ int(t.triangles(r, k)), int(t.triangles(r, (k + 1) % 3)) }];
    }
    for (const auto& [edge, count] : directedEdges)
        if (count != 1 || directedEdges.count({ edge.second, edge.first }) != 1)
            return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " is open";
    return ::testing::AssertionSuccess();
}

// Spread columns are non-negative with unit norm.
::testing::AssertionResult unitSpreadColumns(const RoomArray<double>& spread)
{
    for (std::int32_t q = 0; q < spread.cols(); ++q)
    {
        double sum = 0.0;
        for (std::int32_t m = 0; m < spread.rows(); ++m)
        {
            if (! (spread(m, q) >= 0.0))
                return ::testing::AssertionFailure() << "spread(" << m << ", " << q << ") = " << spread(m, q);
            sum += spread(m, q) * spread(m, q);
        }
        if (std::fabs(sum - 1.0) > 1e-12)
            return ::testing::AssertionFailure() << "column " << q << " has norm^2 " << sum;
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(LayoutTriangulation, LayoutsTriangulateToClosedHullsThatPanEveryDirection)
{
    const std::vector<SpeakerLayoutCase> layouts
        = { initialLayout22(), horizontalRing(8), { "stereo", { 30, -30 }, { 0, 0 } }, { "mono", { 0 }, { 0 } },
            { "fivePointOne", { 30, -30, 0, 110, -110 }, { 0, 0, 0, 0, 0 } }, sphereLayout(64) };
    // The fixed seed makes a failing direction repeatable.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);

    for (const SpeakerLayoutCase& c : layouts)
    {
        SCOPED_TRACE(c.name);
        const Triangulation t = triangulate(c);
        const std::int32_t P = t.spread.cols();
        // Flat or small layouts need extra helper points to enclose the centre, so there may be
        // more hull points than speakers.
        ASSERT_GE(P, static_cast<std::int32_t>(c.azimuths.size()));
        EXPECT_EQ(t.spread.rows(), static_cast<std::int32_t>(c.azimuths.size()));
        EXPECT_EQ(t.layout.azimuths.size(), P);
        EXPECT_EQ(t.layout.unitVectors.rows(), P);
        // Euler's formula for a closed surface of triangles: V - E + F = 2 with E = 3F / 2 gives F
        // = 2V - 4. Ten hull points make 16 triangles.
        EXPECT_EQ(t.triangles.rows(), 2 * P - 4);
        EXPECT_EQ(t.inverses.size(), t.triangles.rows());
        EXPECT_TRUE(closedOutwardHull(t));
        EXPECT_TRUE(unitSpreadColumns(t.spread));

        const int directions = c.name == "initial22" ? 10000 : 500;
        RoomArray<double> g;
        for (int k = 0; k < directions; ++k)
        {
            // The point need not have unit length, since atan2 and hypot use only the ratios of
            // its coordinates.
            const double x = unit(random), y = unit(random), z = unit(random);
            const double az = std::atan2(y, x) * 180.0 / 3.14159265358979323846;
            const double el = std::atan2(z, std::hypot(x, y)) * 180.0 / 3.14159265358979323846;
            panningGains(az, el, t.triangles, t.spread, t.inverses, g);
            ASSERT_EQ(g.size(), P);
            double sum = 0.0;
            int nonZero = 0;
            for (double v : g)
            {
                // A direction on a triangle's border may round to slightly below zero, so a tiny
                // negative gain is accepted.
                ASSERT_GE(v, -1e-6) << az << ", " << el;
                sum += v * v;
                nonZero += v != 0.0;
            }
            ASSERT_NEAR(sum, 1.0, 1e-12) << az << ", " << el;
            // Just the three vertices of the chosen triangle carry gain, and none of them is
            // exactly 0 even when the direction meets a vertex.
            ASSERT_EQ(nonZero, 3);
        }
    }
}

TEST(LayoutTriangulation, ADirectionAtASpeakerGoesAlmostEntirelyToIt)
{
    const SpeakerLayoutCase c = initialLayout22();
    const Triangulation t = triangulate(c);
    for (std::size_t k = 0; k < c.azimuths.size(); ++k)
    {
        const std::vector<double> y = speakerGains(t, c.azimuths[k], c.elevations[k]);
        // The other two vertices keep gains below 2e-6, as checked below. At unit power they cost
        // the speaker at most about 4e-12, well inside the 1e-9 allowed.
        EXPECT_GT(y[k], 1.0 - 1e-9) << "speaker " << k + 1;
    }

    // The other two vertices keep their offset and are never exactly 0.
    RoomArray<double> g;
    // This reads the gains per hull point, before the spread matrix maps them to speakers, because
    // the small offsets are visible there.
    panningGains(c.azimuths[0], c.elevations[0], t.triangles, t.spread, t.inverses, g);
    int offsets = 0;
    for (double v : g)
        offsets += v > 0.0 && v < 2e-6;
    EXPECT_EQ(offsets, 2);
}

TEST(LayoutTriangulation, HorizontalRingGetsImaginaryPolesFoldedOntoTheRing)
{
    const Triangulation t = triangulate(horizontalRing(8));
    // Eight ring speakers plus two poles; the poles follow the speakers, in columns 8 and 9.
    ASSERT_EQ(t.spread.cols(), 10);
    EXPECT_EQ(t.layout.elevations[8], 90.0);
    EXPECT_EQ(t.layout.elevations[9], -90.0);
    for (std::int32_t m = 0; m < 8; ++m)
    {
        // Eight equal shares with unit norm are sqrt(1/8) each, about 0.354.
        EXPECT_NEAR(t.spread(m, 8), std::sqrt(1.0 / 8.0), 1e-3) << m;
        EXPECT_NEAR(t.spread(m, 9), std::sqrt(1.0 / 8.0), 1e-3) << m;
    }
    // Straight up reaches all eight ring speakers equally.
    const std::vector<double> y = speakerGains(t, 0.0, 90.0);
    for (double v : y)
        EXPECT_NEAR(v, std::sqrt(1.0 / 8.0), 1e-3);
}

TEST(LayoutTriangulation, ImaginaryDirectionsNoTriangleUsesAreRemoved)
{
    // A front quadrilateral whose centre lies on the hull between its corners
    // next to a speaker above it: whatever helpers survive, every hull point
    // is used by a triangle and the layout is the reduced list.
    const Triangulation t = triangulate({ "quad", { 30, -30, -30, 30, 0 }, { 0, 0, 35, 35, 16 } });
    // One flag per hull point. A helper left in the list without a triangle would keep its 0 and
    // also break the 2P - 4 count below.
    std::vector<int> used(static_cast<std::size_t>(t.spread.cols()), 0);
    for (double v : t.triangles)
        used[static_cast<std::size_t>(v) - 1] = 1;
    for (std::size_t q = 0; q < used.size(); ++q)
        EXPECT_EQ(used[q], 1) << "hull point " << q + 1;
    EXPECT_EQ(t.triangles.rows(), 2 * t.spread.cols() - 4);
}

TEST(LayoutTriangulation, DuplicateAndUnusableSpeakersGetZeroRows)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Speakers 0 and 1 are half a degree apart and the later one survives; speaker 3 has no usable
    // azimuth. Both dropped speakers keep a row of zeros, so the output rows still match the six
    // speakers given.
    const Triangulation t = triangulate({ "duplicates", { 30, 30.5, -30, nan, 0, 180 }, { 0, 0, 0, 0, 90, -90 } });
    ASSERT_EQ(t.spread.rows(), 6);
    for (std::int32_t q = 0; q < t.spread.cols(); ++q)
    {
        EXPECT_EQ(t.spread(0, q), 0.0);
        EXPECT_EQ(t.spread(3, q), 0.0);
    }
    for (double v : t.spread)
        EXPECT_TRUE(std::isfinite(v));
    // Aims at the dropped speaker 0: its neighbour half a degree away takes the sound.
    const std::vector<double> y = speakerGains(t, 30.0, 0.0);
    EXPECT_GT(y[1], 0.999);
    EXPECT_EQ(y[0], 0.0);
}

// Near-duplicates are removed against every later point, so too wide a
// threshold chained through a dense ring and kept only its last speaker.
TEST(LayoutTriangulation, DenseRingsUpTo256SpeakersKeepEverySpeaker)
{
    // At 256 speakers the spacing is 360 / 256, about 1.41 degrees, which must still count as
    // distinct, while the 0.5 degrees in the test above must not.
    for (int n : { 62, 63, 64, 128, 256 })
    {
        SCOPED_TRACE(n);
        std::vector<double> azimuths(static_cast<size_t>(n)), elevations(static_cast<size_t>(n), 0.0);
        // Stops one step short of +180, which would repeat the direction of -180.
        for (int k = 0; k < n; ++k)
            azimuths[static_cast<size_t>(k)] = -180.0 + 360.0 * k / n;
        const Triangulation t = triangulate({ "ring", azimuths, elevations });
        ASSERT_EQ(t.spread.rows(), n);
        EXPECT_TRUE(closedOutwardHull(t));
        for (std::int32_t m = 0; m < n; ++m)
        {
            // Spread entries are not negative, so a row sum of 0 means that no hull point feeds
            // this speaker.
            double row = 0.0;
            for (std::int32_t q = 0; q < t.spread.cols(); ++q)
                row += t.spread(m, q);
            ASSERT_GT(row, 0.0) << "speaker " << m << " was dropped";
        }
        // A direction on a speaker sounds on that speaker.
        const std::vector<double> y = speakerGains(t, azimuths[5], 0.0);
        EXPECT_GT(y[5], 0.99);
    }
}

TEST(LayoutTriangulation, NoTrianglesGiveSilentGains)
{
    RoomArray<double> triangles, spread, g;
    RoomArray<Matrix3x3> inverses;
    // Two speakers and three hull points but no triangles: the result still gets one gain per
    // spread column, hence three zeros.
    spread.setSize2D(2, 3);
    panningGains(10.0, 0.0, triangles, spread, inverses, g);
    EXPECT_TRUE(sameElements(g, { 0, 0, 0 }));

    const Triangulation t = triangulate(initialLayout22());
    // A NaN azimuth must give silence too, not NaN gains. g is reused, so values from an earlier
    // call must not remain.
    panningGains(std::numeric_limits<double>::quiet_NaN(), 0.0, t.triangles, t.spread, t.inverses, g);
    for (double v : g)
        EXPECT_EQ(v, 0.0);
}

TEST(SpeakerPanning, AnUnchangedLayoutIsServedFromTheCache)
{
    auto space = makeGeometryWorkspace();
    const SpeakerLayoutCase c = initialLayout22();
    RoomArray<double> pairs;
    // One column per speaker, with azimuth in row 0 and elevation in row 1.
    pairs.setSize2D(2, static_cast<std::int32_t>(c.azimuths.size()));
    for (std::int32_t k = 0; k < pairs.cols(); ++k)
    {
        pairs(0, k) = c.azimuths[static_cast<std::size_t>(k)];
        pairs(1, k) = c.elevations[static_cast<std::size_t>(k)];
    }

    RoomArray<double> triangles, spread;
    RoomArray<Matrix3x3> inverses;
    RoomModel::updateSpeakerPanning(*space, pairs, triangles, spread, inverses);
    const Triangulation direct = triangulate(c);
    EXPECT_TRUE(space->persistentState->speakerPanningReady);
    ASSERT_EQ(spread.size(), direct.spread.size());
    EXPECT_EQ(triangles.rows(), direct.triangles.rows());

    // A mark in the stored result shows which calls copy it.
    space->persistentState->speakerSpread[0] = 42.0;
    RoomModel::updateSpeakerPanning(*space, pairs, triangles, spread, inverses);
    // Spread columns have unit norm, so no computed entry can reach 42; seeing it proves that the
    // stored result was copied and not computed again.
    EXPECT_EQ(spread[0], 42.0);

    // Changing a single azimuth must be enough to discard the stored result.
    pairs(0, 3) = 31.0;
    RoomModel::updateSpeakerPanning(*space, pairs, triangles, spread, inverses);
    EXPECT_NE(spread[0], 42.0);
    // Column-major with two rows, so pairs(0, 3) is element 0 + 2 * 3 = 6.
    EXPECT_EQ(space->persistentState->speakerPairsCache.values[6], 31.0);
}

/*
 * Supplies loudspeaker layouts and runs them through the panning code for tests. A layout case of
 * angles is made into a PanningLayout, which is triangulated into triangles, spread and inverses,
 * and these three together yield the speaker gains for a direction.
 */
#pragma once

#include "reverb/model/LayoutTriangulation.h"

#include <cmath>
#include <string>
#include <vector>

// Loudspeaker layouts the panning tests triangulate.
struct SpeakerLayoutCase
{
    // The two angle lists run in parallel, in degrees, and must be equally long.
    std::string name;
    std::vector<double> azimuths;
    std::vector<double> elevations;
};

// The model's initial 22-speaker layout.
inline SpeakerLayoutCase initialLayout22()
{
    return { "initial22",
             { 0, 135, -135, 30, -30, 180, 90, -90, 45, -45, 0, 0, 135, -135, 90, -90, 180, 0, 45, -45, 60, -60 },
             { 0, 0, 0, 0, 0, 0, 0, 0, 39, 39, 39, 90, 39, 39, 39, 39, 39, -15, -15, -15, 0, 0 } };
}

inline SpeakerLayoutCase horizontalRing(int count)
{
    SpeakerLayoutCase c { "ring" + std::to_string(count), {}, {} };
    // Starts at -180 and stops one step short of 180, so no speaker is doubled: a ring of 4 gives
    // -180, -90, 0 and 90.
    for (int k = 0; k < count; ++k)
    {
        c.azimuths.push_back(-180.0 + 360.0 * k / count);
        c.elevations.push_back(0.0);
    }
    return c;
}

// Evenly spread over the whole sphere (golden-angle spiral).
inline SpeakerLayoutCase sphereLayout(int count)
{
    SpeakerLayoutCase c { "sphere" + std::to_string(count), {}, {} };
    const double golden = 180.0 * (3.0 - std::sqrt(5.0));
    for (int k = 0; k < count; ++k)
    {
        // Takes the middle of count equal slices of height, so for 4 speakers z is 0.75, 0.25,
        // -0.25 and -0.75, and none sits exactly on a pole.
        const double z = 1.0 - (2.0 * k + 1.0) / count;
        c.elevations.push_back(std::asin(z) * 180.0 / 3.14159265358979323846);
        c.azimuths.push_back(std::fmod(golden * k, 360.0) - 180.0);
    }
    return c;
}

inline PanningLayout layoutOf(const SpeakerLayoutCase& c)
{
    PanningLayout layout;
    makePanningLayout(c.azimuths.data(), c.elevations.data(), static_cast<std::int32_t>(c.azimuths.size()), layout);
    return layout;
}

struct Triangulation
{
    PanningLayout layout;
    RoomArray<double> triangles;
    RoomArray<double> spread;
    RoomArray<Matrix3x3> inverses;
};

inline Triangulation triangulate(const SpeakerLayoutCase& c)
{
    Triangulation t;
    t.layout = layoutOf(c);
    triangulateLayout(t.layout, t.triangles, t.spread, t.inverses);
    return t;
}

// Speaker gains for one direction: hull gains spread onto the speakers, unit norm.
inline std::vector<double> speakerGains(const Triangulation& t, double azimuth, double elevation)
{
    RoomArray<double> g;
    panningGains(azimuth, elevation, t.triangles, t.spread, t.inverses, g);
    std::vector<double> y(static_cast<std::size_t>(t.spread.rows()), 0.0);
    double sum = 0.0;
    for (std::int32_t m = 0; m < t.spread.rows(); ++m)
    {
        // Rows of spread are speakers and columns are hull points, so one hull gain can feed
        // several speakers.
        for (std::int32_t q = 0; q < t.spread.cols(); ++q)
            y[static_cast<std::size_t>(m)] += t.spread(m, q) * g[q];
        sum += y[static_cast<std::size_t>(m)] * y[static_cast<std::size_t>(m)];
    }
    // Divides by the root of the summed squares, so gains 3 and 4 become 0.6 and 0.8. At least one
    // gain must be nonzero.
    for (double& v : y)
        v /= std::sqrt(sum);
    return y;
}

/*
 * Blends band values given for eight fixed directions into the values for one wanted direction.
 * The eight directions are triangulated like a speaker layout on first use and kept in the
 * persistent state. spectralBandsAt pans the wanted direction over them, turns the gains into
 * weights that sum to 1 and takes the weighted mean for each band. The bandTable it reads must be
 * in the order that spectralBandTable writes, with the eight directions of a band side by side.
 */
#include "reverb/model/RoomModel.h"

#include "reverb/model/LayoutTriangulation.h"

#include <cmath>

namespace
{
// The eight directions of the spectral band table: front, back, the four
// sides at +-60 and +-120, top and bottom. The azimuths are taken from
// constants offset by 540 and wrapped, so the back is -180.
constexpr double spectralAzimuthConstants[8] = { 540, 720, 600, 480, 660, 420, 540, 540 };
constexpr double spectralElevations[8] = { 0, 0, 0, 0, 0, 0, 90, -90 };
constexpr double spectralAzimuthRadians[8] = { 0.0, 3.141592653589793, 1.0471975511965976, -1.0471975511965976,
                                               2.0943951023931953, -2.0943951023931953, 0.0, 0.0 };

void buildSpectralLayout(RoomModelPersistentState& state)
{
    PanningLayout& layout = state.spectralLayout;
    layout.azimuths.setSize1D(8);
    layout.elevations.setSize1D(8);
    layout.unitVectors.setSize2D(8, 3);
    layout.placementKeys.setSize1D(8);
    for (std::int32_t d = 0; d < 8; ++d)
    {
        // 600 wraps to 240 and gives 60; 720 wraps to 0 and gives -180. The unit vector takes its
        // angle from the radian table instead, where the back is +pi.
        const double az = modulo(spectralAzimuthConstants[d], 360.0) - 180.0;
        const double el = spectralElevations[d];
        const double a = spectralAzimuthRadians[d];
        const double e = el * degreesToRadians;
        layout.azimuths[d] = az;
        layout.elevations[d] = el;
        layout.unitVectors(d, 0) = std::cos(e) * std::cos(a);
        layout.unitVectors(d, 1) = std::cos(e) * std::sin(a);
        layout.unitVectors(d, 2) = std::sin(e);
        // The azimuth term is at most 90, so the factor 181 lets elevation decide first: the side
        // at 60 gets 30 + 181 * 90 = 16320, the top only 90.
        layout.placementKeys[d] = roundHalfAway(std::fabs(90.0 - std::fabs(az)))
                                  + 181.0 * (90.0 - roundHalfAway(std::fabs(el)));
    }
    state.spectralLayoutReady = true;
    triangulateLayout(layout, state.spectralTriangles, state.spectralSpread, state.spectralInverses);
}
} // namespace

void RoomModel::spectralBandsAt(RoomModelWorkspace& workspace, double azimuth, double elevation,
                                const double bandTable[spectralTableSize], double result[spectralBandCount])
{
    RoomModelPersistentState& state = *workspace.persistentState;
    if (! state.spectralLayoutReady)
        buildSpectralLayout(state);

    RoomArray<double> g;
    panningGains(azimuth, elevation, state.spectralTriangles, state.spectralSpread, state.spectralInverses, g);
    const double norm = vectorNorm(g);
    if (norm > 0.0 && std::isfinite(norm))
        for (double& v : g)
            v /= norm;

    const RoomArray<double>& S = state.spectralSpread;
    double s[spectralDirectionCount] {};
    double total = 0.0;
    for (std::int32_t d = 0; d < spectralDirectionCount && d < S.rows(); ++d)
    {
        for (std::int32_t q = 0; q < S.cols() && q < g.size(); ++q)
            s[d] += S(d, q) * g[q];
        total += s[d];
    }

    double w[spectralDirectionCount];
    // Sums of 0.6 and 0.2 with the rest zero give weights 0.75 and 0.25, so band values 4 and 8
    // blend to 5.
    for (std::int32_t d = 0; d < spectralDirectionCount; ++d)
        w[d] = s[d] / total;
    // A direction that cannot be panned (not a number) gets the plain mean
    // of the eight directions instead of 0 / 0.
    if (! (total > 0.0) || ! std::isfinite(total))
        for (double& v : w)
            v = 1.0 / spectralDirectionCount;

    for (std::int32_t b = 0; b < spectralBandCount; ++b)
    {
        double sum = 0.0;
        for (std::int32_t d = 0; d < spectralDirectionCount; ++d)
            sum += w[d] * bandTable[spectralDirectionCount * b + d];
        result[b] = sum;
    }
}

void RoomModel::spectralBandTable(const double spectralBands[spectralTableSize], double bandTable[spectralTableSize]) noexcept
{
    // Reorders from bands side by side within a direction to directions side by side within a
    // band. The two arrays must not overlap, as written values would then be read as input.
    for (std::int32_t b = 0; b < spectralBandCount; ++b)
        for (std::int32_t d = 0; d < spectralDirectionCount; ++d)
            bandTable[spectralDirectionCount * b + d] = spectralBands[b + spectralBandCount * d];
}

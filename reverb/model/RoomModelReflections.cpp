#include "reverb/model/RoomModel.h"

#include "reverb/model/DirectionHelpers.h"
#include "reverb/model/RoomGeometryCounts.h"
#include "reverb/model/VectorHelpers.h"

#include <cmath>
#include <limits>

namespace
{
// A level this low is treated as silence so a dry source feeds no taps at all.
constexpr double silentLevel = 0.001;

// A line pointing straight away from a source is 2 x 48 = 96 dB below one
// pointing at it at full focus.
constexpr double focusDbPerUnitCosine = 48.0;

// Keeps the radius division finite when the near field is switched off (radius 0).
constexpr double twoPowMinus52 = 2.220446049250313e-16;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// max(x, 1) that keeps a NaN distance NaN.
double atLeastOneMetre(double x) noexcept
{
    return isNaN(x) || x > 1.0 ? x : 1.0;
}

double clampUnit(double x) noexcept
{
    if (x < 0.0)
        return 0.0;
    if (x > 1.0)
        return 1.0;
    return x;
}
} // namespace

void RoomModel::buildReflections(RoomModelWorkspace& space, const RoomModelInputs& in,
                                 const DelayLineGeometry& geometry, ReflectionTaps& taps)
{
    RoomArray<double> lattice;
    latticeDirections(space, in.numberOfFdnLines, in.spatialGrid, lattice);

    const RoomArray<double>& directions = geometry.lineDirections;
    const RoomArray<double>& lengthsMs = geometry.fdnDelaysMs;
    std::int32_t lines = directions.cols() >= 2 ? directions.rows() : 0;
    if (lengthsMs.size() < lines)
        lines = lengthsMs.size();
    if (lattice.rows() < lines)
        lines = lattice.rows();
    const std::int32_t sources = in.sourcePositions.counts[1] >= 3 ? in.sourcePositions.elementCount() / 3 : 0;

    RoomArray<double>& ratios = taps.reflectionDelayRatios;
    RoomArray<double>& gains = taps.reflectionTapGains;
    ratios.setSize2D(lines, sources);
    gains.setSize2D(lines, sources);
    ratios.fill(0.0);
    gains.fill(0.0);
    if (lines == 0 || sources == 0)
        return;

    const double* size = in.roomSize;
    const double listener[3] = { in.listenerPosition[0] * size[0], in.listenerPosition[1] * size[1],
                                 in.listenerPosition[2] * size[2] };
    const double centre[3] = { size[0] * 0.5, size[1] * 0.5, size[2] * 0.5 };

    // Lines 0 .. moving - 1 follow the real source and listener; the rest keep
    // both at the room's centre. Compared as doubles so a NaN share fixes all.
    const double moving = roundHalfAway(double(lines) * in.ratioOfMovingEarlyReflections);
    const double fallOffExponent = in.fallOffWet / 6.0;
    const double curveExponent = safePower(2.0, in.nearFieldCurve);
    const double rmsScale = std::sqrt(double(directions.rows()));

    RoomArray<double> lineVectors;
    lineUnitVectors(directions, lineVectors);
    RoomArray<double> imageDistance, focus;
    imageDistance.setSize1D(lines);
    focus.setSize1D(lines);

    for (std::int32_t s = 0; s < sources; ++s)
    {
        const double source[3] = { in.sourcePositions.values[s] * size[0],
                                   in.sourcePositions.values[s + sources] * size[1],
                                   in.sourcePositions.values[s + 2 * sources] * size[2] };
        const double toSource[3] = { source[0] - listener[0], source[1] - listener[1], source[2] - listener[2] };
        const double r = norm3(toSource);

        const double dryWet = s < in.sourceDryWet.counts[0] ? in.sourceDryWet.values[s] : 0.0;
        double wetLevel = safePower(10.0, levelCurveDb(dryWet) / 20.0);
        if (wetLevel < silentLevel)
            wetLevel = 0.0;
        const double preDelayMs = s < in.sourcePreDelays.size() ? in.sourcePreDelays[s] : 0.0;

        for (std::int32_t i = 0; i < lines; ++i)
        {
            const bool follows = double(i) < moving;
            const double* src = follows ? source : centre;
            const double* lis = follows ? listener : centre;
            double d[3];
            for (int c = 0; c < 3; ++c)
            {
                // Even lattice indices shift the source by whole room pairs,
                // odd ones mirror it first.
                const double t = lattice(i, c);
                const double parity = modulo(t, 2.0);
                d[c] = (1.0 - 2.0 * parity) * src[c] + (t + parity) * size[c] - lis[c];
            }
            imageDistance[i] = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
        }

        if (r != 0.0)
        {
            const double nearness = clampUnit(1.0 - r / (in.nearFieldRadius + twoPowMinus52));
            const double nearFactor = 1.0 - safePower(nearness, curveExponent);
            const double inverseLength = 1.0
                                         / std::sqrt((safePower(toSource[1], 2.0) + safePower(toSource[0], 2.0))
                                                     + safePower(toSource[2], 2.0));
            const double v[3] = { toSource[0] * inverseLength, toSource[1] * inverseLength,
                                  toSource[2] * inverseLength };
            for (std::int32_t i = 0; i < lines; ++i)
            {
                const double cosine =
                    (v[1] * lineVectors(i, 1) + v[0] * lineVectors(i, 0)) + v[2] * lineVectors(i, 2);
                focus[i] = safePower(10.0, (cosine - 1.0) * focusDbPerUnitCosine * in.directionFocus * nearFactor
                                               / 20.0);
            }
            // Root-mean-square 1 over the lines.
            const double norm = vectorNorm(focus);
            for (double& z : focus)
                z = z / norm * rmsScale;
        }
        else
            focus.fill(1.0);

        const double distanceFactor = isNaN(r) || isNaN(fallOffExponent)
                                          ? notANumber
                                          : safePower(atLeastOneMetre(r), fallOffExponent);

        for (std::int32_t i = 0; i < lines; ++i)
        {
            const double e = imageDistance[i];
            const double delayMs = (in.directDelay != 0.0 ? e : e - r) * 1000.0
                                   / RoomGeometry::speedOfSoundMetresPerSecond;
            double ratio = delayMs / lengthsMs[i] + preDelayMs / lengthsMs[i];
            // Counted from the direct sound, a fixed line's image can arrive
            // before the source itself; the delay lines cannot read ahead.
            if (ratio < 0.0)
                ratio = 0.0;
            ratios(i, s) = ratio;
            gains(i, s) = (1.0 / safePower(atLeastOneMetre(e), 0.5)) * focus[i] * distanceFactor * wetLevel;
        }
    }
}

#include "reverb/model/RoomModel.h"

#include "reverb/model/DirectionHelpers.h"

#include <cmath>

namespace
{
constexpr double speedOfSoundMetresPerSecond = 343.0;

// Keeps the radius division finite when the near field is switched off (radius 0).
constexpr double twoPowMinus52 = 2.220446049250313e-16;

// A level this low is treated as silence so the dry path switches off cleanly.
constexpr double silentLevel = 0.001;

double clampUnit(double x, double high) noexcept
{
    if (x < 0.0)
        return 0.0;
    if (x > high)
        return high;
    return x;
}
} // namespace

void RoomModel::buildDirectPaths(const RoomModelInputs& in, DirectPaths& paths)
{
    const std::int32_t n = in.sourcePositions.counts[1] >= 3 ? in.sourcePositions.elementCount() / 3 : 0;

    paths.dryGains.setSize1D(n);
    paths.effectiveSpreads.setSize1D(n);
    paths.directions.setSize2D(n, 2);
    paths.directDelaysMs.setSize1D(n);

    const double listener[3] = { in.listenerPosition[0] * in.roomSize[0],
                                 in.listenerPosition[1] * in.roomSize[1],
                                 in.listenerPosition[2] * in.roomSize[2] };
    const double fallOffExponent = in.fallOffDry / 6.0;
    const double curveExponent = safePower(2.0, in.nearFieldCurve);

    for (std::int32_t i = 0; i < n; ++i)
    {
        const double x = in.sourcePositions.values[i] * in.roomSize[0] - listener[0];
        const double y = in.sourcePositions.values[i + n] * in.roomSize[1] - listener[1];
        const double z = in.sourcePositions.values[i + 2 * n] * in.roomSize[2] - listener[2];
        const double distance = std::sqrt(x * x + y * y + z * z);

        // Azimuth 0 along +y, 90 along -x; elevation 90 along +z.
        paths.directions(i, 0) = safeAtan2(y, x) / degreesToRadians - 90.0;
        paths.directions(i, 1) = safeAtan2(z, safeHypot(x, y)) / degreesToRadians;

        paths.directDelaysMs[i] = in.directDelay != 0.0 ? distance * 1000.0 / speedOfSoundMetresPerSecond
                                                        : distance * 0.0;

        const double dryWet = i < in.sourceDryWet.counts[0] ? in.sourceDryWet.values[i] : 0.0;
        double level = std::pow(10.0, levelCurveDb(1.0 - dryWet) / 20.0);
        if (level < silentLevel)
            level = 0.0;
        // The fall-off starts at 1 m; a NaN distance stays NaN.
        const double clampedDistance = isNaN(distance) || distance > 1.0 ? distance : 1.0;
        const double distanceFactor = safePower(clampedDistance, fallOffExponent);
        const double sourceGain = i < in.sourceGains.size() ? in.sourceGains[i] : 1.0;
        paths.dryGains[i] = level * sourceGain * distanceFactor;

        // Sources inside the near-field radius widen towards a full 180 degrees.
        const double nearness = clampUnit(1.0 - distance / (in.nearFieldRadius + twoPowMinus52), 1.0);
        const double widening = safePower(nearness, curveExponent);
        const double spread = i < in.sourceSpreads.counts[0] ? in.sourceSpreads.values[i] : 0.0;
        paths.effectiveSpreads[i] = clampUnit(spread + (180.0 - spread) * widening, 180.0);
    }
}

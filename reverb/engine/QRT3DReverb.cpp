/*
 * Converts parameter values between their plain ranges and 0..1; both directions take range and
 * step count from the parameter table and go through mapRange, so they clamp and snap alike.
 */
#include "reverb/engine/QRT3DReverb.h"

#include "reverb/model/RoomNumerics.h"

double QRT3DReverb::getParameterMinimum(int index) noexcept
{
    return getParameterInfo(index).minimum;
}

double QRT3DReverb::getParameterMaximum(int index) noexcept
{
    return getParameterInfo(index).maximum;
}

double QRT3DReverb::getParameterStepsAsDouble(int index) noexcept
{
    return getParameterInfo(index).steps;
}

int QRT3DReverb::getParameterNumSteps(int index) noexcept
{
    return static_cast<int>(getParameterInfo(index).steps);
}

double QRT3DReverb::mapRange(double x, double inMin, double inMax, double outMin, double outMax, int steps) noexcept
{
    // Testing both ends first keeps an empty range (inMin equal to inMax) from reaching the
    // division; NaN fails both tests and carries through.
    if (x >= inMax)
        return outMax;
    if (x <= inMin)
        return outMin;
    const double t = (x - inMin) / (inMax - inMin);
    if (steps > 0)
    {
        // The step number stays a double: it is whole already, and a NaN
        // must not be converted to an integer.
        const double k = roundHalfAway(double(steps) * t);
        // With 4 steps from 0..1 onto 0..10, x = 0.3 gives k = 1 and returns 2.5.
        return k * ((outMax - outMin) / double(steps)) + outMin;
    }
    return t * (outMax - outMin) + outMin;
}

double QRT3DReverb::convertFrom0to1(int index, double v) noexcept
{
    const QRTParameterInfo info = getParameterInfo(index);
    return mapRange(v, 0.0, 1.0, info.minimum, info.maximum, static_cast<int>(info.steps));
}

double QRT3DReverb::convertTo0to1(int index, double v) noexcept
{
    const QRTParameterInfo info = getParameterInfo(index);
    // The result snaps too: 3 in 0..10 with 4 steps gives 0.25, not 0.3.
    return mapRange(v, info.minimum, info.maximum, 0.0, 1.0, static_cast<int>(info.steps));
}

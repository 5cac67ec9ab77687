#include "platform/GainRamp.h"

#include <algorithm>
#include <cstring>

void GainRamp::setTargetLocked(float newTarget, float seconds) noexcept
{
    target = newTarget;
    const float lengthSteps = seconds * sampleRate.load(std::memory_order_relaxed);
    // A glide of no length (or a nonsensical negative one) lands at once;
    // dividing would give infinities or, from current == target, NaN.
    if (! (lengthSteps > 0.0f))
    {
        current = newTarget;
        step = 0.0f;
        return;
    }
    step = (target - current) / lengthSteps;
}

void GainRamp::setTarget(float newTarget, float seconds)
{
    std::lock_guard<std::mutex> lock(mutex);
    setTargetLocked(newTarget, seconds);
}

void GainRamp::setTarget(float newTarget, float seconds, bool immediate)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (immediate)
        current = newTarget;
    setTargetLocked(newTarget, seconds);
}

void GainRamp::setCurrent(float value)
{
    std::lock_guard<std::mutex> lock(mutex);
    current = value;
}

float GainRamp::stepLocked() noexcept
{
    current += step;
    if ((step < 0.0f && target > current) || (step >= 0.0f && current > target))
    {
        current = target;
        step = 0.0f;
    }
    return current;
}

bool GainRamp::isStillLocked() const noexcept
{
    // A zero step still turns -0 into +0 once, and lands a value above the
    // target on it.
    const float after = current + step;
    return step == 0.0f && ! (after > target) && std::memcmp(&after, &current, sizeof(float)) == 0;
}

float GainRamp::next(bool useLock)
{
    if (! useLock)
        return stepLocked();
    std::lock_guard<std::mutex> lock(mutex);
    return stepLocked();
}

void GainRamp::fill(float* values, int n)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (step == 0.0f && n > 0)
    {
        // Settled (most ramps, most of the time): every step gives the same
        // value, which a plain fill writes far faster.
        const float value = stepLocked();
        std::fill(values, values + n, value);
        return;
    }
    for (int i = 0; i < n; ++i)
        values[i] = stepLocked();
}

float GainRamp::getCurrent()
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

float GainRamp::getTarget()
{
    std::lock_guard<std::mutex> lock(mutex);
    return target;
}

float GainRamp::getStep()
{
    std::lock_guard<std::mutex> lock(mutex);
    return step;
}

/*
 * Steps GainRamp one value at a time, or in a block through fill, and checks that it lands on its
 * target exactly and not merely close to it. A start value and a sample rate, where a test needs
 * them, are set before setTarget, which fixes the step; next then moves the current value and
 * returns it.
 */
#include "platform/GainRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Counts calls from 1, so the result is the number of steps taken; -1 for a target not met within
// the limit also fails the caller's lower bound.
int stepsUntil(GainRamp& ramp, float value, int limit)
{
    for (int i = 1; i <= limit; ++i)
        if (ramp.next() == value)
            return i;
    return -1;
}
} // namespace

TEST(GainRamp, GlidesEndExactlyOnTheTargetAndStayThere)
{
    struct Case
    {
        float from, to, seconds;
        int minSteps, maxSteps;
    };
    // No rate is set, and the bounds fit 44100 steps a second: 0.01 s gives 441 and 0.001 s gives
    // 44.1. The extra step leaves room for rounding.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.01f, 441, 442 },
        { 1.0f, 0.0f, 0.02f, 882, 883 },
        { 0.3f, -0.7f, 0.001f, 44, 45 },
    };
    for (const auto& c : cases)
    {
        GainRamp ramp;
        ramp.setCurrent(c.from);
        ramp.setTarget(c.to, c.seconds);
        const int steps = stepsUntil(ramp, c.to, 2000);
        EXPECT_GE(steps, c.minSteps) << c.from << " -> " << c.to;
        EXPECT_LE(steps, c.maxSteps) << c.from << " -> " << c.to;
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(ramp.next(), c.to);
        EXPECT_EQ(ramp.getStep(), 0.0f);
    }
}

TEST(GainRamp, ImmediateAndEqualTargetsDoNotMove)
{
    GainRamp ramp;
    ramp.setTarget(0.5f, 1.0f, true);
    EXPECT_EQ(ramp.getCurrent(), 0.5f);
    EXPECT_EQ(ramp.getStep(), 0.0f);
    EXPECT_EQ(ramp.next(), 0.5f);

    ramp.setTarget(0.5f, 0.3f);
    EXPECT_EQ(ramp.getStep(), 0.0f);
    EXPECT_EQ(ramp.next(false), 0.5f);
}

TEST(GainRamp, ZeroOrNegativeLengthLandsAtOnceWithoutNaN)
{
    for (float seconds : { 0.0f, -1.0f, std::nanf("") })
    {
        for (float from : { 0.0f, 2.0f }) // from == target used to give 0 / 0
        {
            GainRamp ramp;
            ramp.setCurrent(from);
            ramp.setTarget(2.0f, seconds);
            const float v = ramp.next();
            EXPECT_EQ(v, 2.0f) << seconds;
            EXPECT_FALSE(std::isnan(ramp.getStep()));
        }
    }
    GainRamp silentRate;
    silentRate.setSampleRate(0.0f);
    silentRate.setTarget(1.0f, 0.5f);
    EXPECT_EQ(silentRate.next(), 1.0f);
}

TEST(GainRamp, FillWritesSuccessiveStepsAndZeroCountChangesNothing)
{
    GainRamp ramp;
    ramp.setSampleRate(10.0f);
    ramp.setTarget(1.0f, 1.0f); // 0.1 per step
    ramp.fill(nullptr, 0);
    EXPECT_EQ(ramp.getCurrent(), 0.0f);
    std::vector<float> values(12);
    ramp.fill(values.data(), 12);
    // The first value written is already one step past the start. Ten steps of 0.1 reach the
    // target, so the last of the twelve values must hold exactly 1 without overshoot.
    EXPECT_NEAR(values[0], 0.1f, 1e-6f);
    EXPECT_NEAR(values[4], 0.5f, 1e-6f);
    EXPECT_EQ(values[11], 1.0f);
}

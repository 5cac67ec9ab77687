/*
 * Filters one channel through four chained first-order stages, each splitting its input into a low
 * and a high part and scaling one of them by the stage gain. setParameters derives the
 * coefficients and aims five ramps at them; processOne steps those ramps for each sample and
 * blends two neighbouring stage outputs by order. Blocks go through RampedFilterPasses under the
 * ramps' mutexes: processOne until the five ramps rest, then a record from settle, whose stage
 * states keep writes back.
 */
#include "dsp/ShelvingFilter.h"

#include "dsp/RampedFilterPasses.h"

#include <cmath>
#include <mutex>

namespace DUVOKZ
{
namespace
{
constexpr float pi = 3.14159265358979f;
constexpr float defaultSampleRate = 44100.0f;
} // namespace

ShelvingFilter::ShelvingFilter() : piOverSampleRate(pi / defaultSampleRate)
{
    setParameters(ShelvingFilterParamType{}, false);
}

void ShelvingFilter::setSampleRate(float rate)
{
    if (rate > 0.0f)
        piOverSampleRate = pi / rate;
}

void ShelvingFilter::setParameters(const ShelvingFilterParamType& p, bool immediate)
{
    params = p;
    const float newK = warpedTangent(piOverSampleRate * p.frequencyHz);
    // Each stage takes 1/order of the gain, so a cascade of `order` stages
    // reaches the full gain. An order of 0 would divide by zero: treat it as 1.
    const float stageOrder = p.order != 0.0f ? p.order : 1.0f;
    // For example, 12 dB at order 2 makes 6 dB a stage, a factor of about 1.995, and two stages
    // multiply to 3.98, which is 12 dB.
    const float newStageGain = std::pow(1.1220185f, p.gainDb / stageOrder); // 10^(gain / (20 order))

    // The three terms made from k glide as separate ramps, so a moving frequency costs no tangent
    // or division per sample.
    inverseKPlusOneRamp.setTarget(1.0f / (newK + 1.0f), coefficientGlideSeconds, immediate);
    kMinusOneRamp.setTarget(newK - 1.0f, coefficientGlideSeconds, immediate);
    kRamp.setTarget(newK, coefficientGlideSeconds, immediate);
    stageGainRamp.setTarget(newStageGain, coefficientGlideSeconds, immediate);
    orderRamp.setTarget(p.order, coefficientGlideSeconds, immediate);
}

void ShelvingFilter::getParameters(ShelvingFilterParamType& out)
{
    out = params;
}

float ShelvingFilter::processOne(float x, bool useLock) noexcept
{
    inverseKPlusOne = inverseKPlusOneRamp.next(useLock);
    kMinusOne = kMinusOneRamp.next(useLock);
    k = kRamp.next(useLock);
    stageGain = stageGainRamp.next(useLock);
    const float order = orderRamp.next(useLock);
    // The type has no ramp: a change swaps the scaled part from one sample to the next.
    const bool lowShelf = params.type == ShelvingFilterParamType::lowShelf;

    float stageOutputs[4];
    float u = x;
    // All four stages run whatever the order, so the states of stages not heard follow the signal
    // and are current when the order moves.
    for (int j = 0; j < 4; ++j)
    {
        float& s = stageStates[j];
        // Once the ramps rest, low + high equals u apart from rounding, so a stage gain of 1
        // passes the input. With k = 0.25, s = 0 and u = 1, v and high are 0.8 and low is 0.2; a
        // high shelf with stage gain 2 then gives 1.8.
        const float v = (u - kMinusOne * s) * inverseKPlusOne;
        const float high = v - s;
        const float low = (s + v) * k;
        s = v;
        u = lowShelf ? stageGain * low + high : stageGain * high + low;
        stageOutputs[j] = u;
    }

    // Crossfade the cascade by order: integers give one stage's output exactly,
    // values outside 1 to 4 extrapolate from the nearest pair.
    if (order < 2.0f)
        return (2.0f - order) * stageOutputs[0] + (order - 1.0f) * stageOutputs[1];
    // Order 2.5 weighs the second and third stage outputs by 0.5 each; the weights add up to 1 in
    // each branch.
    if (order < 3.0f)
        return (3.0f - order) * stageOutputs[1] + (order - 2.0f) * stageOutputs[2];
    return (4.0f - order) * stageOutputs[2] + (order - 3.0f) * stageOutputs[3];
}

void ShelvingFilter::processSample(float** in, float** out)
{
    out[0][0] = processOne(in[0][0]);
}

bool ShelvingFilter::isSettledLocked() const noexcept
{
    // One moving ramp keeps the whole filter on processOne, since the settled record holds fixed
    // coefficients.
    return inverseKPlusOneRamp.isStillLocked() && kMinusOneRamp.isStillLocked() && kRamp.isStillLocked()
        && stageGainRamp.isStillLocked() && orderRamp.isStillLocked();
}

ShelvingFilter::Settled ShelvingFilter::settle() noexcept
{
    // One step of each still ramp gives the value of every later step.
    inverseKPlusOne = inverseKPlusOneRamp.next(false);
    kMinusOne = kMinusOneRamp.next(false);
    k = kRamp.next(false);
    stageGain = stageGainRamp.next(false);
    const float order = orderRamp.next(false);
    Settled s {};
    s.inverseKPlusOne = inverseKPlusOne;
    s.kMinusOne = kMinusOne;
    s.k = k;
    s.stageGain = stageGain;
    s.lowShelf = params.type == ShelvingFilterParamType::lowShelf;
    // The crossfade processOne picks by order.
    if (order < 2.0f)
    {
        s.first = 0;
        s.firstWeight = 2.0f - order;
        s.secondWeight = order - 1.0f;
    }
    else if (order < 3.0f)
    {
        s.first = 1;
        s.firstWeight = 3.0f - order;
        s.secondWeight = order - 2.0f;
    }
    else
    {
        // The index counts from 0: order 3 lands here with weights 1 and 0, which is the third
        // stage alone.
        s.first = 2;
        s.firstWeight = 4.0f - order;
        s.secondWeight = order - 3.0f;
    }
    for (int j = 0; j < 4; ++j)
        s.states[j] = stageStates[j];
    return s;
}

void ShelvingFilter::keep(Settled s) noexcept
{
    // Only the states change during a settled pass, so nothing else needs to go back.
    for (int j = 0; j < 4; ++j)
        stageStates[j] = s.states[j];
}

void ShelvingFilter::process(float** in, float** out, int numSamples)
{
    const float* source = in[0];
    float* destination = out[0];
    // The ramps' mutexes once per block instead of five per sample.
    const std::scoped_lock lock(inverseKPlusOneRamp.getMutex(), kMinusOneRamp.getMutex(), kRamp.getMutex(),
                                stageGainRamp.getMutex(), orderRamp.getMutex());
    RampedFilterPasses::run(*this, source, destination, numSamples);
}

void ShelvingFilter::processPair(ShelvingFilter& first, float* firstSamples, ShelvingFilter& second,
                                 float* secondSamples, int numSamples)
{
    const std::scoped_lock lock(first.inverseKPlusOneRamp.getMutex(), first.kMinusOneRamp.getMutex(),
                                first.kRamp.getMutex(), first.stageGainRamp.getMutex(), first.orderRamp.getMutex(),
                                second.inverseKPlusOneRamp.getMutex(), second.kMinusOneRamp.getMutex(),
                                second.kRamp.getMutex(), second.stageGainRamp.getMutex(), second.orderRamp.getMutex());
    RampedFilterPasses::runPair(first, firstSamples, second, secondSamples, numSamples);
}

void ShelvingFilter::reset()
{
    setParameters(ShelvingFilterParamType{}, false);
    for (auto& s : stageStates)
        s = 0.0f;
}
} // namespace DUVOKZ

/*
 * Runs a one-channel peaking equaliser as the input plus a weighted band-pass of it. setParameters
 * turns frequency, bandwidth and gain into two ramp targets and a bandwidth term; a sample steps
 * the ramps, rebuilds the recursion's coefficients if their sources moved, and updates two past
 * inputs and outputs. Block calls take the ramps' mutexes and hand over to RampedFilterPasses,
 * which calls processOne while a ramp moves, then settle, the record's step, and keep to bring the
 * history back.
 */
#include "dsp/ParametricEQBand.h"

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

ParametricEQBand::ParametricEQBand() : piOverSampleRate(pi / defaultSampleRate)
{
    setParameters(ParametricEQBandParamType{}, false);
}

void ParametricEQBand::setSampleRate(float rate)
{
    // Coefficients follow the rate at the next setParameters only.
    if (rate > 0.0f)
        piOverSampleRate = pi / rate;
}

void ParametricEQBand::setParameters(const ParametricEQBandParamType& p, bool immediate)
{
    params = p;
    const float a = std::pow(1.05925f, p.gainDb);            // 10^(gain / 40)
    const float d = std::pow(1.41421f, p.bandwidthOctaves); // 2^(bandwidth / 2)
    // The band-pass peaks at 1 / bandwidthTerm, so a mix of bandwidthTerm * gainTerm adds gainTerm
    // at the centre and the total there is a * a. For 6 dB that is about 1 + 0.995; for 0 dB the
    // mix target is 0, which leaves the input unchanged.
    gainTerm = a * a - 1.0f;
    bandwidthTerm = (d * d - 1.0f) / (d * a);

    warpedFrequencyRamp.setTarget(piOverSampleRate * p.frequencyHz, coefficientGlideSeconds, immediate);
    mixRamp.setTarget(bandwidthTerm * gainTerm, coefficientGlideSeconds, immediate);
}

void ParametricEQBand::getParameters(ParametricEQBandParamType& out)
{
    out = params;
}

void ParametricEQBand::updateCoefficients(float warped) noexcept
{
    // A settled ramp gives the same coefficients again: the tangent and the
    // divisions are the costly part of a sample.
    if (! coefficientsValid || warped != coefficientsWarped || bandwidthTerm != coefficientsBandwidth)
    {
        const float k = warpedTangent(warped);
        currentK = k;
        const float k2 = k * k;
        norm = 1.0f / (1.0f + k * bandwidthTerm + k2);
        // a1 and a2 stay undivided, because the recursion multiplies its whole sum by norm once.
        a1 = 2.0f * (k2 - 1.0f);
        a2 = 1.0f + k2 - k * bandwidthTerm;
        coefficientsWarped = warped;
        coefficientsBandwidth = bandwidthTerm;
        coefficientsValid = true;
    }
}

float ParametricEQBand::processOne(float x, bool useLock) noexcept
{
    const float warped = warpedFrequencyRamp.next(useLock);
    updateCoefficients(warped);
    const float k = currentK;

    // The slot with x[n-2] is read before x overwrites it; the flip then points olderInput at
    // x[n-1], which is x[n-2] for the next sample.
    const float x2 = inputHistory[olderInput];
    inputHistory[olderInput] = x;
    olderInput ^= 1;

    const float y = (k * (x - x2) - a1 * y1 - a2 * y2) * norm;
    y2 = y1;
    y1 = y;
    return x + mixRamp.next(useLock) * y;
}

void ParametricEQBand::processSample(float** in, float** out)
{
    out[0][0] = processOne(in[0][0]);
}

bool ParametricEQBand::isSettledLocked() const noexcept
{
    return warpedFrequencyRamp.isStillLocked() && mixRamp.isStillLocked();
}

ParametricEQBand::Settled ParametricEQBand::settle() noexcept
{
    // One step of each still ramp gives the value of every later step.
    const float warped = warpedFrequencyRamp.next(false);
    // Still ramps do not imply current coefficients: at 0 dB a new bandwidth leaves both ramp
    // targets as they were but changes bandwidthTerm.
    updateCoefficients(warped);
    const float mix = mixRamp.next(false);
    return { currentK, norm, a1, a2, mix, inputHistory[olderInput ^ 1], inputHistory[olderInput], y1, y2 };
}

void ParametricEQBand::keep(Settled s) noexcept
{
    // Stored oldest first, so olderInput has to restart at 0 to match.
    inputHistory[0] = s.x2;
    inputHistory[1] = s.x1;
    olderInput = 0;
    y1 = s.y1;
    y2 = s.y2;
}

void ParametricEQBand::process(float** in, float** out, int numSamples)
{
    const float* source = in[0];
    float* destination = out[0];
    // The ramps' mutexes once per block instead of twice per sample.
    const std::scoped_lock lock(warpedFrequencyRamp.getMutex(), mixRamp.getMutex());
    RampedFilterPasses::run(*this, source, destination, numSamples);
}

void ParametricEQBand::processPair(ParametricEQBand& first, float* firstSamples, ParametricEQBand& second,
                                   float* secondSamples, int numSamples)
{
    const std::scoped_lock lock(first.warpedFrequencyRamp.getMutex(), first.mixRamp.getMutex(),
                                second.warpedFrequencyRamp.getMutex(), second.mixRamp.getMutex());
    RampedFilterPasses::runPair(first, firstSamples, second, secondSamples, numSamples);
}

void ParametricEQBand::reset()
{
    setParameters(ParametricEQBandParamType{}, false);
    y1 = 0.0f;
    y2 = 0.0f;
}
} // namespace DUVOKZ

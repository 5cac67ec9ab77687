#include "dsp/ParametricEQBand.h"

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
    gainTerm = a * a - 1.0f;
    bandwidthTerm = (d * d - 1.0f) / (d * a);

    warpedFrequencyRamp.setTarget(piOverSampleRate * p.frequencyHz, coefficientGlideSeconds, immediate);
    mixRamp.setTarget(bandwidthTerm * gainTerm, coefficientGlideSeconds, immediate);
}

void ParametricEQBand::getParameters(ParametricEQBandParamType& out)
{
    out = params;
}

float ParametricEQBand::processOne(float x, bool useLock) noexcept
{
    const float warped = warpedFrequencyRamp.next(useLock);
    // A settled ramp gives the same coefficients again: the tangent and the
    // divisions are the costly part of a sample.
    if (! coefficientsValid || warped != coefficientsWarped || bandwidthTerm != coefficientsBandwidth)
    {
        const float k = warpedTangent(warped);
        currentK = k;
        const float k2 = k * k;
        norm = 1.0f / (1.0f + k * bandwidthTerm + k2);
        a1 = 2.0f * (k2 - 1.0f);
        a2 = 1.0f + k2 - k * bandwidthTerm;
        coefficientsWarped = warped;
        coefficientsBandwidth = bandwidthTerm;
        coefficientsValid = true;
    }
    const float k = currentK;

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

void ParametricEQBand::process(float** in, float** out, int numSamples)
{
    const float* source = in[0];
    float* destination = out[0];
    // The ramps' mutexes once per block instead of twice per sample.
    const std::scoped_lock lock(warpedFrequencyRamp.getMutex(), mixRamp.getMutex());
    for (int i = 0; i < numSamples; ++i)
        destination[i] = processOne(source[i], false);
}

void ParametricEQBand::reset()
{
    setParameters(ParametricEQBandParamType{}, false);
    y1 = 0.0f;
    y2 = 0.0f;
}
} // namespace DUVOKZ

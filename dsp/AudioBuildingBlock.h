#pragma once

namespace DUVOKZ
{
// The shape every processing block of the library shares: a sample rate, a
// parameter record of its own type, and processing of one or more channels
// (in[c] and out[c] point at channel c; in and out may be the same arrays).
template <typename ParamType>
class AudioBuildingBlock
{
public:
    virtual ~AudioBuildingBlock() = default;

    virtual void setSampleRate(float rate) = 0;
    // immediate false glides to the new parameters (where the block glides at all).
    virtual void setParameters(const ParamType& params, bool immediate) = 0;
    virtual void getParameters(ParamType& out) = 0;

    virtual void processSample(float** in, float** out) = 0;
    virtual void processSampleInPlace(float** io) { processSample(io, io); }
    virtual void process(float** in, float** out, int numSamples) = 0;
    virtual void processInPlace(float** io, int numSamples) { process(io, io, numSamples); }

    // Default parameters and cleared history.
    virtual void reset() = 0;
};

// tan(w) by its series to the fifth power. The filter coefficients are tuned
// to this approximation, so it replaces the library tangent on purpose.
inline float warpedTangent(float w) noexcept
{
    const float w2 = w * w;
    return w + w * w2 / 3.0f + 2.0f * w * w2 * w2 / 15.0f;
}

// Every coefficient glide of the filter blocks lasts this long. Their ramps
// keep their default rate of 44100 steps per second, so the glide is 441
// samples at any sample rate.
constexpr float coefficientGlideSeconds = 0.01f;
} // namespace DUVOKZ

#pragma once

#include "dsp/AudioBuildingBlock.h"
#include "platform/GainRamp.h"

#include <cstdint>

namespace DUVOKZ
{
struct ShelvingFilterParamType
{
    enum Type : int32_t
    {
        highShelf = 0,
        lowShelf = 1
    };

    float frequencyHz = 1000.0f;
    float order = 1.0f; // 1 to 4; fractional orders crossfade neighbouring stages
    float gainDb = 0.0f;
    int32_t type = highShelf;
};

// A shelf of up to four first-order stages on one channel. With a gain of
// -90 dB a high shelf is a low-pass and a low shelf a high-pass of the given
// order; the library and the head tables use it that way.
class ShelvingFilter : public AudioBuildingBlock<ShelvingFilterParamType>
{
public:
    ShelvingFilter();

    void setSampleRate(float rate) override;
    void setParameters(const ShelvingFilterParamType& params, bool immediate) override;
    void getParameters(ShelvingFilterParamType& out) override;
    void processSample(float** in, float** out) override;
    void process(float** in, float** out, int numSamples) override;
    void reset() override;

private:
    // useLock false: the caller holds the ramps' mutexes (see process).
    float processOne(float x, bool useLock = true) noexcept;

    float piOverSampleRate;
    float stageStates[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    ShelvingFilterParamType params;
    GainRamp inverseKPlusOneRamp;
    GainRamp kMinusOneRamp;
    GainRamp kRamp;
    GainRamp stageGainRamp;
    GainRamp orderRamp;
    float stageGain = 1.0f;
    float inverseKPlusOne = 0.0f;
    float kMinusOne = 0.0f;
    float k = 0.0f;
};
} // namespace DUVOKZ

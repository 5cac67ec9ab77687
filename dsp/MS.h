#pragma once

#include "dsp/AudioBuildingBlock.h"

namespace DUVOKZ
{
// Stereo width through mid and side: the parameter is the width in percent
// (100 neutral, 0 mono, 200 side only). Two channels, no memory.
class MS : public AudioBuildingBlock<float>
{
public:
    MS() = default;

    void setSampleRate(float) override {}
    void setParameters(const float& widthPercent, bool immediate) override;
    void getParameters(float& out) override;
    void processSample(float** in, float** out) override;
    void process(float** in, float** out, int numSamples) override;
    void reset() override;

    float getMidGain() const noexcept { return midGain; }
    float getSideGain() const noexcept { return sideGain; }

private:
    float midGain = 1.0f;
    float sideGain = 1.0f;
    float widthPercent = 100.0f;
};
} // namespace DUVOKZ

#pragma once

#include "dsp/AudioBuildingBlock.h"

namespace DUVOKZ
{
struct StageVolumePanningParamType
{
    float widthPercent = 100.0f;
    float pan = 0.0f; // -1 fully left to +1 fully right
};

// Places the left and right input of a pair at two positions of a stereo
// stage, pan - width and pan + width, with a loudness compensation. Two
// channels, no memory.
class StageVolumePanning : public AudioBuildingBlock<StageVolumePanningParamType>
{
public:
    StageVolumePanning() = default;

    void setSampleRate(float) override {}
    void setParameters(const StageVolumePanningParamType& params, bool immediate) override;
    void getParameters(StageVolumePanningParamType& out) override;
    void processSample(float** in, float** out) override;
    void process(float** in, float** out, int numSamples) override;
    void reset() override;

    // left to left, left to right, right to left, right to right
    struct Gains
    {
        float leftToLeft = 1.0f, leftToRight = 0.0f, rightToLeft = 0.0f, rightToRight = 1.0f;
    };
    Gains getGains() const noexcept { return gains; }

private:
    Gains gains;
    StageVolumePanningParamType params;
};
} // namespace DUVOKZ

#pragma once

#include "dsp/InputChannel.h"

#include <vector>

namespace Duvo
{
// The DSP block library: renders mono input channels with moving directions
// to a binaural pair and equalises it. Settings and parameters may be set from
// any thread (lock-free hand-over, effective at the next block); process runs
// on the audio thread and never concurrently with itself or destruction.
class Lib
{
public:
    // A new renderer; the caller owns it and deletes it through this interface.
    static Lib* create();

    // The sample rate in Hz.
    virtual void setIntSetting(int value) = 0;

    // Renders numSamples samples into left and right (overwritten). Blocks of
    // up to 4096 samples are rendered at once, longer ones in slices.
    virtual void process(const std::vector<InputChannel>& inputs, float* left, float* right, int numSamples) = 0;

    static constexpr int numParameters = 19;
    // index 0 to numParameters - 1 (others are ignored; getParameter returns 0 for them).
    virtual void setParameter(int index, float value) = 0;
    virtual float getParameter(int index) = 0;

    virtual ~Lib() = default;
};
} // namespace Duvo

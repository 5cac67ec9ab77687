#pragma once

#include "dsp/AudioBuildingBlock.h"
#include "platform/AlignedMemory.h"

namespace DUVOKZ
{
// Stored and handed back only: the delay time is an argument of readLinear.
struct Delay4pInterpolatedParamType
{
    float delaySeconds = 0.0f;
};

// A one-channel ring with a fractional read position. Audio goes through
// write and readLinear; the block interface is there so owners can hold and
// configure it like the other blocks (its processing slots do nothing).
class Delay4pInterpolated : public AudioBuildingBlock<Delay4pInterpolatedParamType>
{
public:
    static constexpr int minimumSize = 4096;

    explicit Delay4pInterpolated(int requestedSize);

    void setSampleRate(float rate) override;
    void setParameters(const Delay4pInterpolatedParamType& params, bool immediate) override;
    void getParameters(Delay4pInterpolatedParamType& out) override;
    void processSample(float** in, float** out) override;
    void process(float** in, float** out, int numSamples) override;
    void reset() override;

    // Appends n samples (only the last `size` of them when n exceeds the ring).
    void write(const float* in, int n) noexcept;

    // Reads back the n samples just written, each delayed by delaySeconds,
    // interpolating linearly between neighbours. The delay is clamped to what
    // the ring holds (size - n - 1 samples); NaN or negative reads undelayed.
    // out may be the array just written.
    void readLinear(float* out, int n, float delaySeconds) noexcept;

    int getSize() const noexcept { return size; }
    int getWritePosition() const noexcept { return writePosition; }
    float getSampleRate() const noexcept { return sampleRate; }

private:
    int wrap(int index) const noexcept;

    float sampleRate = 44100.0f;
    int writePosition = 0;
    int size;
    // 16 floats of slack past the ring, never addressed.
    Platform::AlignedArray<float> buffer;
    Delay4pInterpolatedParamType params;
};
} // namespace DUVOKZ

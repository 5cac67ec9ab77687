#pragma once

#include "dsp/AudioBuildingBlock.h"
#include "platform/GainRamp.h"

namespace DUVOKZ
{
struct ParametricEQBandParamType
{
    float frequencyHz = 1000.0f;
    float bandwidthOctaves = 1.0f;
    float gainDb = 0.0f;
};

// A settled peaking band's recursion: the band's own pass runs it on floats,
// the two-ear equaliser on both ears at once, with the same operations.
template <typename T>
struct PeakingRecursion
{
    T k, norm, a1, a2, mix;
    T x1, x2, y1, y2;

    T step(T x) noexcept
    {
        const T y = (k * (x - x2) - a1 * y1 - a2 * y2) * norm;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        return x + mix * y;
    }
};

// A constant-Q peaking band on one channel: out = x + m * bandpass(x), with
// the warped centre frequency and the mix m gliding per sample.
class ParametricEQBand : public AudioBuildingBlock<ParametricEQBandParamType>
{
public:
    ParametricEQBand();

    void setSampleRate(float rate) override;
    void setParameters(const ParametricEQBandParamType& params, bool immediate) override;
    void getParameters(ParametricEQBandParamType& out) override;
    void processSample(float** in, float** out) override;
    void process(float** in, float** out, int numSamples) override;
    void reset() override;

    // Two different bands, each on its own channel in place, in one pass:
    // each channel comes out as its band's process would leave it.
    static void processPair(ParametricEQBand& first, float* firstSamples, ParametricEQBand& second,
                            float* secondSamples, int numSamples);

private:
    // A band whose ramps have settled: its coefficients and history in one
    // record, so a pass keeps them in registers.
    using Settled = PeakingRecursion<float>;

    // useLock false: the caller holds the ramps' mutexes (see process).
    float processOne(float x, bool useLock = true) noexcept;
    void updateCoefficients(float warped) noexcept;
    // With the ramps' mutexes held.
    bool isSettledLocked() const noexcept;
    Settled settle() noexcept;
    void keep(Settled s) noexcept;
    friend struct RampedFilterPasses;
    friend struct EqualiserChain;

    float piOverSampleRate;
    float y1 = 0.0f, y2 = 0.0f;
    float norm = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float bandwidthTerm = 0.0f; // 1 / (A Q)
    float gainTerm = 0.0f;      // A^2 - 1
    float currentK = 0.0f;
    // The ramp value and bandwidth the coefficients above were made from.
    float coefficientsWarped = 0.0f, coefficientsBandwidth = 0.0f;
    bool coefficientsValid = false;
    ParametricEQBandParamType params;
    float inputHistory[2] = { 0.0f, 0.0f };
    int olderInput = 0; // which of the two holds x[n-2]
    GainRamp warpedFrequencyRamp;
    GainRamp mixRamp;
};
} // namespace DUVOKZ

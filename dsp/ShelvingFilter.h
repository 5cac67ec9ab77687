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

// One first-order stage of a settled shelf on its state s: the filter's own
// pass runs it on floats, the two-ear equaliser on both ears at once.
template <typename T>
inline T shelfStage(T& s, T u, T kMinusOne, T inverseKPlusOne, T k, T stageGain, bool lowShelf) noexcept
{
    const T v = (u - kMinusOne * s) * inverseKPlusOne;
    const T high = v - s;
    const T low = (s + v) * k;
    s = v;
    return stageGain * (lowShelf ? low : high) + (lowShelf ? high : low);
}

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

    // Two different filters, each on its own channel in place, in one pass:
    // each channel comes out as its filter's process would leave it.
    static void processPair(ShelvingFilter& first, float* firstSamples, ShelvingFilter& second, float* secondSamples,
                            int numSamples);

private:
    // A filter whose ramps have settled: its coefficients, the crossfade of
    // its order and its stage states in one record, kept in registers by a pass.
    struct Settled
    {
        float inverseKPlusOne, kMinusOne, k, stageGain;
        float firstWeight, secondWeight; // of stage outputs `first` and first + 1
        int first;
        bool lowShelf;
        float states[4];

        float step(float x) noexcept
        {
            float u = x;
            const float o0 = stage(0, u), o1 = stage(1, o0), o2 = stage(2, o1), o3 = stage(3, o2);
            // Selects rather than an indexed array, which would live in memory.
            const float a = first == 0 ? o0 : first == 1 ? o1 : o2;
            const float b = first == 0 ? o1 : first == 1 ? o2 : o3;
            return firstWeight * a + secondWeight * b;
        }

        float stage(int j, float u) noexcept
        {
            return shelfStage(states[j], u, kMinusOne, inverseKPlusOne, k, stageGain, lowShelf);
        }
    };

    // useLock false: the caller holds the ramps' mutexes (see process).
    float processOne(float x, bool useLock = true) noexcept;
    // With the ramps' mutexes held.
    bool isSettledLocked() const noexcept;
    Settled settle() noexcept;
    void keep(Settled s) noexcept;
    friend struct RampedFilterPasses;
    friend struct EqualiserChain;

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

#pragma once

#include "dsp/BinauralConvolver.h"
#include "dsp/ChannelState.h"
#include "dsp/Delay4pInterpolated.h"
#include "dsp/DirectionSet.h"
#include "dsp/Lib.h"
#include "dsp/ParametricEQBand.h"
#include "dsp/ShelvingFilter.h"
#include "platform/AlignedRingBuffer.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace Duvo
{
// The binaural renderer behind Lib: per block, control-rate panning of every
// input onto the 32 directions, an optional diffuse share and pre-delay, the
// 64-ear convolution, an optional low-frequency mono path, the output gain and
// the output equaliser.
//
// Threads: the parameter store is written by any thread and read by the audio
// thread; each value and its changed flag are atomics. Everything else belongs
// to the audio thread (and to the constructor).
class Implementation : public Lib
{
public:
    static constexpr int numParameters = 19;
    static constexpr int maxBlockSamples = ChannelState::maxBlockSamples;
    static constexpr int numEarChannels = 2 * DirectionSet::numDirections;

    Implementation();

    void setIntSetting(int value) override;
    void process(const std::vector<InputChannel>& inputs, float* left, float* right, int numSamples) override;
    void setParameter(int index, float value) override;
    float getParameter(int index) override;

    // For tests: the renderer's parts as the last block left them.
    const DirectionSet& getDirectionSet() const noexcept { return directions; }
    DUVOKZ::ParametricEQBand& getBand(int b) noexcept { return bands[static_cast<size_t>(b)]; }
    DUVOKZ::ShelvingFilter& getShelf(int s) noexcept { return shelves[static_cast<size_t>(s)]; }
    const BinauralConvolver& getConvolver() const noexcept { return convolver; }
    bool isParameterChangePending(int index) const noexcept;
    float getPreDelayBaseSeconds() const noexcept { return preDelayBaseSeconds; }
    int getTableSampleRate() const noexcept { return tableSampleRate; }

private:
    void processBlock(const std::vector<InputChannel>& inputs, float* left, float* right, int n);
    void prepareBlock(const std::vector<InputChannel>& inputs, int n);
    void resizeChannels(int channels, int n);
    void applySampleRate(int rate);
    void setupDirectionTables();
    void applyEqualiserPreset(int mode);
    bool consume(int index) noexcept { return parameterChanged[static_cast<size_t>(index)].exchange(false); }
    float value(int index) const noexcept { return parameters[static_cast<size_t>(index)].load(); }

    std::array<std::atomic<float>, numParameters> parameters;
    std::array<std::atomic<bool>, numParameters> parameterChanged;
    std::atomic<int> sampleRate { 44100 };
    std::atomic<bool> sampleRateChanged { true };

    float preDelayBaseSeconds = 0.01f;
    int currentSampleRate = 44100;
    int tableSampleRate = 44100;
    DirectionSet directions;
    std::vector<std::unique_ptr<ChannelState>> states;
    std::vector<std::unique_ptr<DUVOKZ::Delay4pInterpolated>> preDelays;

    DUVOKZ::ShelvingFilter lowShelf;
    DUVOKZ::Delay4pInterpolated lowDelay { 32768 };
    std::vector<float> lowSum;

    AlignedRingBuffer inputCopy;
    AlignedRingBuffer directionBuses; // 64 x 4096: direction t in ear channel 2t (both ears read it)
    AlignedRingBuffer diffuseBus;     // 4096: every diffuse direction carries the same sum
    std::array<const float*, numEarChannels> earChannels {};

    BinauralConvolver convolver { numEarChannels };
    std::array<DUVOKZ::ParametricEQBand, 8> bands;
    std::array<DUVOKZ::ShelvingFilter, 2> shelves;

    std::vector<InputChannel> sliceInputs; // offset records for blocks above 4096
    int controlInterval = ChannelState::samplesPerTick;
    int numChannels = 0;
    int blockLength = 0;
};
} // namespace Duvo

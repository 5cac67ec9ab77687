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
    // Whether the last block went through the per-input form, and a switch
    // that keeps every block on the direction form (to compare the two).
    bool isPerInputFormActive() const noexcept { return perInputActive; }
    void allowPerInputForm(bool allowed) noexcept { perInputAllowed = allowed; }
    int getTableSampleRate() const noexcept { return tableSampleRate; }

private:
    // Convolution is linear: while every input's panning rests, each ear is
    // the sum over inputs of the input through its own response (the sum of
    // its directions' filters, each times its gain). Inputs, plus the diffuse
    // sum when it is mixed, are the slots of that per-input form.
    static constexpr int maxPerInputSlots = 16;
    struct PanRecord
    {
        int numInputs = 0;
        bool diffuse = false; // the diffuse sum is a slot after the inputs
        int partitioning = -1;
        int tables = 0;
        float directGain = 1.0f, diffuseGain = 0.0f;
        std::array<int, maxPerInputSlots> triangles {};
        std::array<std::array<float, 3>, maxPerInputSlots> gains {};

        int numSlots() const noexcept { return numInputs + (diffuse ? 1 : 0); }
        // Direction-ear pairs summed into the responses: three per input, every direction for the diffuse slot.
        int numTerms() const noexcept;
        bool operator==(const PanRecord& other) const noexcept;
    };
    bool describePan(PanRecord& record, bool diffuse, float directGain, float diffuseGain, int n) const noexcept;
    // Sums up to `budget` more terms of restingPan into the per-input responses.
    void combineResponses(int budget) noexcept;
    // One term of a pan: the slot, the direction and the gain it adds with.
    struct PanTerm
    {
        int slot, direction;
        float gain;
        bool first; // the slot's first term (inputs) or the direction's first (diffuse)
    };
    PanTerm termOf(const PanRecord& pan, int term) const noexcept;
    // On leaving the per-input form: the direction delay lines summed from the
    // inputs' ones (the same linear mix the buses took), instead of a rebuild
    // from the histories on the next convolution.
    void handDelayLinesBack() noexcept;
    // Direction history samples the per-input blocks left unwritten, remade
    // from the inputs' histories as the buses would have mixed them
    // (perInputPan): those fromAge to toAge samples before the newest taken.
    void restoreDirectionHistories(int fromAge, int toAge) noexcept;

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
    BinauralConvolver inputConvolver { 2 * maxPerInputSlots };
    std::array<const float*, 2 * maxPerInputSlots> inputChannels {};
    PanRecord restingPan; // the panning since restedSamples ago
    PanRecord perInputPan; // the panning of the last per-input block
    int restedSamples = 0;
    int combinedTerms = 0; // of restingPan's, in inputConvolver's responses
    int tablesGeneration = 0;
    bool perInputActive = false;
    // Samples of the direction histories left unwritten since the last restore,
    // and the ages of those the restore left for a set-up (beyond a filter length).
    int skippedDirectionSamples = 0;
    int staleDirectionFrom = 0, staleDirectionTo = 0;
    static constexpr int restoreChunk = 1024;
    bool perInputAllowed = true;

    std::array<DUVOKZ::ParametricEQBand, 8> bands;
    std::array<DUVOKZ::ShelvingFilter, 2> shelves;

    std::vector<InputChannel> sliceInputs; // offset records for blocks above 4096
    int controlInterval = ChannelState::samplesPerTick;
    int numChannels = 0;
    int blockLength = 0;
};
} // namespace Duvo

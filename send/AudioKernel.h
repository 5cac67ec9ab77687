#pragma once

#include "platform/AlignedRingBuffer.h"
#include "framework/core/AudioKernelCommons.h"
#include "platform/GainRamp.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/Signals.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <mutex>

namespace KZ
{
class AudioParameter;
}

namespace Pellis
{
class PluginProcessor;

// The send's audio work: meters what is sent, hands the block to the link
// connection and then outputs the track (pass-through) or the anti-denormal
// floor. Also keeps the settings the About window edits.
class AudioKernel : public KZ::AudioKernelCommons, public KZ::Receiver, public KZ::PluginStateDataSource
{
public:
    struct MeterLevel
    {
        bool alreadyRead = true;
        float peak = 0.0f;
    };

    static constexpr float passThroughSeconds = 0.1f;

    explicit AudioKernel(PluginProcessor& processor);
    ~AudioKernel() override;

    void setSampleRate(int rate) override;
    std::mutex& getLock() override { return lock; }
    void process(int numSamples, bool bypassed, juce::MidiBuffer& midi) override;
    void skipHeldChunk(int numSamples) override;
    void applySettings() override;

    // Editor frame timer, no lock: the highest post-gain peak since the last
    // read, then marked read. A channel the send does not have reads silent.
    MeterLevel getMeterLevel(int channel) noexcept;
    int getNumMeters() const noexcept { return numMeters.load(); }

    // Set by the processor once its parameters exist, before any block.
    void setGainParameter(KZ::AudioParameter* parameter) noexcept { gainParameter = parameter; }

    void setSampleDelay(int samples) noexcept;
    int getSampleDelay() const noexcept { return sampleDelay.load(); }

    // Clamped to the gain range and saved at once; new instances start from it.
    void setDefaultGain(float gainDb);
    float getDefaultGain() const noexcept { return defaultGain.load(); }

    KZ::ParameterSet saveState(bool slotPart) override;
    void restoreState(KZ::PluginStateHandler& handler, bool slotPart) override;

    // The settings file every instance of the send reads at construction.
    static juce::PropertiesFile::Options settingsOptions();

    // Set by the editor's pass-through button and by state restore.
    std::atomic<bool> passThrough { false };

private:
    struct Meter
    {
        std::atomic<bool> read { true };
        std::atomic<float> peak { 0.0f };
    };

    PluginProcessor& owner;
    // Held for the whole audible part of a block.
    std::mutex lock;
    AlignedRingBuffer scratch { maxChunkSamples, 0.0f };
    GainRamp passThroughRamp;
    float passThroughTarget = 0.0f; // audio thread: the ramp's last target
    // Written on the audio thread, read by the editor; a torn pair only shows a stale level.
    std::array<Meter, maxChannels> meters;
    std::atomic<int> numMeters { 0 };
    int lastInputs = 0;
    int lastOutputs = 0;
    KZ::AudioParameter* gainParameter = nullptr;
    std::atomic<int> sampleDelay { 0 };
    std::atomic<float> defaultGain { 0.0f };
};
} // namespace Pellis

#pragma once

#include "framework/core/AudioKernelCommons.h"
#include "framework/core/Signals.h"

#include <atomic>
#include <mutex>

class PluginProcessor;

// The product's audio work. For now it passes its inputs through unchanged.
// Three readiness flags pause the whole road (silence) while other parts
// rebuild what it reads; the audio thread reads them every chunk.
class AudioKernel : public KZ::AudioKernelCommons, public KZ::Receiver
{
public:
    explicit AudioKernel(PluginProcessor& processor);

    // Cleared while the reverb's set-up is rebuilt.
    std::atomic<bool> engineReady { true };
    // Cleared around a configuration change of the MPEG-H hand-over.
    std::atomic<bool> mpeghReady { true };
    // Follows the connection manager: false while a send's configuration is applied.
    std::atomic<bool> linkReady { true };

    bool isReady() const noexcept { return engineReady.load() && mpeghReady.load() && linkReady.load(); }

    void setSampleRate(int rate) override;
    std::mutex& getLock() override { return lock; }
    void process(int numSamples, bool bypassed, juce::MidiBuffer& midi) override;
    void applySettings() override;

private:
    PluginProcessor& owner;
    std::mutex lock;
};

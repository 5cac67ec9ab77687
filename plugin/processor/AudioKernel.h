#pragma once

#include "framework/core/AudioKernelCommons.h"
#include "framework/core/Signals.h"

#include <mutex>

class PluginProcessor;

// The product's audio work. For now it passes its inputs through unchanged.
class AudioKernel : public KZ::AudioKernelCommons, public KZ::Receiver
{
public:
    explicit AudioKernel(PluginProcessor& processor);

    void setSampleRate(int rate) override;
    std::mutex& getLock() override { return lock; }
    void process(int numSamples, bool bypassed, juce::MidiBuffer& midi) override;
    void applySettings() override;

private:
    PluginProcessor& owner;
    std::mutex lock;
};

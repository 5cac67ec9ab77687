#include "plugin/processor/AudioKernel.h"

#include "plugin/processor/PluginProcessor.h"

#include <algorithm>

AudioKernel::AudioKernel(PluginProcessor& processor)
    : KZ::AudioKernelCommons(processor), owner(processor)
{
}

void AudioKernel::setSampleRate(int rate)
{
    std::lock_guard<std::mutex> guard(lock);
    KZ::AudioKernelCommons::setSampleRate(rate);
}

void AudioKernel::process(int numSamples, bool, juce::MidiBuffer&)
{
    // Fixed order on the audio road: kernel lock, then the hand-over's mutex.
    const std::lock_guard<std::mutex> guard(lock);
    const std::lock_guard<std::mutex> handOver(owner.getMpeghManager().getMutex());
    if (! isReady())
    {
        for (auto& buffer : channelBuffers)
            std::fill(buffer.data(), buffer.data() + numSamples, 0.0f);
        return;
    }
    // The inputs already sit in the first channel buffers: passing them
    // through means leaving them there.
}

void AudioKernel::applySettings()
{
    settingsChanged.exchange(false);
}

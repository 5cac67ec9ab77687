#include "plugin/processor/AudioKernel.h"

#include "platform/VectorMath.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

#include <algorithm>

AudioKernel::AudioKernel(PluginProcessor& processor)
    : KZ::AudioKernelCommons(processor), owner(processor)
{
}

void AudioKernel::setSampleRate(int rate)
{
    const std::lock_guard<std::mutex> guard(lock);
    KZ::AudioKernelCommons::setSampleRate(rate);
    // The processor's base makes the kernel before the managers exist.
    if (! owner.hasManagers())
        return;
    auto& engine = owner.getReverbManager().getEngine();
    engine.setNonRealtime(owner.isNonRealtime());
    engine.setSamplingFrequency(static_cast<double>(rate));
    owner.getOutputChannelLayoutManager().setOutputSampleRate(rate);
    owner.getSourcesManager().setSampleRate(static_cast<double>(rate));
}

std::int64_t AudioKernel::readHostPosition()
{
    // Those hosts give no usable position; the sends line up by their delays.
    if (owner.runsAsAax())
        return 0;
    if (auto* head = owner.getPlayHead())
        if (const auto info = head->getPosition())
            if (const auto samples = info->getTimeInSamples())
                lastPosition = *samples;
    return lastPosition;
}

void AudioKernel::process(int numSamples, bool, juce::MidiBuffer&)
{
    const int n = std::clamp(numSamples, 0, ReverbManager::maxChunkSamples);
    // Fixed order on the audio road: kernel lock, then the hand-over's mutex.
    const std::lock_guard<std::mutex> guard(lock);
    auto& mpegh = owner.getMpeghManager();
    const std::lock_guard<std::mutex> handOver(mpegh.getMutex());
    if (! isReady() || n == 0)
    {
        for (auto& buffer : channelBuffers)
            std::fill(buffer.data(), buffer.data() + n, 0.0f);
        return;
    }

    for (auto& buffer : channelBuffers)
    {
        float* data = buffer.data();
        for (int i = 0; i < n; ++i)
            data[i] += (i & 1) == 0 ? antiDenormal : -antiDenormal;
    }

    const auto position = readHostPosition();
    auto& sources = owner.getSourcesManager();
    const int numInputs = std::min(numInputChannels, static_cast<int>(channelBuffers.size()));
    for (int c = 0; c < numInputs; ++c)
        inputPointers[static_cast<size_t>(c)] = channelBuffers[static_cast<size_t>(c)].data();
    {
        auto& link = owner.getConnectionManager();
        const std::lock_guard<std::mutex> intake(link.getMutex());
        link.collectSendAudio(position, owner.getInstanceId());
        sources.processObjects(inputPointers.data(), numInputs, n);
    }

    auto& reverb = owner.getReverbManager();
    reverb.processReverb(sources.getObjectBlocks(), n);
    auto& output = owner.getOutputChannelLayoutManager();
    auto& wetBuffer = reverb.getWetBuffer();
    output.renderOutputStage(wetBuffer, n);

    const int numSpeakers = static_cast<int>(output.getSpeakers().size());
    const int rendered = output.getOutputFormat() > 0 ? 2 : numSpeakers;
    const float* wet = wetBuffer.data();
    const bool handedOver = mpegh.sendToMpeghInstance(wet, numSpeakers, n);
    const int copied = handedOver ? 0 : std::min(rendered, static_cast<int>(channelBuffers.size()));
    for (int k = 0; k < copied; ++k)
        Platform::copy(wet + static_cast<size_t>(k) * static_cast<size_t>(n), channelBuffers[static_cast<size_t>(k)].data(),
                       n);
    for (size_t k = static_cast<size_t>(copied); k < channelBuffers.size(); ++k)
        std::fill(channelBuffers[k].data(), channelBuffers[k].data() + n, 0.0f);
}

void AudioKernel::applySettings()
{
    settingsChanged.exchange(false);
}

#include "framework/core/AudioKernelCommons.h"

#include "framework/core/PluginProcessorCommons.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace KZ
{
namespace
{
constexpr float muteGlideSeconds = 0.02f;
}

AudioKernelCommons::AudioKernelCommons(PluginProcessorCommons& owner)
    : processor(&owner), outputGain(std::make_unique<GainRamp>())
{
    outputGain->setSampleRate(44100.0f);
    outputGain->setCurrent(1.0f);
    outputGain->setTarget(1.0f, muteGlideSeconds);
}

AudioKernelCommons::~AudioKernelCommons() = default;

void AudioKernelCommons::setChannelCounts(int numInputs, int numOutputs)
{
    numInputChannels = std::clamp(numInputs, 0, maxChannels);
    numOutputChannels = std::clamp(numOutputs, 0, maxChannels);
}

void AudioKernelCommons::setSampleRate(int rate)
{
    outputGain->setSampleRate(static_cast<float>(rate));
    sampleRate = rate;
    settingsChanged = true;
}

void AudioKernelCommons::prepareFromProcessor(int maximumBlock)
{
    setChannelCounts(processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    setSampleRate(static_cast<int>(processor->getLastSampleRate()));
    settingsChanged = true;
    // Size the working buffers here, so the first block does not allocate on the audio thread.
    ensureChannelBuffers();
    // A restore the host posted just before must be in what starts over.
    renderedOffline = isNonRealtime();
    if (renderedOffline)
        waitForStateOffline();
    restartAudio(std::clamp(maximumBlock, 1, maxChunkSamples));
    restartedByPrepare = true;
}

void AudioKernelCommons::restartAudio(int)
{
    outputGain->setCurrent(outputGain->getTarget());
}

void AudioKernelCommons::ensureChannelBuffers()
{
    const auto needed = static_cast<size_t>(std::max(numInputChannels, numOutputChannels));
    if (channelBuffers.size() != needed
        || (! channelBuffers.empty() && channelBuffers.front().getSize() != maxChunkSamples))
        channelBuffers.resize(needed, AlignedRingBuffer(maxChunkSamples, 0.0f));
}

void AudioKernelCommons::setOutputMuted(bool muted)
{
    outputGain->setTarget(muted ? 0.0f : 1.0f, muteGlideSeconds);
}

bool AudioKernelCommons::renderedWithin(juce::uint32 ms) const noexcept
{
    const auto last = lastRenderMs.load();
    return last != 0 && juce::Time::getMillisecondCounter() - last <= ms;
}

bool AudioKernelCommons::isNonRealtime() const noexcept
{
    return processor != nullptr && processor->isNonRealtime();
}

void AudioKernelCommons::waitForStateOffline() noexcept
{
    // A restore posted to the message thread counts as begun: the block after
    // a host's restore renders with the restored state. A block rendered on
    // the message thread itself cannot wait for it.
    const auto posted = [this] { return processor != nullptr && processor->isRestorePending(); };
    if (! isAudioHeld() && ! posted())
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;
    int waited = 0;
    for (; (isAudioHeld() || posted()) && waited < maxOfflineHoldMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A message thread that never gets to it must not stall every later block.
    if (waited >= maxOfflineHoldMs && processor != nullptr)
        processor->abandonPendingRestore();
}

void AudioKernelCommons::restartForOfflineRender(int numSamples) noexcept
{
    // In line: offline nobody listens, and the offline room builds run here
    // too. A wait for the message thread would hold the host's render cycle.
    try
    {
        restartAudio(std::clamp(numSamples, 1, maxChunkSamples));
    }
    catch (...)
    {
        // Out of memory: the render goes on from where the road is.
    }
}

bool AudioKernelCommons::hostIsPlaying() const
{
    if (processor == nullptr)
        return false;
    if (auto* head = processor->getPlayHead())
        if (const auto position = head->getPosition())
            return position->getIsPlaying();
    return false;
}

void AudioKernelCommons::setInputChannel(int index, const float* data) noexcept
{
    if (index >= 0 && index < maxChannels)
        inputChannels[static_cast<size_t>(index)] = data;
}

void AudioKernelCommons::setOutputChannel(int index, float* data) noexcept
{
    if (index >= 0 && index < maxChannels)
        outputChannels[static_cast<size_t>(index)] = data;
}

void AudioKernelCommons::renderBlock(int numSamples, bool bypassed, juce::MidiBuffer& midi)
{
    // Normally sized by prepareFromProcessor already; only a channel change
    // without a new prepare makes this allocate.
    ensureChannelBuffers();

    if (channelBuffers.empty())
        return;

    if (settingsChanged.load())
        applySettings();

    if (numSamples <= 0)
        return;
    lastRenderMs.store(std::max<juce::uint32>(1, juce::Time::getMillisecondCounter()));

    const bool offline = isNonRealtime();
    const bool playing = offline && hostIsPlaying();
    if (offline)
    {
        waitForStateOffline();
        if (! renderedOffline || (playing && ! renderedPlaying && ! restartedByPrepare))
            restartForOfflineRender(numSamples);
    }
    renderedOffline = offline;
    renderedPlaying = playing;
    restartedByPrepare = false;
    if (isAudioHeld())
    {
        for (int i = 0; i < numOutputChannels; ++i)
            if (float* destination = outputChannels[static_cast<size_t>(i)])
                std::fill(destination, destination + numSamples, 0.0f);
        for (int offset = 0; offset < numSamples; offset += maxChunkSamples)
        {
            chunkOffset = offset;
            skipHeldChunk(std::min(numSamples - offset, maxChunkSamples));
        }
        return;
    }

    float* gains = gainBuffer.data();
    for (int offset = 0; offset < numSamples; offset += maxChunkSamples)
    {
        const int length = std::min(numSamples - offset, maxChunkSamples);
        const auto byteCount = sizeof(float) * static_cast<size_t>(length);

        for (int i = 0; i < numInputChannels; ++i)
        {
            const float* source = inputChannels[static_cast<size_t>(i)];
            float* destination = channelBuffers[static_cast<size_t>(i)].data();
            if (source != nullptr)
                std::memcpy(destination, source + offset, byteCount);
            else
                std::memset(destination, 0, byteCount);
        }
        for (size_t i = static_cast<size_t>(numInputChannels); i < channelBuffers.size(); ++i)
            std::memset(channelBuffers[i].data(), 0, byteCount);

        for (int i = 0; i < numOutputChannels; ++i)
            outputRows[static_cast<size_t>(i)] = channelBuffers[static_cast<size_t>(i)].data();

        chunkOffset = offset;
        process(length, bypassed, midi);

        // A ramp at rest costs two steps per chunk instead of one per sample.
        bool unity = false;
        const float first = outputGain->next(true);
        if (first == 0.0f)
            std::fill(gains, gains + length, 0.0f);
        else
        {
            const float second = outputGain->next(true);
            unity = second == 1.0f;
            if (! unity)
                for (int j = 0; j < length; ++j)
                    gains[j] = outputGain->next(true);
        }

        for (int i = 0; i < numOutputChannels; ++i)
        {
            float* destination = outputChannels[static_cast<size_t>(i)];
            if (destination == nullptr)
                continue;
            const float* row = outputRows[static_cast<size_t>(i)];
            if (row == nullptr)
                Platform::fill(0.0f, destination + offset, length);
            else if (unity)
                Platform::copy(row, destination + offset, length); // x * 1 is x
            else
                Platform::multiply(row, gains, destination + offset, length);
        }
    }
}
} // namespace KZ

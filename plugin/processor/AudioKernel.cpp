#include "plugin/processor/AudioKernel.h"

#include "link/ConnectionManager.h"
#include "platform/VectorMath.h"
#include "plugin/model/AudioChunk.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

#include <algorithm>
#include <cmath>

AudioKernel::AudioKernel(PluginProcessor& processor)
    : KZ::AudioKernelCommons(processor), owner(processor)
{
}

void AudioKernel::connectStages(const Stages& road)
{
    const std::lock_guard<std::mutex> guard(lock);
    stages.emplace(road);
}

void AudioKernel::disconnectStages()
{
    const std::lock_guard<std::mutex> guard(lock);
    stages.reset();
}

void AudioKernel::setSampleRate(int rate)
{
    const std::lock_guard<std::mutex> guard(lock);
    KZ::AudioKernelCommons::setSampleRate(rate);
    // The processor's base makes the kernel before the stages exist.
    if (! stages)
        return;
    auto& engine = stages->reverb.getEngine();
    engine.setNonRealtime(owner.isNonRealtime());
    engine.setSamplingFrequency(static_cast<double>(rate));
    stages->output.setOutputSampleRate(rate);
    stages->objects.setSampleRate(static_cast<double>(rate));
}

void AudioKernel::restartAudio(int expectedChunk)
{
    KZ::AudioKernelCommons::restartAudio(expectedChunk);
    const std::lock_guard<std::mutex> guard(lock);
    if (! stages)
        return;
    stages->reverb.getEngine().restart();
    stages->objects.restartObjects();
    stages->output.restartOutputStage(expectedChunk);
    auto& wet = stages->reverb.getWetBuffer();
    Platform::fill(wet.getFillValue(), wet.data(), wet.getSize());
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

std::int64_t AudioKernel::chunkPosition()
{
    // The host's position is its block's: a chunk further in starts later.
    return owner.runsAsAax() ? 0 : readHostPosition() + getOffsetInHostBlock();
}

void AudioKernel::skipHeldChunk(int numSamples)
{
    // The sends' timeline goes on while a state is applied; the road itself is off limits.
    auto& link = owner.getConnectionManager();
    const std::lock_guard<std::mutex> intake(link.getMutex());
    link.skipSendAudio(chunkPosition(), numSamples, owner.getInstanceId());
}

void AudioKernel::silence(int n) noexcept
{
    for (auto& buffer : channelBuffers)
        std::fill(buffer.data(), buffer.data() + n, 0.0f);
}

float AudioKernel::mendInput(float* data, int n, float peak) noexcept
{
    // One NaN or infinity spreads through every sum of the room and would
    // silence the whole output: such a channel is silence for the chunk.
    if (std::isnan(peak))
    {
        Platform::fill(0.0f, data, n);
        return 0.0f;
    }
    Platform::thresholdAbove(maxInputMagnitude, maxInputMagnitude, data, n);
    Platform::thresholdBelow(-maxInputMagnitude, -maxInputMagnitude, data, n);
    return maxInputMagnitude;
}

void AudioKernel::process(int numSamples, bool, juce::MidiBuffer&)
{
    const int n = std::clamp(numSamples, 0, maxChunkSamples);
    // Fixed order on the audio road: kernel lock, then the hand-over's mutex.
    const std::lock_guard<std::mutex> guard(lock);
    if (! stages)
        return silence(n);
    auto& road = *stages;
    const std::lock_guard<std::mutex> handOverLock(road.handOver.getMutex());
    if (n == 0)
        return;
    if (! isReady())
    {
        const std::lock_guard<std::mutex> intake(road.intake.getMutex());
        road.intake.skipSendAudio(chunkPosition(), n, owner.getInstanceId());
        return silence(n);
    }

    // Host input the road cannot carry is mended first: ordinary input passes
    // bit for bit. The engine treats the offset below as silence; while it
    // idles, exact zeros stay zeros so that the stages can tell (the channels
    // beyond the inputs start every chunk at zero).
    const int numInputs = std::min(numInputChannels, static_cast<int>(channelBuffers.size()));
    bool inputSilent = skipWhileIdle && road.reverb.engineIsIdle();
    for (int c = 0; c < numInputs; ++c)
    {
        float* data = channelBuffers[static_cast<size_t>(c)].data();
        float peak = Platform::maximumAbsoluteOrNaN(data, n);
        if (! (peak <= maxInputMagnitude))
            peak = mendInput(data, n, peak);
        inputSilent = inputSilent && peak == 0.0f;
    }

    for (auto& buffer : channelBuffers)
    {
        if (inputSilent)
            break;
        // In pairs (x - a is x + (-a)), so that the loop runs in vectors.
        float* data = buffer.data();
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            data[i] += antiDenormal;
            data[i + 1] -= antiDenormal;
        }
        if (i < n)
            data[i] += antiDenormal;
    }

    AudioChunk chunk;
    chunk.numSamples = n;
    chunk.hostTimeSamples = readHostPosition();
    chunk.renderLevel = road.handOver.getRenderLevel();
    chunk.handOverActive = road.handOver.isHandOverActive();
    chunk.inputSilent = inputSilent;

    for (int c = 0; c < numInputs; ++c)
        inputPointers[static_cast<size_t>(c)] = channelBuffers[static_cast<size_t>(c)].data();
    {
        const std::lock_guard<std::mutex> intake(road.intake.getMutex());
        road.intake.collectSendAudio(owner.runsAsAax() ? 0 : chunk.hostTimeSamples + getOffsetInHostBlock(), n,
                                     owner.getInstanceId());
        road.objects.processObjects(inputPointers.data(), numInputs, chunk);
    }

    road.reverb.processReverb(road.objects.getObjectBlocks(), n);
    auto& wetBuffer = road.reverb.getWetBuffer();
    road.output.renderOutputStage(wetBuffer, n, skipWhileIdle ? road.reverb.getSilentChannels() : 0);

    const int numSpeakers = static_cast<int>(road.output.getSpeakers().size());
    const int rendered = road.output.getOutputFormat() > 0 ? 2 : numSpeakers;
    const float* wet = wetBuffer.data();
    const auto delivery = road.handOver.sendToMpeghInstance(wet, numSpeakers, chunk);
    if (delivery == MPEGHManager::Delivery::awaitingLayout)
        road.reverb.getEngine().reset();

    // The rendered channels go out from where the output stage left them; the
    // rest, and everything while the program takes the chunk, is silence.
    const int handedBack = delivery == MPEGHManager::Delivery::notTaken
                               ? std::min(rendered, static_cast<int>(channelBuffers.size()))
                               : 0;
    for (int k = 0; k < numOutputChannels; ++k)
        outputRows[static_cast<size_t>(k)] =
            k < handedBack ? wet + static_cast<size_t>(k) * static_cast<size_t>(n) : nullptr;
}

void AudioKernel::applySettings()
{
    settingsChanged.exchange(false);
}

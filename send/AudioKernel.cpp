#include "send/AudioKernel.h"

#include "framework/core/AudioParameter.h"
#include "framework/core/PluginStateHandler.h"
#include "framework/core/SettingsFile.h"
#include "framework/core/UserFolders.h"
#include "platform/VectorMath.h"
#include "send/PluginParameterList.h"
#include "send/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pellis
{
namespace
{
const juce::Identifier& passThroughKey() { static const juce::Identifier id { "passthrough" }; return id; }
const juce::Identifier& delayKey() { static const juce::Identifier id { "delay" }; return id; }
const char* const defaultGainKey = "defaultgain";
constexpr int settingsSaveDelayMs = 3000;

} // namespace

juce::PropertiesFile::Options AudioKernel::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tessaril Pellis";
    options.filenameSuffix = "settings";
    // JUCE puts a Linux settings file under the home folder itself; ours goes
    // to the user's settings folder (an absolute folder name is taken as is).
    options.folderName = KZ::userConfigFolder().getChildFile("Morvane Audio").getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = settingsSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

AudioKernel::AudioKernel(PluginProcessor& processor)
    : KZ::AudioKernelCommons(processor), KZ::PluginStateDataSource(processor.stateHandler.get()), owner(processor)
{
    passThroughRamp.setSampleRate(44100.0f);
    passThroughRamp.setTarget(0.0f, 0.0f, true);

    if (! KZ::isReadableSettingsFile(settingsOptions().getDefaultFile()))
        return;
    const juce::PropertiesFile settings(settingsOptions());
    if (settings.containsKey(defaultGainKey))
    {
        // A hand-edited value keeps to the gain's range; a non-number falls back to 0 dB.
        const auto value = static_cast<float>(settings.getDoubleValue(defaultGainKey, 0.0));
        defaultGain = std::isfinite(value) ? std::clamp(value, PluginParameterList::minimumGainDb,
                                                        PluginParameterList::maximumGainDb)
                                           : 0.0f;
    }
}

AudioKernel::~AudioKernel() = default;

void AudioKernel::setSampleRate(int rate)
{
    const std::lock_guard<std::mutex> guard(lock);
    KZ::AudioKernelCommons::setSampleRate(rate);
    passThroughRamp.setSampleRate(static_cast<float>(rate));
}

void AudioKernel::applySettings()
{
    settingsChanged.exchange(false);
}

void AudioKernel::process(int numSamples, bool bypassed, juce::MidiBuffer&)
{
    auto& connection = owner.getConnection();
    if (numInputChannels != lastInputs || numOutputChannels != lastOutputs)
    {
        lastInputs = numInputChannels;
        lastOutputs = numOutputChannels;
        // The announcement itself belongs to the message thread.
        connection.channelLayoutChanged(numInputChannels);
    }

    if (bypassed)
        return;

    const std::lock_guard<std::mutex> guard(lock);
    const int n = std::clamp(numSamples, 0, maxChunkSamples);
    if (n == 0)
        return;
    const int channels = std::min(static_cast<int>(channelBuffers.size()), maxChannels);

    // A new meter starts unread at 0.
    for (int c = numMeters.load(); c < channels; ++c)
    {
        meters[static_cast<size_t>(c)].peak = 0.0f;
        meters[static_cast<size_t>(c)].read = false;
    }
    numMeters = channels;

    const float gainDb = gainParameter != nullptr ? gainParameter->getConvertedValue() : 0.0f;
    const float gain = std::pow(10.0f, 0.05f * gainDb);
    for (int c = 0; c < channels; ++c)
    {
        auto& meter = meters[static_cast<size_t>(c)];
        const float peak = Platform::maximumAbsolute(channelBuffers[static_cast<size_t>(c)].data(), n) * gain;
        const float old = meter.read.load() ? 0.0f : meter.peak.load();
        meter.peak = std::max(old, peak);
        meter.read = false;
    }

    connection.pushAudioBlock(channelBuffers, numInputChannels, n);

    // A mono track on a wider output is heard on every side, as the dry path does.
    if (numInputChannels == 1)
        for (int c = 1; c < std::min(numOutputChannels, channels); ++c)
            Platform::copy(channelBuffers[0].data(), channelBuffers[static_cast<size_t>(c)].data(), n);

    // Re-targeted only when the switch moved, so the ramp is linear and lands.
    const bool on = passThrough.load();
    const float target = on ? 1.0f : 0.0f;
    if (target != passThroughTarget)
    {
        passThroughRamp.setTarget(target, passThroughSeconds);
        passThroughTarget = target;
    }
    float* values = scratch.data();
    passThroughRamp.fill(values, n);
    // Only a track that is passed through whole is passed as it is: NaN and
    // infinities times a fading or closed ramp are not silence, so they go.
    const bool whole = on && values[0] == 1.0f && values[n - 1] == 1.0f;
    for (int c = 0; c < channels; ++c)
    {
        float* data = channelBuffers[static_cast<size_t>(c)].data();
        if (! on && values[0] == 0.0f && values[n - 1] == 0.0f)
            Platform::fill(0.0f, data, n);
        else if (! whole)
        {
            Platform::multiplyInPlace(values, data, n);
            for (int i = 0; i < n; ++i)
                data[i] = std::fabs(data[i]) <= std::numeric_limits<float>::max() ? data[i] : 0.0f;
        }
    }

    // Off, the track hears a floor that alternates in sign from sample to
    // sample, so it never builds up an offset, and keeps later stages out of denormals.
    if (! on)
    {
        const float level = std::pow(0.1f, 7.0f);
        for (int i = 0; i < n; ++i)
            values[i] = (i & 1) == 0 ? level : -level;
        for (int c = 0; c < channels; ++c)
            Platform::addInPlace(values, channelBuffers[static_cast<size_t>(c)].data(), n);
    }
}

void AudioKernel::skipHeldChunk(int)
{
    owner.getConnection().blockHeld();
}

AudioKernel::MeterLevel AudioKernel::getMeterLevel(int channel) noexcept
{
    if (channel < 0 || channel >= numMeters.load())
        return {};
    auto& meter = meters[static_cast<size_t>(channel)];
    MeterLevel level;
    level.alreadyRead = meter.read.load();
    level.peak = meter.peak.load();
    meter.read = true;
    return level;
}

void AudioKernel::setSampleDelay(int samples) noexcept
{
    sampleDelay = std::max(0, samples);
}

void AudioKernel::setDefaultGain(float gainDb)
{
    const float value = std::isfinite(gainDb)
                            ? std::clamp(gainDb, PluginParameterList::minimumGainDb, PluginParameterList::maximumGainDb)
                            : 0.0f;
    defaultGain = value;
    // A settings file that cannot be read is left as it is: the value holds for this session.
    if (! KZ::isReadableSettingsFile(settingsOptions().getDefaultFile()))
        return;
    // Opened for the call only: closing it saves at once.
    juce::PropertiesFile settings(settingsOptions());
    settings.setValue(defaultGainKey, static_cast<double>(value));
    settings.saveIfNeeded();
}

KZ::ParameterSet AudioKernel::saveState(bool slotPart)
{
    KZ::ParameterSet items;
    items.clear();
    if (slotPart)
        return items;
    items.add(passThroughKey(), {}, passThrough.load() ? "1" : "0");
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_AAX)
        items.add(delayKey(), {}, juce::String(sampleDelay.load()));
    return items;
}

void AudioKernel::restoreState(KZ::PluginStateHandler& handler, bool slotPart)
{
    if (slotPart)
        return;
    const auto [hasPassThrough, passThroughText] = handler.getStateValue(false, passThroughKey(), {});
    if (hasPassThrough)
        passThrough = passThroughText.getIntValue() != 0;
    if (owner.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return;
    const auto [hasDelay, delayText] = handler.getStateValue(false, delayKey(), {});
    if (hasDelay)
    {
        // Read wide, so a huge number clamps instead of wrapping negative.
        const auto samples = std::clamp<juce::int64>(delayText.getLargeIntValue(), 0,
                                                     std::numeric_limits<int>::max());
        setSampleDelay(static_cast<int>(samples));
    }
}
} // namespace Pellis

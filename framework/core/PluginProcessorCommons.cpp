#include "framework/core/PluginProcessorCommons.h"

#include "framework/core/AudioParameter.h"
#include "framework/core/UntrustedXml.h"
#include "platform/FlushToZero.h"

#include <algorithm>
#include <cstring>

namespace KZ
{
PluginProcessorCommons::PluginProcessorCommons(const BusesProperties& buses, const juce::String& name)
    : juce::AudioProcessor(buses), productName(name)
{
    hostType = static_cast<int>(juce::PluginHostType().type);
    setLatencySamples(0);
    stateHandler = std::make_unique<PluginStateHandler>(this);
    dryDelayLines.reserve(maxHostChannels);
    for (int i = 0; i < maxHostChannels; ++i)
        dryDelayLines.push_back(std::make_unique<AlignedRingBuffer>(dryDelayLength, 0.0f));
}

void PluginProcessorCommons::startStateTimer()
{
    startTimer(stateTimerMs);
}

void PluginProcessorCommons::stopStateTimer()
{
    stopTimer();
}

PluginProcessorCommons::~PluginProcessorCommons()
{
    alive->store(false);
    stopTimer();
    disconnectAll();
}

juce::String PluginProcessorCommons::getStateTag() const
{
    return productName.removeCharacters(" ") + "_pluginstate";
}

void PluginProcessorCommons::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int outputs = std::max(0, getTotalNumOutputChannels());
    processedRows = std::make_unique<AlignedRingBuffer>(outputs * AudioKernelCommons::maxChunkSamples, 0.0f);
    bypassFadeLength = bypassFadePosition = static_cast<int>(sampleRate) / 10;
    lastSampleRate = sampleRate;
    if (auto* kernel = getAudioKernel())
        kernel->prepareFromProcessor(maximumExpectedSamplesPerBlock);
}

double PluginProcessorCommons::getTailLengthSeconds() const
{
    if (auto* kernel = getAudioKernel())
        return static_cast<double>(kernel->getTailLengthSeconds());
    return 0.0;
}

void PluginProcessorCommons::numChannelsChanged()
{
    if (auto* kernel = getAudioKernel())
        kernel->setChannelCounts(getTotalNumInputChannels(), getTotalNumOutputChannels());
    channelsChanged();
}

void PluginProcessorCommons::updateTrackProperties(const TrackProperties& properties)
{
    trackName = properties.name;
    trackColour = properties.colour;
    // Audio Unit hosts prefix the send plug-in's name to the track name.
    static const juce::String sendMarker = "Tessaril Pellis/";
    if (wrapperType == wrapperType_AudioUnit && trackName.contains(sendMarker))
        trackName = trackName.length() <= sendMarker.length() ? juce::String()
                                                              : trackName.substring(sendMarker.length());
    trackPropertiesChanged();
}

void PluginProcessorCommons::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processWholeBlock(buffer, midi, false);
}

void PluginProcessorCommons::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processWholeBlock(buffer, midi, true);
}

void PluginProcessorCommons::processWholeBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                               bool bypassPath)
{
    const Platform::ScopedFlushToZero noDenormals;
    blockProcessed = true;

    auto* kernel = getAudioKernel();
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min(buffer.getNumChannels(), maxHostChannels);
    const int outputs = getTotalNumOutputChannels();

    // Without prepareToPlay there is nowhere to render; silence beats garbage.
    if (kernel == nullptr || processedRows == nullptr
        || processedRows->getSize() < outputs * AudioKernelCommons::maxChunkSamples || bypassFadeLength <= 0)
    {
        buffer.clear();
        return;
    }

    const double currentRate = getSampleRate();
    if (currentRate > 0.0 && currentRate != lastSampleRate)
    {
        lastSampleRate = currentRate;
        kernel->setSampleRate(static_cast<int>(lastSampleRate));
    }

    if (bypassFadeNeedsReset)
    {
        bypassFadePosition = bypassFadeLength;
        bypassFadeNeedsReset = false;
    }

    // The one place the host block is cut: the dry line holds latency + piece
    // samples, and the kernel and a processed row one chunk.
    const int latency = std::clamp(getLatencySamples(), 0, dryDelayLength - 1);
    const int pieceLimit = latency > 0 ? std::min(AudioKernelCommons::maxChunkSamples, dryDelayLength - latency)
                                   : AudioKernelCommons::maxChunkSamples;

    float* const* channels = buffer.getArrayOfWritePointers();
    for (int offset = 0; offset < numSamples; offset += pieceLimit)
    {
        const int length = std::min(pieceLimit, numSamples - offset);
        for (int i = 0; i < numChannels; ++i)
            pieceChannels[static_cast<size_t>(i)] = channels[i] + offset;
        kernel->setPieceOffset(offset);
        processPiece(pieceChannels.data(), numChannels, length, latency, midi, bypassPath);
    }
}

void PluginProcessorCommons::processPiece(float* const* channels, int numChannels, int numSamples, int latency,
                                          juce::MidiBuffer& midi, bool bypassPath)
{
    auto* kernel = getAudioKernel();
    const int inputs = std::min({ getTotalNumInputChannels(), numChannels, AudioKernelCommons::maxChannels });
    const int outputs = std::min({ getTotalNumOutputChannels(), numChannels, AudioKernelCommons::maxChannels });
    float* wet = processedRows->data();
    // Nothing of the dry signal is heard: the kernel renders into the host's
    // channels, after it has taken its inputs from them.
    const bool fullyProcessed = ! bypassPath && bypassFadePosition >= bypassFadeLength;

    for (int i = 0; i < inputs; ++i)
        kernel->setInputChannel(i, channels[i]);
    for (int i = 0; i < outputs; ++i)
        kernel->setOutputChannel(i, fullyProcessed ? channels[i]
                                                   : wet + static_cast<size_t>(i) * static_cast<size_t>(numSamples));
    // A buffer short of channels: an earlier piece's pointers must not be written through.
    for (int i = outputs; i < std::min(getTotalNumOutputChannels(), AudioKernelCommons::maxChannels); ++i)
        kernel->setOutputChannel(i, nullptr);

    if (latency >= 1)
        for (int i = 0; i < numChannels; ++i)
        {
            auto& line = *dryDelayLines[static_cast<size_t>(i)];
            line.setReadPosition(line.getWritePosition() - latency);
            line.write(channels[i], numSamples);
        }

    kernel->renderBlock(numSamples, bypassPath && bypassFadePosition == 0, midi);

    // The channels beyond the outputs carry the delayed dry signal either way.
    if (latency >= 1)
        for (int i = fullyProcessed ? outputs : 0; i < numChannels; ++i)
            dryDelayLines[static_cast<size_t>(i)]->read(channels[i], numSamples, false);
    if (fullyProcessed)
        return;

    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 2 && numChannels >= 2)
        std::memcpy(channels[1], channels[0], sizeof(float) * static_cast<size_t>(numSamples));

    if (bypassPath && bypassFadePosition < 1)
        return; // fully dry: the buffer already holds the delayed dry signal

    // Cross-fade: towards processed (+1 per sample) or towards dry (-1); every
    // channel starts from the same position.
    const int stepPerSample = bypassPath ? -1 : 1;
    const float length = static_cast<float>(bypassFadeLength);
    const int start = bypassFadePosition;
    int position = start;
    for (int i = 0; i < outputs; ++i)
    {
        const float* row = wet + static_cast<size_t>(i) * static_cast<size_t>(numSamples);
        float* out = channels[i];
        position = start;
        for (int j = 0; j < numSamples; ++j)
        {
            position = std::clamp(position + stepPerSample, 0, bypassFadeLength);
            const float g = static_cast<float>(position) / length;
            out[j] = (1.0f - g) * out[j] + g * row[j];
        }
    }
    if (outputs > 0)
        bypassFadePosition = position;
}

void PluginProcessorCommons::getStateInformation(juce::MemoryBlock& destination)
{
    {
        const std::lock_guard<std::mutex> guard(pendingStateLock);
        if (pendingState != nullptr)
        {
            copyXmlToBinary(*pendingState, destination);
            return;
        }
    }
    juce::XmlElement root(getStateTag());
    stateHandler->writeToXml(root);
    copyXmlToBinary(root, destination);
}

namespace
{
constexpr int stateHeaderBytes = 8;
} // namespace

void PluginProcessorCommons::setStateInformation(const void* data, int sizeInBytes)
{
    // Anything but a well-formed block of ours leaves the current state alone.
    if (data == nullptr || sizeInBytes <= stateHeaderBytes)
        return;
    const auto* bytes = static_cast<const juce::uint8*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != binaryXmlMagic)
        return;
    const auto count = juce::ByteOrder::littleEndianInt(bytes + 4);
    if (count == 0 || (count & 0x80000000u) != 0)
        return;
    const int textBytes = std::min(static_cast<int>(count), sizeInBytes - stateHeaderBytes);
    if (textBytes < 1)
        return;
    // The text ends at its terminating zero when the block has one.
    const auto* text = reinterpret_cast<const char*>(bytes + stateHeaderBytes);
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(textBytes)));
    const auto length = zero != nullptr ? static_cast<size_t>(zero - text) : static_cast<size_t>(textBytes);
    auto parsed = parseUntrustedXml(text, length);
    // Another product's state is refused here, before a save could hand it out as pending.
    if (parsed == nullptr || parsed->getTagName() != getStateTag())
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        restorePluginState(*parsed);
        return;
    }

    // One copy serves both the restore and the saves until it has run.
    std::shared_ptr<const juce::XmlElement> state(std::move(parsed));
    juce::uint64 serial = 0;
    {
        const std::lock_guard<std::mutex> guard(pendingStateLock);
        pendingState = state;
        serial = ++pendingStateSerial;
    }
    postedRestore.store(serial);
    juce::MessageManager::callAsync([this, state, serial, flag = alive] {
        if (! flag->load())
            return;
        restorePluginState(*state);
        {
            const std::lock_guard<std::mutex> guard(pendingStateLock);
            if (serial == pendingStateSerial)
                pendingState.reset();
        }
        appliedRestore.store(std::max(appliedRestore.load(), serial));
    });
}

bool PluginProcessorCommons::isRestorePending() const noexcept
{
    const auto posted = postedRestore.load();
    return posted > appliedRestore.load() && posted > abandonedRestore.load();
}

void PluginProcessorCommons::abandonPendingRestore() noexcept { abandonedRestore.store(postedRestore.load()); }

void PluginProcessorCommons::restorePluginState(const juce::XmlElement& state)
{
    if (state.getTagName() != getStateTag())
        return;
    hostRestoreBegins();
    stateHandler->readFromXml(state);
    hostRestoreEnds();
    // The host has just handed us this state: a nudge for it would be an
    // edit of the project the host has only opened.
    forgetStateChanged();
}

void PluginProcessorCommons::flushTailChanged()
{
    const double tail = getTailLengthSeconds();
    if (tail == reportedTailSeconds)
        return;
    reportedTailSeconds = tail;
    // JUCE 7.0.5 has no detail for the tail; a latency change is the nearest.
    // Its VST3 wrapper passes that on only when the latency itself changed
    // (it never does here): VST3 hosts read the tail when they activate the
    // plug-in.
    updateHostDisplay(juce::AudioProcessorListener::ChangeDetails {}.withLatencyChanged(true));
}

void PluginProcessorCommons::flushStateChanged()
{
    // A host rendering offline is handed no parameter move: it hears of the
    // change once it is back in real time.
    if (isNonRealtime() || ! stateChanged.exchange(false) || placeholderParameter == nullptr)
        return;
    auto next = static_cast<float>(static_cast<double>(placeholderParameter->getValue()) + placeholderNudge);
    if (next > 1.0f)
        next -= 1.0f;
    placeholderParameter->beginChangeGesture();
    placeholderParameter->setValue(next);
    placeholderParameter->sendValueChangedMessageToListeners(next);
    placeholderParameter->endChangeGesture();
}

juce::String PluginProcessorCommons::getProgramFilesFolder()
{
    // No registry here: the user's data folder plays the program folder's part.
    // TESSARIL_PROGRAM_FOLDER lets tests and installs point elsewhere.
    for (const char* variable : { "TESSARIL_PROGRAM_FOLDER", "XDG_DATA_HOME" })
    {
        const auto value = juce::SystemStats::getEnvironmentVariable(variable, {});
        if (value.isNotEmpty() && juce::File::isAbsolutePath(value))
            return juce::File(value).getFullPathName();
    }
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (home == juce::File())
        return {};
    return home.getChildFile(".local/share").getFullPathName();
}
} // namespace KZ

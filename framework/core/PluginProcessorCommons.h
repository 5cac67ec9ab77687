#pragma once

#include "platform/AlignedRingBuffer.h"
#include "framework/core/AudioKernelCommons.h"
#include "framework/core/PluginStateHandler.h"
#include "framework/core/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace KZ
{
class AudioParameter;

// The non-template part of the plug-in processor: the audio path around the
// kernel (dry signal delayed by the reported latency, the bypass cross-fade,
// mono in to stereo out), the program stubs, the state hooks and the members
// every product needs.
class PluginProcessorCommons : public juce::AudioProcessor,
                               public Receiver,
                               private juce::Timer
{
public:
    static constexpr int maxHostChannels = 256;
    static constexpr int dryDelayLength = 8192;
    static constexpr int stateTimerMs = 500;
    // Moves the placeholder by an irrational-looking amount so every nudge is a new value.
    static constexpr double placeholderNudge = 0.31415926535898;

    PluginProcessorCommons(const BusesProperties& buses, const juce::String& productName);
    ~PluginProcessorCommons() override;

    const juce::String getName() const override { return productName; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The one program needs a name: hosts list it, and VST3 hosts require one.
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    void numChannelsChanged() override;
    void updateTrackProperties(const TrackProperties& properties) override;

    virtual AudioKernelCommons* getAudioKernel() const = 0;
    virtual bool numberParameterNames() const { return false; }

    // Any thread: the plug-in state changed and the host should know.
    void markStateChanged() noexcept { stateChanged.exchange(true); }
    // For the product's constructor: building its start-up state is no change to tell the host of.
    void forgetStateChanged() noexcept { stateChanged.exchange(false); }
    bool isStateChangedPending() const noexcept { return stateChanged.load(); }

    // The XML tag of the plug-in state: the product name without blanks.
    juce::String getStateTag() const;

    // Applies a parsed state element; message thread only. What it changes
    // is no change to tell the host of.
    void restorePluginState(const juce::XmlElement& state);

    // Any thread: a restore was posted to the message thread and has not run
    // yet. The audio thread may stop waiting for it (abandon), until the next.
    bool isRestorePending() const noexcept;
    void abandonPendingRestore() noexcept;

    PluginStateHandler& getStateHandler() const noexcept { return *stateHandler; }

    static juce::String getProgramFilesFolder();

    double getLastSampleRate() const noexcept { return lastSampleRate; }
    int getBypassFadeLength() const noexcept { return bypassFadeLength; }
    int getBypassFadePosition() const noexcept { return bypassFadePosition; }
    AudioParameter* getPlaceholderParameter() const noexcept { return placeholderParameter; }
    int getHostType() const noexcept { return hostType; }
    const juce::String& getTrackName() const noexcept { return trackName; }
    juce::Colour getTrackColour() const noexcept { return trackColour; }

    // Runs the state-changed nudge now (the timer does it every 500 ms); held
    // while the host renders offline.
    void flushStateChanged();
    // Message thread: tells the processor's listeners (the format wrapper)
    // when getTailLengthSeconds has changed since they were last told (the
    // timer does it every 500 ms).
    void flushTailChanged();

    Sender<> channelsChanged;
    juce::UndoManager undoManager;
    juce::Rectangle<int> editorBounds;
    Sender<> trackPropertiesChanged;
    std::atomic<bool> blockProcessed { true };
    std::unique_ptr<PluginStateHandler> stateHandler;

protected:
    // The state timer (the host's change nudge, the tail report) calls into the
    // whole product from the message thread, which in some hosts is not the
    // thread that builds or destroys the instance: the product starts it last
    // in its constructor and stops it first in its destructor.
    void startStateTimer();
    void stopStateTimer();

    // Around a whole host restore on the message thread: a product that
    // tells the host of changes can gather them into one.
    virtual void hostRestoreBegins() {}
    virtual void hostRestoreEnds() {}

    AudioParameter* placeholderParameter = nullptr;

private:
    void timerCallback() override
    {
        flushStateChanged();
        flushTailChanged();
    }
    void processWholeBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassPath);
    void processPiece(float* const* channels, int numChannels, int numSamples, int latency,
                      juce::MidiBuffer& midi, bool bypassPath);

    const juce::String productName;
    double reportedTailSeconds = 0.0; // message thread
    // The kernel's output while it is cross-faded with the dry signal: one row
    // of a piece per output channel. A fully processed piece goes straight
    // into the host's channels instead.
    std::unique_ptr<AlignedRingBuffer> processedRows;
    int bypassFadePosition = 0;
    int bypassFadeLength = 0;
    bool bypassFadeNeedsReset = true;
    double lastSampleRate = 44100.0;
    std::vector<std::unique_ptr<AlignedRingBuffer>> dryDelayLines;
    int hostType = 0;
    juce::String trackName;
    juce::Colour trackColour;
    std::atomic<bool> stateChanged { false };

    // A restore requested off the message thread, until it has run there; a
    // save in between hands this out rather than the state it replaces.
    std::mutex pendingStateLock;
    std::shared_ptr<const juce::XmlElement> pendingState;
    juce::uint64 pendingStateSerial = 0;
    // The last posted, applied and abandoned restores (serials), for the audio thread.
    std::atomic<juce::uint64> postedRestore { 0 }, appliedRestore { 0 }, abandonedRestore { 0 };
    // Lets a posted restore notice that the processor is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    // Per-piece view into the host buffer; never allocated on the audio thread.
    std::array<float*, maxHostChannels> pieceChannels {};
};
} // namespace KZ

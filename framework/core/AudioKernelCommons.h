#pragma once

#include "platform/AlignedRingBuffer.h"
#include "platform/GainRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace KZ
{
class PluginProcessorCommons;

// Base of the object that does the plug-in's audio work. The processor fills
// the channel pointer tables per block and calls renderBlock, which cuts a
// block longer than a chunk into chunks (the processor's pieces never are),
// lets the concrete kernel process them in place and writes them out through
// the output gain ramp.
class AudioKernelCommons
{
public:
    // The largest chunk the kernel processes at once: every working buffer of
    // the audio road is sized for it.
    static constexpr int maxChunkSamples = 4096;
    // Enough for the widest bus the processor accepts.
    static constexpr int maxChannels = 256;

    explicit AudioKernelCommons(PluginProcessorCommons& owner);
    virtual ~AudioKernelCommons();

    virtual void setChannelCounts(int numInputs, int numOutputs);
    virtual float getTailLengthSeconds() { return 0.0f; }
    virtual void setSampleRate(int rate);
    virtual std::mutex& getLock() = 0;
    virtual void process(int numSamples, bool bypassed, juce::MidiBuffer& midi) = 0;
    // Audio thread, no lock: a chunk of the host's block that went out silent
    // while the audio was held (getOffsetInHostBlock tells where).
    virtual void skipHeldChunk(int numSamples) { juce::ignoreUnused(numSamples); }
    virtual void applySettings() = 0;
    // Host thread, at the end of a prepare, and audio thread, when the host
    // turns to offline rendering without one: everything that moves with time
    // starts over, so that what is rendered then depends on the state and the
    // input only (an offline render comes out the same every time, whatever
    // ran before it). Takes the kernel lock; may allocate.
    virtual void restartAudio(int expectedChunk);

    // Audio thread.
    void renderBlock(int numSamples, bool bypassed, juce::MidiBuffer& midi);

    // Host thread, while processing is stopped.
    void prepareFromProcessor(int maximumBlock = maxChunkSamples);

    // Fades the output to silence or back over 20 ms (state switches use it).
    void setOutputMuted(bool muted);

    // Message thread. While a hold is taken the audio road stays out of the
    // kernel, so a whole state can be applied in one go: an audio thread that
    // renders block after block (an offline bounce, a loaded machine) would
    // otherwise win the kernel lock again and again and keep a half-applied
    // state sounding (or silent) for as long as it runs. In real time the held
    // road outputs silence; offline it waits (up to maxOfflineHoldMs) for the
    // state, since nobody listens as it renders, and so it does for a restore
    // the host asked for on another thread that the message thread has yet to run.
    static constexpr int maxOfflineHoldMs = 10000;
    void holdAudio() noexcept { ++holds; }
    void releaseAudio() noexcept { --holds; }
    bool isAudioHeld() const noexcept { return holds.load() > 0; }
    // True when a block was rendered within the last `ms` milliseconds.
    bool renderedWithin(juce::uint32 ms) const noexcept;
    bool isNonRealtime() const noexcept;

    // Audio thread: where the piece about to be rendered starts in the host's
    // block (the processor cuts long blocks into pieces).
    void setPieceOffset(int offset) noexcept { pieceOffset = offset; }
    // Audio thread, inside process: where the chunk starts in the host's block,
    // so that a play position read from the host's block can be moved to it.
    int getOffsetInHostBlock() const noexcept { return pieceOffset + chunkOffset; }

    void setInputChannel(int index, const float* data) noexcept;
    void setOutputChannel(int index, float* data) noexcept;

    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }
    int getSampleRate() const noexcept { return sampleRate; }
    GainRamp& getOutputGain() noexcept { return *outputGain; }

protected:
    // The kernel's working buffers: inputs arrive in the first numInputChannels,
    // outputs are left in the first numOutputChannels.
    std::vector<AlignedRingBuffer> channelBuffers;
    // Where process left output channel k: channel buffer k unless the kernel
    // points it at its own rendering, which spares a copy; null is silence.
    // Reset to the channel buffers before every chunk.
    std::array<const float*, maxChannels> outputRows {};
    int numInputChannels = 1;
    int numOutputChannels = 1;
    std::atomic<bool> settingsChanged { false };
    PluginProcessorCommons* processor = nullptr;
    int sampleRate = 44100;

private:
    void ensureChannelBuffers();
    void waitForStateOffline() noexcept;
    // Audio thread, at the first offline block after real-time ones, and
    // offline where the host's transport starts (a host may run silent blocks
    // before its range for as long as it takes to get ready).
    void restartForOfflineRender(int numSamples) noexcept;
    bool hostIsPlaying() const;

    std::array<const float*, maxChannels> inputChannels {};
    std::array<float*, maxChannels> outputChannels {};
    std::unique_ptr<GainRamp> outputGain;
    AlignedRingBuffer gainBuffer { maxChunkSamples, 0.0f };
    std::atomic<int> holds { 0 };
    int pieceOffset = 0;
    int chunkOffset = 0;
    std::atomic<juce::uint32> lastRenderMs { 0 }; // 0: never rendered

    bool renderedOffline = false; // the last block, or the prepare, was offline
    bool renderedPlaying = false; // the host's transport ran in the last offline block
    bool restartedByPrepare = false; // and no block rendered since
};
} // namespace KZ

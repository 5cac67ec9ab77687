#pragma once

#include "framework/core/AudioKernelCommons.h"
#include "framework/core/Signals.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

class ConnectionManager;
class MPEGHManager;
class OutputChannelLayoutManager;
class PluginProcessor;
class ReverbManager;
class SourcesManager;

// The product's audio road for one chunk: send intake and object stage, the
// reverb engine, the output stage, the MPEG-H hand-over, and the hand-back of
// the rendered channels. Two readiness flags pause the whole road (silence)
// while other parts rebuild what it reads; the audio thread reads them every chunk.
class AudioKernel : public KZ::AudioKernelCommons, public KZ::Receiver
{
public:
    // The stages of the road in the order a chunk passes them. The processor
    // owns them and makes them after the kernel (they take its lock), so it
    // connects them once they exist; until then every chunk is silence.
    struct Stages
    {
        ConnectionManager& intake;          // the sends' audio of this chunk
        SourcesManager& objects;            // one block per object: the engine's input
        ReverbManager& reverb;              // the engine, into its wet buffer
        OutputChannelLayoutManager& output; // speaker layout or binaural, in that buffer
        MPEGHManager& handOver;             // the authoring program, when it takes the chunk
    };

    explicit AudioKernel(PluginProcessor& processor);

    // Message thread; each takes the kernel lock.
    void connectStages(const Stages& stages);
    void disconnectStages();

    // Cleared while the reverb's set-up is rebuilt.
    std::atomic<bool> engineReady { true };
    // Cleared around a configuration change of the MPEG-H hand-over.
    std::atomic<bool> mpeghReady { true };

    bool isReady() const noexcept { return engineReady.load() && mpeghReady.load(); }

    // Keeps denormals out of the feedback paths: +d on even samples, -d on odd ones.
    static constexpr float antiDenormal = 1.0e-7f;
    // Host input beyond +100 dB full scale is clipped there: no mix carries it,
    // and far larger values overflow the room's sums to infinity.
    static constexpr float maxInputMagnitude = 1.0e5f;
    // Exactly silent input while the engine idles skips the object and output
    // stages' per-channel work (their results are zeros). Off only in tests,
    // which compare both renders.
    bool skipWhileIdle = true;

    void setSampleRate(int rate) override;
    void restartAudio(int expectedChunk) override;
    std::mutex& getLock() override { return lock; }
    void process(int numSamples, bool bypassed, juce::MidiBuffer& midi) override;
    void skipHeldChunk(int numSamples) override;
    void applySettings() override;

private:
    std::int64_t readHostPosition();
    // The host's play position of the chunk being rendered, as the send intake takes it.
    std::int64_t chunkPosition();
    void silence(int n) noexcept;
    // A chunk of one input channel whose peak is NaN (something not finite)
    // or beyond maxInputMagnitude; returns the mended peak.
    static float mendInput(float* data, int n, float peak) noexcept;

    PluginProcessor& owner;
    std::mutex lock;
    std::optional<Stages> stages; // under `lock`
    std::array<const float*, maxChannels> inputPointers {};
    std::int64_t lastPosition = 0;
};

#pragma once

#include "framework/core/AudioKernelCommons.h"
#include "framework/core/Signals.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class PluginProcessor;

// The product's audio road for one chunk: send intake and object stage, the
// reverb engine, the output stage, the MPEG-H hand-over, and the copy into the
// channel buffers. Three readiness flags pause the whole road (silence) while
// other parts rebuild what it reads; the audio thread reads them every chunk.
class AudioKernel : public KZ::AudioKernelCommons, public KZ::Receiver
{
public:
    explicit AudioKernel(PluginProcessor& processor);

    // Cleared while the reverb's set-up is rebuilt.
    std::atomic<bool> engineReady { true };
    // Cleared around a configuration change of the MPEG-H hand-over.
    std::atomic<bool> mpeghReady { true };
    // Follows the connection manager: false while a send's configuration is applied.
    std::atomic<bool> linkReady { true };

    bool isReady() const noexcept { return engineReady.load() && mpeghReady.load() && linkReady.load(); }

    // Keeps denormals out of the feedback paths: +d on even samples, -d on odd ones.
    static constexpr float antiDenormal = 1.0e-7f;

    void setSampleRate(int rate) override;
    std::mutex& getLock() override { return lock; }
    void process(int numSamples, bool bypassed, juce::MidiBuffer& midi) override;
    void applySettings() override;

    // The host's play position of the last chunk, in samples (0 when it gives none).
    std::int64_t getLastPosition() const noexcept { return lastPosition; }

private:
    std::int64_t readHostPosition();

    PluginProcessor& owner;
    std::mutex lock;
    std::array<const float*, maxChannels> inputPointers {};
    std::int64_t lastPosition = 0;
};

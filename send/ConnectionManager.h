#pragma once

#include "platform/AlignedRingBuffer.h"
#include "platform/GainRamp.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/Signals.h"
#include "link/LinkClient.h"
#include "link/LinkWireFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace KZ
{
class AudioParameter;
}

namespace Pellis
{
class PluginProcessor;

// One send instance's link to the main plug-in: registers through its own link
// client, keeps the uid and instance name, announces the input channels as one
// group of objects and writes each block, gain-ramped, into the shared segment.
//
// Threads: the link client calls back on the message thread, where the editor,
// state restore and the track-name listener run too. The audio thread only
// calls channelLayoutChanged and pushAudioBlock, never the client.
class ConnectionManager : public KZ::Receiver,
                          public NSDK::MessageReceiver,
                          public KZ::PluginStateDataSource,
                          private juce::Timer
{
public:
    static constexpr int maxObjects = 256;
    static constexpr float sendGlideSeconds = 0.03f;
    // How often the message thread looks for a layout change the audio thread raised.
    static constexpr int layoutPollMs = 20;
    // The longest an offline render waits for a layout to be mapped.
    static constexpr juce::uint32 maxLinkHoldMs = 2000;

    ConnectionManager(PluginProcessor& processor, Link::ChannelConfig channel);
    ~ConnectionManager() override;

    // Message thread.
    void setInstanceName(const juce::String& name);
    juce::String getInstanceName() const;
    std::int64_t getUid() const;
    // Sends the current input layout (when registered); false when nothing went out.
    bool announceChannelLayout(bool takeLock);

    // Audio thread: asks the message thread to announce the layout, and closes
    // the gate until then unless the mapped objects still fit the inputs.
    void channelLayoutChanged(int numInputs) noexcept;

    // Audio thread, no wait: writes the first numInputs channel buffers, times
    // the send ramp, behind the segment's fill. False when nothing was written.
    bool pushAudioBlock(const std::vector<AlignedRingBuffer>& channels, int numInputs, int numSamples) noexcept;

    // Audio thread: a block went out silent while the audio was held.
    void blockHeld() noexcept;

    bool isRegistered() const noexcept { return registered.load(); }
    bool isStreaming() const noexcept { return audioEnabled.load() && streamingObjects.load() > 0; }

    KZ::ParameterSet saveState(bool slotPart) override;
    void restoreState(KZ::PluginStateHandler& handler, bool slotPart) override;

    // Emitted on the message thread with the new name, outside the lock.
    KZ::Sender<const juce::String&> instanceNameChanged;

private:
    void onRegistered(std::int64_t uid) override;
    void onDisconnected() override;
    void onUidGranted(std::int64_t uid) override;
    void onInstanceNameConfirmed() override;
    void onInstanceNameAssigned(const std::string& name) override;
    void onConfigMapped(const NSDK::InstanceConfig& config) override;
    void onConfigChangeStarted() override;
    void onConfigChangeFinished() override;
    void onMessage(const std::string& tag, const std::string& xml) override;
    void onAck(const std::string&, const std::string&) override {}
    void onRequest(const std::string&, const std::string&, std::string&) override {}
    void onConfigChangeText(std::string&) override {}
    void timerCallback() override;

    void dropSegment();
    // Offline only: keeps the send's audio out of the kernel while a layout is
    // being announced and mapped. Any thread; taken and released once.
    void holdForLink() noexcept;
    void releaseLinkHold() noexcept;

    PluginProcessor& owner;

    // Guards instanceName, uid, groups, announcedObjects and the client calls made with them.
    mutable std::mutex lock;
    juce::String instanceName;
    std::int64_t uid = 0;
    std::vector<NSDK::InstanceConfig::Group> groups;
    int announcedObjects = 0;

    std::atomic<bool> registered { false };
    // Cleared while a new configuration is pending, set when its blocks are mapped.
    std::atomic<bool> audioEnabled { true };
    std::atomic<bool> layoutChangePending { false };
    std::atomic<int> streamingObjects { 0 };
    std::atomic<bool> offlineHold { false };
    std::atomic<int> inputChannels { 0 };
    std::atomic<juce::uint32> holdSinceMs { 0 };

    // The audio thread's view of the mapping. The writer only try-locks it and
    // skips a block when it is taken; the message thread holds it while the
    // view changes, so a mapping is never replaced or unmapped under a writer.
    std::mutex segmentLock;
    void* segmentBase = nullptr;
    std::array<float*, maxObjects> objectAudio {};
    int numObjects = 0;

    // Audio thread only.
    AlignedRingBuffer rampBuffer { 4096, 0.0f };
    GainRamp sendRamp;
    float sendTarget = 0.0f;
    KZ::AudioParameter* gainParameter = nullptr;

    std::unique_ptr<NSDK::Client> client;
};
} // namespace Pellis

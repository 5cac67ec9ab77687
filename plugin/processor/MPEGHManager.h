#pragma once

#include "framework/core/PluginStateDataSource.h"
#include "framework/core/Signals.h"
#include "link/ClientImplementation.h"
#include "link/LinkWireFormat.h"
#include "plugin/model/AudioChunk.h"
#include "plugin/model/ObjectStagePorts.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The hand-over of the rendering to an MPEG-H authoring program beside the host.
// A link client on the MPEG-H channel announces the sources and the output
// speakers as groups of objects, answers the program's requests, and while the
// program has switched the hand-over on, every rendered block goes into the
// shared segment instead of the host's outputs.
//
// Threads: everything runs on the message thread except sendToMpeghInstance and
// writeObjectBlock, which the audio thread calls holding the kernel lock and then
// `mutex`. `mutex` guards `config`, the names, `uid` and the layout flags against
// the audio thread; nothing here takes the kernel lock while holding it, and no
// signal is emitted while it is held.
class MPEGHManager : public KZ::Receiver,
                     public NSDK::MessageReceiver,
                     public KZ::PluginStateDataSource,
                     public SeparatedObjectSink
{
public:
    static constexpr int numRenderLevels = 3;
    static constexpr const char* clientName = "tessaril";
    static constexpr const char* manufacturerName = "morvane audio";

    // What is announced: one group per source, then one object per speaker.
    struct SourceLayout
    {
        struct Source
        {
            juce::String name;
            std::vector<juce::String> objectNames;
            std::array<bool, numRenderLevels> separate { false, false, false };
        };
        std::vector<Source> sources;
        int numSpeakers = 0; // entries of the output stage's speaker list
    };

    // What the manager needs of the processor. Every hook is optional. Unless said
    // otherwise they are called on the message thread with no lock held.
    struct Host
    {
        // May be called with `mutex` held: must not take the kernel lock.
        std::function<SourceLayout()> getSourceLayout;
        // The speaker-setups folder; the program's layout names are looked up only there.
        std::function<juce::File()> getSpeakerSetupsFolder;
        // Loads a file of that folder through the output stage (which takes the kernel lock).
        std::function<bool(const juce::File&)> loadSpeakerLayout;
        std::function<int()> getOutputFormat; // 0 = speakers, above 0 = a binaural mode
        std::function<void(int)> setOutputFormat;
        std::function<bool()> isClassicMode;
        std::function<void(bool)> setClassicMode;
        std::function<void(int source, int level, bool on)> setSourceSeparate; // level 0..2
        std::function<void()> refreshSourceRendering;
        // Called after taking getKernelLock.
        std::function<void()> resetEngine;
        std::function<std::mutex&()> getKernelLock;
        // The kernel's atomic readiness flag (silence while a configuration is pending).
        std::function<void(bool)> setMpeghReady;
        // Runs the function later on the message thread; the toolkit's queue when empty.
        std::function<void(std::function<void()>)> postToMessageThread;
    };

    // Without arguments: no link client and no state (nothing is ever handed over).
    MPEGHManager();
    // The channel is injectable so that tests never meet a real program on its port.
    MPEGHManager(Host host, KZ::PluginStateHandler* stateHandler,
                 Link::ChannelConfig channel = Link::mpeghChannelOfProcess());
    ~MPEGHManager() override;

    std::mutex& getMutex() noexcept { return mutex; }

    // Announces the current layout when registered. lock: take `mutex` (false
    // only for a caller that holds it). The reaction to the outgoing text (the
    // connectedChanged signal and the engine reset) is posted to the message thread.
    void sendSourceLayout(bool lock);

    enum class Delivery
    {
        notTaken,       // the host's outputs play the block
        taken,          // the program has it; the host's outputs stay silent
        awaitingLayout, // taken, but the announced layout is not acknowledged yet:
                        // the engine starts afresh so it keeps nothing of the gap
    };

    // Audio thread, kernel lock and `mutex` held. wet holds `channels` rendered
    // speaker channels of the chunk's samples one after another; the segment
    // gets the chunk's host time.
    Delivery sendToMpeghInstance(const float* wet, int channels, const AudioChunk& chunk) noexcept;

    // Audio thread, `mutex` held: a separated source's dry object signal and its
    // position into object `object` of group `group` (the source's index), at the
    // current write position, which is not advanced here. Ignored unless the
    // hand-over is active and the indices name an announced object.
    void writeObjectBlock(int group, int object, const float* samples, float azimuth, float elevation,
                          float distance, int n) noexcept override;

    // Audio thread under `mutex`, or message thread: registered, switched on and
    // the announced layout acknowledged.
    bool isHandOverActive() const noexcept;

    void setInstanceName(const juce::String& name);
    juce::String getInstanceName() const;
    std::int64_t getUid() const;
    bool isConnected() const noexcept { return connected.load(); }
    bool isRegistered() const noexcept { return client != nullptr && client->isRegistered(); }
    bool isLayoutReady() const;
    // 1..3 select a level; anything else (0 at start) none.
    int getRenderLevel() const noexcept { return renderLevel.load(); }

    // The layout file a program's name stands for: a plain file name ending in
    // ".xml" of a regular file directly inside folder. Anything else (separators,
    // "..", absolute paths, links, folders, missing files) gives File().
    static juce::File speakerSetupFile(const juce::File& folder, const juce::String& name);

    KZ::ParameterSet saveState(bool slotPart) override;
    void restoreState(KZ::PluginStateHandler& handler, bool slotPart) override;

    static const juce::Identifier& stateKey(); // "MPEGH"

    KZ::Sender<const juce::String&> instanceNameChanged;
    KZ::Sender<bool> registeredChanged;
    // With `connected` after an "InstanceConnect" and after every outgoing
    // configuration; false when the program goes away. Message thread, no lock held.
    KZ::Sender<bool> connectedChanged;

private:
    // NSDK::MessageReceiver, message thread.
    void onRegistered(std::int64_t uid) override;
    void onDisconnected() override;
    void onUidGranted(std::int64_t uid) override;
    void onInstanceNameConfirmed() override;
    void onInstanceNameAssigned(const std::string& name) override;
    void onConfigMapped(const NSDK::InstanceConfig& config) override;
    void onConfigChangeStarted() override;
    void onConfigChangeFinished() override;
    void onMessage(const std::string&, const std::string&) override {}
    void onAck(const std::string&, const std::string&) override {}
    void onRequest(const std::string& tag, const std::string& requestXml, std::string& replyXml) override;
    void onConfigChangeText(std::string& xml) override;

    void handleInstanceConnect(const juce::XmlElement& request, std::string& replyXml);
    bool loadSetupNamed(const juce::String& name);
    // A setup name that is present but refused makes the whole request void.
    bool isRefusedSetup(const juce::XmlElement& request) const;
    void resetEngineFromMessageThread();
    void post(std::function<void()> work);
    // `mutex` unless the current announcement (which holds it) is calling back.
    std::unique_lock<std::mutex> lockUnlessAnnouncing();
    SourceLayout currentLayout() const;

    Host host;
    std::unique_ptr<NSDK::Implementation> client;

    // Guarded by `mutex`.
    juce::String instanceName;
    juce::String requestedInstanceName;
    std::int64_t uid = 0;
    NSDK::InstanceConfig config; // as last acknowledged, with its block pointers
    bool layoutReady = false;    // `config` is what was last announced
    bool configPending = false;  // an announcement awaits its acknowledgement

    std::atomic<bool> connected { false };
    std::atomic<int> renderLevel { 0 };
    mutable std::mutex mutex;

    // Message thread only.
    bool announcing = false; // inside sendSourceLayout: `mutex` is held
    SourceLayout announcedLayout;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true); // for posted work
};

#pragma once

#include "framework/core/PluginProcessorBase.h"
#include "framework/core/PluginStateDataSource.h"
#include "link/ConnectionManager.h"
#include "plugin/model/ObjectStagePorts.h"
#include "plugin/processor/AudioKernel.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/PluginEditorFactory.h"
#include "plugin/processor/PluginParameterList.h"

#include <map>
#include <memory>
#include <vector>

class AutomationManager;
class OutputChannelLayoutManager;
class PannerManager;
class PluginEditor;
class ReverbManager;
class SnapshotManager;
class SourcesManager;

// The main plug-in's processor: buses, the "Classic Mode" flag, the warning
// list the editor shows, and the instance's managers, which reach each other
// through it. Everything here runs on the message thread unless it says so.
class PluginProcessor : public KZ::PluginProcessorBase<PluginProcessor, PluginEditor, AudioKernel, PluginParameterList>,
                        public KZ::PluginStateDataSource,
                        public ConnectionManager::InstanceHost,
                        public SendAudioSource
{
public:
    static constexpr const char* productName = "Tessaril Corvallo";
    static constexpr int maxChannelsPerBus = 256;

    PluginProcessor();
    ~PluginProcessor() override;

    bool numberParameterNames() const override { return true; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // The reverb's current tail (reverb time and pre-delay), for any thread.
    double getTailLengthSeconds() const override;
    // Offline renders build the engine's room on the audio path, so they
    // come out the same every time.
    void setNonRealtime(bool isNonRealtime) noexcept override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    // The rule of each plug-in format, so every branch can be checked.
    static bool isLayoutSupportedFor(WrapperType wrapper, const BusesLayout& layouts);

    // Classic Mode: the sources follow the plug-in's input and output format.
    void setMode(bool classicMode);
    bool getMode() const noexcept { return auxMode; }

    // A non-empty list sets the entry and announces its key; an empty one removes it silently.
    void postWarning(const juce::String& key, const std::vector<juce::String>& lines);
    const std::map<juce::String, std::vector<juce::String>>& getWarnings() const noexcept { return warnings; }

    // The id the process-wide connection manager gave this instance.
    int getInstanceId() const noexcept { return instanceId; }
    ConnectionManager& getConnectionManager() noexcept { return *connectionManager; }
    AutomationManager& getAutomationManager() noexcept { return *automationManager; }
    PannerManager& getPannerManager() noexcept { return *pannerManager; }
    SourcesManager& getSourcesManager() noexcept { return *sourcesManager; }
    ReverbManager& getReverbManager() noexcept { return *reverbManager; }
    OutputChannelLayoutManager& getOutputChannelLayoutManager() noexcept { return *outputChannelLayoutManager; }
    SnapshotManager& getSnapshotManager() noexcept { return *snapshotManager; }
    MPEGHManager& getMpeghManager() noexcept { return *mpeghManager; }
    // False while the constructor is still making them.
    bool hasManagers() const noexcept { return mpeghManager != nullptr; }

    // Audio thread, connection manager's mutex held.
    bool hasSourceBoundTo(std::int64_t uid) const override;
    bool runsAsAax() const override { return wrapperType == wrapperType_AAX; }
    // Audio thread, connection manager's mutex held by the kernel: this instance's copy of a send's audio.
    void readSendAudio(std::int64_t sendId, int channel, float* destination, int n) noexcept override;

    KZ::ParameterSet saveState(bool forSlot) override;
    void restoreState(KZ::PluginStateHandler& handler, bool forSlot) override;

    static BusesProperties makeBusesProperties();

    KZ::Sender<bool> auxModeChanged;
    KZ::Sender<const juce::String&> warningsChanged;

protected:
    // The host hears of a restore's lane and name changes once.
    void hostRestoreBegins() override;
    void hostRestoreEnds() override;

private:
    void createManagers();
    MPEGHManager::Host makeMpeghHost();
    void connectSourcesManager();
    void createDefaultScene();
    void onAuxModeChanged(bool on);
    void onRoomChanged();
    juce::File currentOutputLayoutFile() const;

    std::map<juce::String, std::vector<juce::String>> warnings;
    // The destructor deletes them so that each goes before what it refers to
    // (the sources hold the engine), the automation manager last.
    std::unique_ptr<AutomationManager> automationManager;
    std::unique_ptr<PannerManager> pannerManager;
    std::unique_ptr<SourcesManager> sourcesManager;
    std::unique_ptr<ReverbManager> reverbManager;
    std::unique_ptr<OutputChannelLayoutManager> outputChannelLayoutManager;
    std::unique_ptr<SnapshotManager> snapshotManager;
    std::unique_ptr<MPEGHManager> mpeghManager;
    bool auxMode = false;
    int instanceId = -1;
    ConnectionManager::Ptr connectionManager;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PluginProcessor)
};

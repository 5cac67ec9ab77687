#pragma once

#include "framework/core/PluginProcessorBase.h"
#include "framework/core/PluginStateDataSource.h"
#include "link/ConnectionManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/AudioKernel.h"
#include "plugin/processor/PluginParameterList.h"

#include <map>
#include <vector>

class PluginEditor;

// The main plug-in's processor: buses, the "Classic Mode" flag, the warning
// list the editor shows, and (as they arrive) the instance's managers.
class PluginProcessor : public KZ::PluginProcessorBase<PluginProcessor, PluginEditor, AudioKernel, PluginParameterList>,
                        public KZ::PluginStateDataSource,
                        public ConnectionManager::InstanceHost
{
public:
    static constexpr const char* productName = "Tessaril Corvallo";
    static constexpr int maxChannelsPerBus = 256;

    PluginProcessor();
    ~PluginProcessor() override;

    bool numberParameterNames() const override { return true; }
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
    MPEGHManager& getMpeghManager() noexcept { return *mpeghManager; }
    bool hasSourceBoundTo(std::int64_t uid) const override;
    bool runsAsAax() const override { return wrapperType == wrapperType_AAX; }

    KZ::ParameterSet saveState(bool forSlot) override;
    void restoreState(KZ::PluginStateHandler& handler, bool forSlot) override;

    static BusesProperties makeBusesProperties();

    KZ::Sender<bool> auxModeChanged;
    KZ::Sender<const juce::String&> warningsChanged;

private:
    std::map<juce::String, std::vector<juce::String>> warnings;
    bool auxMode = false;
    std::unique_ptr<MPEGHManager> mpeghManager;
    int instanceId = -1;
    ConnectionManager::Ptr connectionManager;
};

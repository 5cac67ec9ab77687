#pragma once

#include "framework/core/Signals.h"
#include "plugin/model/AutomatableParameter.h"

#include <memory>

namespace KZ
{
class PluginProcessorCommons;
class PluginStateHandler;
} // namespace KZ

class AutomationManager;

// The state handler's slots as snapshots: store, delete, rename, select. The
// automatable "Snapshot" parameter picks the active one, from the editor or
// the host's automation; the switch itself always runs on the message thread.
class SnapshotManager : public KZ::Receiver
{
public:
    static constexpr int maxSnapshots = 100;

    SnapshotManager(KZ::PluginProcessorCommons& processor, AutomationManager& automation);
    ~SnapshotManager() override;

    void storeSnapshot(int index);
    void appendSnapshot();
    void deleteSnapshot(int index);
    int getSelectedSnapshot() const;
    void selectSnapshot(int index);
    int getNumSnapshots() const;
    juce::String getSnapshotName(int index) const;
    void setSnapshotName(int index, const juce::String& name);
    void copySnapshotToCurrent(int index);

    AutomatableParameter& getSnapshotParameter() noexcept { return *snapshotParameter; }

    KZ::Sender<> snapshotsChanged;
    KZ::Sender<> selectedSnapshotChanged;

private:
    int indexForValue(float normalised) const;
    void onParameterChanged();

    KZ::PluginProcessorCommons& processor;
    KZ::PluginStateHandler& handler;
    int selectedSnapshot = 0;
    std::unique_ptr<AutomatableParameter> snapshotParameter;
};

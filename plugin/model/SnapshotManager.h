#pragma once

#include "framework/core/Signals.h"
#include "plugin/model/AutomatableParameter.h"

#include <atomic>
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
    // After the handler's current slot moved (restore, insert, delete): the
    // selection and the parameter name that slot again, without a switch.
    void followCurrentSlot();

    KZ::PluginProcessorCommons& processor;
    KZ::PluginStateHandler& handler;
    // Written by whichever thread moves the parameter; the posted switch reads it.
    std::atomic<int> selectedSnapshot { 0 };
    std::unique_ptr<AutomatableParameter> snapshotParameter;
    // Lets a switch posted to the message thread notice that the manager is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

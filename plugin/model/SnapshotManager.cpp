#include "plugin/model/SnapshotManager.h"

#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"

#include <juce_events/juce_events.h>

#include <algorithm>

static_assert(SnapshotManager::maxSnapshots == KZ::PluginStateHandler::maxSlots,
              "a restored state holds no more slots than the list can show");

SnapshotManager::SnapshotManager(KZ::PluginProcessorCommons& owner, AutomationManager& automation)
    : processor(owner), handler(owner.getStateHandler())
{
    KZ::ParameterDescriptor d;
    d.id = "Snapshot";
    d.name = "Snapshot";
    d.numberOfSteps = maxSnapshots;
    d.defaultValue = 0.0f;
    d.inSlotPart = false; // a snapshot never stores which snapshot is selected
    d.savedInState = true;
    snapshotParameter = automation.createParameter(d, "", "Snapshot", "Snapshot");
    snapshotParameter->fromNormalised = [](float v) { return v * 100.0f; };
    snapshotParameter->toNormalised = [](float v) { return v / 100.0f; };
    snapshotParameter->addChannel(0.0f, false);
    snapshotParameter->parameterChanged.connect(this, [this](AutomatableParameter*) { onParameterChanged(); });
    // A restore makes slot 0 current whatever the parameter said before.
    handler.afterRestore.connect(this, [this] { followCurrentSlot(); });
}

SnapshotManager::~SnapshotManager()
{
    alive->store(false);
}

void SnapshotManager::followCurrentSlot()
{
    const int current = handler.getCurrentSlot();
    // Set first, so the parameter's reaction sees nothing to switch to.
    selectedSnapshot = current;
    // The parameter's own number, not limited to the snapshots there are: one
    // left beyond the last would pick a snapshot stored later.
    const float value = snapshotParameter->getValue(false, false);
    const float clamped = juce::jlimit(0.0f, 1.0f, std::isnan(value) ? 0.0f : value);
    if (static_cast<int>(snapshotParameter->fromNormalised(clamped) + 0.1f) != current)
        snapshotParameter->setValue(static_cast<float>(current), true, true, true);
}

int SnapshotManager::indexForValue(float normalised) const
{
    const float clamped = juce::jlimit(0.0f, 1.0f, std::isnan(normalised) ? 0.0f : normalised);
    // The 0.1 lets 0.53, slightly below 53 once multiplied in single precision, pick 53.
    const int index = static_cast<int>(snapshotParameter->fromNormalised(clamped) + 0.1f);
    return std::min(index, getNumSnapshots() - 1);
}

int SnapshotManager::getSelectedSnapshot() const
{
    return indexForValue(snapshotParameter->getValue(false, false));
}

void SnapshotManager::onParameterChanged()
{
    const int index = indexForValue(snapshotParameter->getValue(false, false));
    if (index == selectedSnapshot)
        return;
    selectedSnapshot = index;
    // The host may move the parameter on its audio thread; the switch waits and
    // fades. It goes to the selection as it stands when it runs, so a restore
    // or a later selection in between is not undone by it.
    juce::MessageManager::callAsync([this, flag = alive] {
        if (flag->load() && selectedSnapshot.load() != handler.getCurrentSlot())
            handler.switchToSlot(selectedSnapshot.load(), false);
    });
    selectedSnapshotChanged();
}

void SnapshotManager::storeSnapshot(int index)
{
    if (getNumSnapshots() >= maxSnapshots)
        return;
    handler.insertSlot(std::max(0, index));
    followCurrentSlot();
    snapshotsChanged();
    processor.markStateChanged();
}

void SnapshotManager::appendSnapshot()
{
    if (getNumSnapshots() < maxSnapshots)
    {
        handler.insertSlot(getNumSnapshots());
        followCurrentSlot();
        snapshotsChanged();
    }
    processor.markStateChanged();
}

void SnapshotManager::deleteSnapshot(int index)
{
    // The handler saves the live settings into the slot they came from and,
    // when the live slot goes, loads the one that takes its number.
    if (! handler.removeSlot(index))
        return;
    // Keep the parameter on the slot that is live now, without another switch.
    followCurrentSlot();
    snapshotsChanged();
    processor.markStateChanged();
}

void SnapshotManager::selectSnapshot(int index)
{
    const bool attached = snapshotParameter->isAttached() && snapshotParameter->getHostParameter() != nullptr;
    if (attached)
        snapshotParameter->beginChangeGesture();
    snapshotParameter->setValue(static_cast<float>(index), true, true, true);
    if (attached)
        snapshotParameter->endChangeGesture();
    else
        processor.markStateChanged();
}

int SnapshotManager::getNumSnapshots() const
{
    return handler.getNumSlots();
}

juce::String SnapshotManager::getSnapshotName(int index) const
{
    return handler.getSlotName(index);
}

void SnapshotManager::setSnapshotName(int index, const juce::String& name)
{
    handler.setSlotName(index, name);
    processor.markStateChanged();
}

void SnapshotManager::copySnapshotToCurrent(int index)
{
    if (index != handler.getCurrentSlot())
        handler.copyStateSlot(index, handler.getCurrentSlot());
    processor.markStateChanged();
}

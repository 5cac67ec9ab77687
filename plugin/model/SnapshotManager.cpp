#include "plugin/model/SnapshotManager.h"

#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"

#include <algorithm>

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
}

SnapshotManager::~SnapshotManager() = default;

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
    // The host may move the parameter on its audio thread; the switch waits and fades.
    handler.switchToSlot(index, true);
    selectedSnapshotChanged();
}

void SnapshotManager::storeSnapshot(int index)
{
    if (getNumSnapshots() >= maxSnapshots)
        return;
    handler.insertSlot(std::max(0, index));
    snapshotsChanged();
    processor.markStateChanged();
}

void SnapshotManager::appendSnapshot()
{
    if (getNumSnapshots() < maxSnapshots)
    {
        handler.insertSlot(getNumSnapshots());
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
    const int current = handler.getCurrentSlot();
    if (current != selectedSnapshot || index >= getNumSnapshots())
    {
        selectedSnapshot = current;
        snapshotParameter->setValue(static_cast<float>(current), true, true, true);
    }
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

/*
 * Writes the automation lanes and the source automation mode as state items and rebuilds them from
 * such items. Both directions concern the non-slot part of the state: for a slot, saving gives an
 * empty set and restoring does nothing. Parameters are stored by index and instance, not as
 * pointers, so a restore looks them up among those registered at that moment, and groups and
 * parameters have to be registered before it runs. A restore first removes the present lanes, then
 * fills the new ones under the kernel lock and announces the change once at the end.
 */
#include "plugin/model/AutomationManager.h"

#include "framework/core/PluginStateHandler.h"
#include "plugin/model/StateText.h"

namespace
{
const juce::Identifier& managerKey()
{
    static const juce::Identifier id { "AutomationManager" };
    return id;
}

const juce::Identifier& laneKey()
{
    static const juce::Identifier id { "AutomationLane" };
    return id;
}

// Path parts are identifiers, so lane, row and column numbers become text: the delta in lane 0,
// row 2, column 1 sits under 0, 2, 1, "delta".
juce::Identifier number(int n)
{
    return juce::Identifier(juce::String(n));
}
} // namespace

KZ::ParameterSet AutomationManager::saveState(bool forSlot)
{
    KZ::ParameterSet items;
    items.clear();
    if (forSlot)
        return items;
    const int mode = readSourceAutomationMode ? readSourceAutomationMode() : 0;
    items.add(managerKey(), { "mode" }, juce::String(mode));
    items.add(laneKey(), { "lanes" }, juce::String(getNumLanes()));
    for (int i = 0; i < getNumLanes(); ++i)
    {
        const auto& lane = lanes[static_cast<size_t>(i)];
        const auto li = number(i);
        items.add(laneKey(), { li, "name" }, lane.name);
        items.add(laneKey(), { li, "compatibilityIndex" }, juce::String(lane.compatibilityIndex));
        items.add(laneKey(), { li, "firstAudioParamIndex" }, juce::String(lane.firstAudioParamIndex));
        items.add(laneKey(), { li, "numLanes" }, juce::String(static_cast<int>(lane.rows.size())));
        // A lane without rows has no front row to measure, so "numParams" is left out;
        // restoreState reads that item only when the row count is above 0.
        if (lane.rows.empty())
            continue;
        items.add(laneKey(), { li, "numParams" }, juce::String(static_cast<int>(lane.rows.front().size())));
        for (size_t j = 0; j < lane.rows.size(); ++j)
            for (size_t k = 0; k < lane.rows[j].size(); ++k)
            {
                const auto& e = lane.rows[j][k];
                const auto lj = number(static_cast<int>(j));
                const auto lk = number(static_cast<int>(k));
                items.add(laneKey(), { li, lj, lk, "id" }, juce::String(e.parameter->index));
                items.add(laneKey(), { li, lj, lk, "instance" }, e.parameter->instance);
                items.add(laneKey(), { li, lj, lk, "delta" }, StateText::fromFloat(e.delta));
            }
    }
    return items;
}

void AutomationManager::restoreState(KZ::PluginStateHandler& handler, bool forSlot)
{
    if (forSlot)
        return;
    auto read = [&](const std::vector<juce::Identifier>& path) { return handler.getStateValue(false, laneKey(), path); };

    const auto mode = handler.getStateValue(false, managerKey(), { "mode" });
    if (mode.first && applySourceAutomationMode)
        applySourceAutomationMode(StateText::toInt(mode.second));

    holdLaneAnnouncements();
    // Removed from the back, so the index passed is valid on each round.
    while (getNumLanes() > 0)
        removeLane(getNumLanes() - 1);
    const int count = juce::jlimit(0, maxStoredLanes, StateText::toInt(read({ "lanes" }).second));
    {
        // Resizing can move the lane storage while the audio thread reads it, hence the lock. The
        // block ends the guard early because the loop below locks again for each lane and
        // std::mutex is not recursive.
        const std::lock_guard<std::mutex> guard(kernelLock());
        lanes.resize(static_cast<size_t>(count));
    }

    std::vector<AutomatableParameter*> attachedNow;
    for (int i = 0; i < count; ++i)
    {
        const auto li = number(i);
        setLaneName(i, read({ li, "name" }).second);
        auto& lane = lanes[static_cast<size_t>(i)];
        const int rows = juce::jlimit(0, numHostSlots, StateText::toInt(read({ li, "numLanes" }).second));
        int group = StateText::toInt(read({ li, "compatibilityIndex" }).second);
        int start = StateText::toInt(read({ li, "firstAudioParamIndex" }).second);
        // Damaged numbers must not point outside the groups or the host slots.
        if (group < -1 || group >= static_cast<int>(groups.size()))
            group = -1;
        // A lane of 3 rows may start at 509 at the latest (509 + 3 = 512); a stored 510 becomes
        // -1. The max makes a lane without rows still need room for one slot.
        if (start < -1 || start + std::max(1, rows) > numHostSlots)
            start = -1;

        // Built aside and moved in under the lock further down, so the state reads and parameter
        // lookups do not keep the audio thread waiting.
        std::vector<std::vector<LaneEntry>> restored(static_cast<size_t>(rows));
        if (rows > 0)
        {
            const int columns = juce::jlimit(0, maxStoredColumns, StateText::toInt(read({ li, "numParams" }).second));
            for (int k = 0; k < columns; ++k)
            {
                // A column joins only when every row finds its parameter, so the rows stay equally long.
                std::vector<LaneEntry> column;
                for (int j = 0; j < rows; ++j)
                {
                    const auto lj = number(j), lk = number(k);
                    // An entry without its id names no parameter (reading it as 0 would pick index 0).
                    const auto id = read({ li, lj, lk, "id" });
                    const auto instance = read({ li, lj, lk, "instance" }).second;
                    auto* p = id.first ? findParameterByIndex(StateText::toInt(id.second), instance) : nullptr;
                    if (p == nullptr)
                        break;
                    column.push_back(LaneEntry { StateText::toFloat(read({ li, lj, lk, "delta" }).second), p });
                }
                // With 3 rows, a column whose second lookup fails holds 1 entry and is dropped
                // whole; the columns after it close up to the left.
                if (column.size() != static_cast<size_t>(rows))
                    continue;
                for (int j = 0; j < rows; ++j)
                {
                    restored[static_cast<size_t>(j)].push_back(column[static_cast<size_t>(j)]);
                    attachedNow.push_back(column[static_cast<size_t>(j)].parameter);
                }
            }
        }
        {
            const std::lock_guard<std::mutex> guard(kernelLock());
            lane.compatibilityIndex = group;
            lane.firstAudioParamIndex = start;
            lane.rows = std::move(restored);
            resetIfEmpty(lane);
        }
        wireLane(i);
    }
    for (auto* p : attachedNow)
        p->setAttached(true);
    // Marks a change as waiting, whatever the steps above did, so the release that ends this hold
    // has one to tell.
    announcementPending = true;
    releaseLaneAnnouncements();
}

#pragma once

#include "framework/core/ParameterSet.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/Signals.h"
#include "plugin/model/AutomatableParameter.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace KZ
{
class AudioParameter;
class PluginProcessorCommons;
} // namespace KZ

// Every registered parameter of one group, one row per instance (a source or
// the listener) in order of first registration.
struct ParameterGroup
{
    juce::String name;
    juce::String category;
    std::vector<std::vector<AutomatableParameter*>> rows;
};

struct LaneEntry
{
    float delta = 0.0f; // the parameter's offset from its host slot's value
    AutomatableParameter* parameter = nullptr;
};

// A run of consecutive host slots; row r drives slot firstAudioParamIndex + r
// and holds one entry per instance (column).
struct AutomationLane
{
    juce::String name;
    int compatibilityIndex = -1;
    int firstAudioParamIndex = -1;
    std::vector<std::vector<LaneEntry>> rows;
};

struct LaneSetupEntry
{
    juce::String category;
    bool notAutomatable = false;
};

// Maps the model's parameters onto the 512 generic host slots through
// automation lanes, and host changes back into the model.
//
// Threads: registration, lane edits and queries run on the message thread.
// Host changes may arrive on the audio thread; they read the lanes and write
// parameter values under the audio kernel's lock, and every lane edit takes
// the same lock, so the two never overlap.
class AutomationManager : public KZ::Receiver, public KZ::PluginStateDataSource
{
public:
    static constexpr int numHostSlots = 512;

    // What the manager asks of the sources and panner model.
    struct SourceSelection
    {
        virtual ~SourceSelection() = default;
        // Empty also when it holds only the listener.
        virtual bool isSelectionEmpty() const = 0;
        virtual bool isSourceFullySelected(int source) const = 0;
        // The source a parameter belongs to, -1 for none (the listener, reverb parameters).
        virtual int sourceOf(const AutomatableParameter* parameter) const = 0;
    };

    explicit AutomationManager(KZ::PluginProcessorCommons& processor);
    ~AutomationManager() override;

    void setSourceSelection(SourceSelection* selection) noexcept { sourceSelection = selection; }

    // The process-wide source automation mode lives with the connection
    // manager; these reach it. Without them the mode is stored as 0 and ignored.
    std::function<int()> readSourceAutomationMode;
    std::function<void(int)> applySourceAutomationMode;

    // Bounds for counts read from a state: beyond them a value can only be damage.
    static constexpr int maxStoredLanes = numHostSlots;
    static constexpr int maxStoredColumns = 257; // every source and the listener

    // The caller owns the result; its index comes from the running counter.
    std::unique_ptr<AutomatableParameter> createParameter(const KZ::ParameterDescriptor& description,
                                                          const juce::String& instance,
                                                          const juce::String& groupName,
                                                          const juce::String& category);
    int takeNextIndex() noexcept { return nextIndex++; }
    void raiseNextIndex(int atLeast) noexcept { nextIndex = std::max(nextIndex, atLeast); }
    int getNextIndex() const noexcept { return nextIndex; }

    void registerParameter(AutomatableParameter* parameter, const juce::String& groupName);
    void unregisterParameter(AutomatableParameter* parameter);
    AutomatableParameter* findParameter(const juce::String& id, const juce::String& instance) const;
    AutomatableParameter* findParameterByIndex(int index, const juce::String& instance) const;
    void setParameterAutomatable(AutomatableParameter* parameter, bool automatable);

    bool canAutomate(const juce::String& id) const;
    void automateParameter(const juce::String& id);
    int createLane();
    void removeLane(int lane);
    void setLaneName(int lane, const juce::String& name);
    // Refused (false, the lane stays where it was) beyond the host slots or onto another lane's slots.
    bool setLaneStart(int lane, int start);
    void addToLane(const std::vector<AutomatableParameter*>& params, int lane);
    void removeFromLane(const std::vector<AutomatableParameter*>& params, int lane);
    void removeColumn(int lane, int column);
    void setLaneValue(int lane, int row, float plainValue);

    int getNumLanes() const noexcept { return static_cast<int>(lanes.size()); }
    int getLaneRowCount(int lane) const;
    int getLaneStart(int lane) const;
    juce::String getLaneName(int lane) const;
    juce::String getLaneDisplayName(int lane) const;
    juce::String getLaneGroupName(int lane) const;
    std::vector<int> getFreeStarts(int lane) const;
    ParameterGroup getLaneColumns(int lane) const;
    ParameterGroup getAvailableRows(int lane, const juce::String& category) const;
    std::vector<LaneSetupEntry> getAvailableGroups() const;
    std::vector<juce::String> getGroupNames() const;
    const std::vector<ParameterGroup>& getGroups() const noexcept { return groups; }
    const std::vector<AutomationLane>& getLanes() const noexcept { return lanes; }

    // lockHeld: the caller already holds the audio kernel's lock.
    void removeSourceFromLanes(int sourceIndex, bool lockHeld = false);
    // Takes the three position parameters that no longer drive a source off its lanes.
    void removeInactivePositionSet(const std::vector<AutomatableParameter*>& inactive);

    void onHostParameterChanged(int hostIndex, float value, bool inGesture);
    void updateHostParameterNames();
    // While held (nested), lane changes are told once, when the last hold ends.
    void holdLaneAnnouncements() noexcept { ++announcementsHeld; }
    void releaseLaneAnnouncements();

    // The lanes' state items belong to the automation state; none yet.
    KZ::ParameterSet saveState(bool slotPart) override;
    void restoreState(KZ::PluginStateHandler& handler, bool slotPart) override;

    // Lane width for a group category: how many host slots one lane takes.
    static int laneWidthFor(const juce::String& category);

    KZ::Sender<> lanesChanged;

private:
    void announceLanes();
    std::mutex& kernelLock() const;
    KZ::AudioParameter* hostParameterAt(int slot) const;
    void writeSlot(int slot, float value);
    void wireLane(int lane);
    void disconnectFromSlot(AutomatableParameter* parameter);
    void releaseFromLanes(const std::vector<AutomatableParameter*>& removed);
    static void resetIfEmpty(AutomationLane& lane);
    bool isOnAnyLane(const AutomatableParameter* parameter) const;
    bool eraseFirstLaneEntry(const AutomatableParameter* parameter);
    bool isSourceMode(const juce::String& category) const;
    bool isListenerParameter(const AutomatableParameter* parameter) const;
    bool belongsToSelectedSource(const AutomatableParameter* parameter) const;
    std::vector<int> freeStarts(int width, int exceptLane) const;
    const juce::String& groupCategoryOf(const AutomatableParameter* parameter) const;
    bool isValidLane(int lane) const noexcept { return lane >= 0 && lane < static_cast<int>(lanes.size()); }

    KZ::PluginProcessorCommons& owner;
    std::vector<ParameterGroup> groups;
    std::vector<AutomationLane> lanes;
    int nextIndex = 0;
    SourceSelection* sourceSelection = nullptr;
    int announcementsHeld = 0;
    bool announcementPending = false;
};

/*
 * Binds model parameters to a fixed range of generic host slots by way of lanes. Registered
 * parameters sit in groups with one row per instance; put on a lane, such a row becomes a column,
 * so lane row r belongs to slot firstAudioParamIndex + r. A host change reaches the parameters of
 * its lane row as slot value plus delta, and a lane with a single column also sends its
 * parameter's own changes back to the slot. Lane rows and starts change with the kernel lock held,
 * because the host path reads them under it; where an edit rewires and announces, it does so after
 * the change.
 */
#include "plugin/model/AutomationManager.h"

#include "framework/core/AudioParameter.h"
#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateHandler.h"

#include <bitset>

namespace
{
// The match is a case-sensitive substring test, so the trailing space in patterns such as "Source
// " is part of what must be found.
bool containsAny(const juce::String& text, std::initializer_list<const char*> parts)
{
    for (auto* part : parts)
        if (text.contains(part))
            return true;
    return false;
}
} // namespace

AutomationManager::AutomationManager(KZ::PluginProcessorCommons& processor)
    : KZ::PluginStateDataSource(processor.stateHandler.get()), owner(processor)
{
    // Parameters of another type are skipped by the cast. Slots beyond numHostSlots are connected
    // too, but onHostParameterChanged drops their index.
    for (auto* base : processor.getParameters())
        if (auto* host = dynamic_cast<KZ::AudioParameter*>(base))
            host->valueChanged.connect(this, [this, host](int index, float v) {
                onHostParameterChanged(index, v, host->isInGesture());
            });
    lanesChanged.connect(this, [this] { updateHostParameterNames(); });
    // Tells the host of new names, and the editor's lane pages follow it.
    if (auto* kernel = processor.getAudioKernel())
        lanesChanged.forbidEmissionUnder(kernel->getLock(), "AutomationManager::lanesChanged under the kernel lock");
}

AutomationManager::~AutomationManager()
{
    // Parameters owned elsewhere may outlive us; they must not call back.
    for (auto& group : groups)
        for (auto& row : group.rows)
            for (auto* p : row)
            {
                p->manager = nullptr;
                p->laneOutput.disconnect(this, true);
            }
}

// The mutex is not recursive: a method that locks it must not be called by code that already holds
// it. It also needs the processor to have a kernel.
std::mutex& AutomationManager::kernelLock() const
{
    return owner.getAudioKernel()->getLock();
}

// Gives null for a slot outside the range, past the processor's parameter list or of another type,
// so callers test the result instead of the index.
KZ::AudioParameter* AutomationManager::hostParameterAt(int slot) const
{
    if (slot < 0 || slot >= numHostSlots || slot >= owner.getParameters().size())
        return nullptr;
    return dynamic_cast<KZ::AudioParameter*>(owner.getParameters()[slot]);
}

// The caller owns the parameter. Groups and lanes keep raw pointers only, which is why a parameter
// has to be unregistered before it is destroyed.
std::unique_ptr<AutomatableParameter> AutomationManager::createParameter(const KZ::ParameterDescriptor& description,
                                                                         const juce::String& instance,
                                                                         const juce::String& groupName,
                                                                         const juce::String& category)
{
    return std::make_unique<AutomatableParameter>(this, description, instance, takeNextIndex(), groupName, category);
}

// A group is identified by name and category together, and a row in it by the instance of its
// first parameter. The order of registration within an instance becomes the order of lane rows,
// and so of host slots, once the row is put on a lane.
void AutomationManager::registerParameter(AutomatableParameter* p, const juce::String& groupName)
{
    if (groupName.isEmpty())
        return;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const ParameterGroup& g) {
        return g.name == groupName && g.category == p->category;
    });
    if (group == groups.end())
    {
        groups.push_back(ParameterGroup { groupName, p->category, {} });
        // Taken afresh because push_back may have moved the vector's storage and invalidated the
        // iterator; the group number below is computed from it.
        group = groups.end() - 1;
    }
    p->groupIndex = static_cast<int>(group - groups.begin());
    auto row = std::find_if(group->rows.begin(), group->rows.end(), [&](const std::vector<AutomatableParameter*>& r) {
        return ! r.empty() && r.front()->instance == p->instance;
    });
    if (row == group->rows.end())
    {
        group->rows.emplace_back();
        row = group->rows.end() - 1;
    }
    row->push_back(p);
}

// Removes the parameter from its group, drops the row and then the group if they became empty, and
// finally takes it off its lane. Group numbers are positions in the groups vector, so erasing a
// group means renumbering everything that refers to a later one.
void AutomationManager::unregisterParameter(AutomatableParameter* p)
{
    for (size_t g = 0; g < groups.size(); ++g)
    {
        auto& rows = groups[g].rows;
        bool erased = false;
        for (auto& row : rows)
        {
            const auto it = std::find(row.begin(), row.end(), p);
            if (it != row.end())
            {
                row.erase(it);
                erased = true;
                break;
            }
        }
        if (! erased)
            continue;
        const auto emptyRow = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.empty(); });
        if (emptyRow != rows.end())
            rows.erase(emptyRow);
        if (rows.empty())
        {
            groups.erase(groups.begin() + static_cast<long>(g));
            // Keep group numbers of the later groups' parameters and lanes pointing at their group.
            for (auto& later : groups)
                for (auto& row : later.rows)
                    for (auto* q : row)
                        if (q->groupIndex > static_cast<int>(g))
                            --q->groupIndex;
            // With group 2 erased, a lane of group 3 now refers to 2, a lane of group 2 to none
            // (-1), and a lane of group 1 is untouched. The else matters: without it a lane just
            // moved from 3 to 2 would be reset as well.
            for (auto& lane : lanes)
                if (lane.compatibilityIndex > static_cast<int>(g))
                    --lane.compatibilityIndex;
                else if (lane.compatibilityIndex == static_cast<int>(g))
                    lane.compatibilityIndex = -1;
        }
        break;
    }

    // The lane entry is a raw pointer and must not outlive the parameter. The look comes first so
    // that the kernel lock is taken only if there is an entry to erase.
    if (isOnAnyLane(p))
        eraseFirstLaneEntry(p);
}

// Stops at the first match in lane order and reports whether anything was erased. It takes the
// kernel lock itself and neither rewires nor announces.
bool AutomationManager::eraseFirstLaneEntry(const AutomatableParameter* p)
{
    const std::lock_guard<std::mutex> guard(kernelLock());
    for (auto& lane : lanes)
        for (auto& row : lane.rows)
        {
            const auto it = std::find_if(row.begin(), row.end(), [p](const LaneEntry& e) { return e.parameter == p; });
            if (it != row.end())
            {
                row.erase(it);
                return true;
            }
        }
    return false;
}

// An empty instance matches every instance, so the result is then the first parameter with this id
// in group and row order.
AutomatableParameter* AutomationManager::findParameter(const juce::String& id, const juce::String& instance) const
{
    for (const auto& group : groups)
        for (const auto& row : group.rows)
            for (auto* p : row)
                if (p->id == id && (instance.isEmpty() || p->instance == instance))
                    return p;
    return nullptr;
}

AutomatableParameter* AutomationManager::findParameterByIndex(int index, const juce::String& instance) const
{
    for (const auto& group : groups)
        for (const auto& row : group.rows)
            for (auto* p : row)
                if (p->index == index && (instance.isEmpty() || p->instance == instance))
                    return p;
    return nullptr;
}

void AutomationManager::disconnectFromSlot(AutomatableParameter* p)
{
    // A parameter off its lane must not keep writing a slot another lane may own.
    p->laneOutput.disconnect(this, true);
    p->hostParameter = nullptr;
    p->singleValue = true;
}

void AutomationManager::resetIfEmpty(AutomationLane& lane)
{
    // A lane whose last column went stays in the list, without group or slots.
    if (! lane.rows.empty() && lane.rows.front().empty())
    {
        lane.compatibilityIndex = -1;
        lane.firstAudioParamIndex = -1;
        lane.rows.clear();
    }
}

// Works on a list gathered while the entries were erased, so that the parameters are disconnected
// after the lane lists have been changed.
void AutomationManager::releaseFromLanes(const std::vector<AutomatableParameter*>& removed)
{
    for (auto* p : removed)
    {
        disconnectFromSlot(p);
        p->setAttached(false);
    }
}

void AutomationManager::setParameterAutomatable(AutomatableParameter* p, bool automatable)
{
    if (p == nullptr)
        return;
    p->automatable = automatable;
    // Lanes change only on this thread, so the look needs no lock; source
    // models set up their fresh parameters with the kernel lock held.
    if (automatable || ! isOnAnyLane(p))
        return;
    // Making a parameter automatable again does not put it back on a lane; it only becomes
    // available to getAvailableRows once more.
    if (eraseFirstLaneEntry(p))
        releaseFromLanes({ p });
}

// The number of adjacent slots to look for before a new lane has any rows. It has to agree with
// the length of the category's rows: setLaneStart checks the real row count and refuses a start
// whose run turns out too short.
int AutomationManager::laneWidthFor(const juce::String& category)
{
    if (category.contains("Spatial EQ"))
        return 8;
    if (category.contains("Reverb Time"))
        return 9;
    if (containsAny(category, { "Position", "Orientation" }))
        return 3;
    return 1;
}

// Returns, in ascending order, each start at which width adjacent slots are free. With width 3 and
// a two-row lane at slot 4, slots 4 and 5 are taken, so the starts are 0, 1, then 6 onwards; start
// 2 fails because it would cover slot 4.
std::vector<int> AutomationManager::freeStarts(int width, int exceptLane) const
{
    std::bitset<numHostSlots> taken;
    for (int i = 0; i < static_cast<int>(lanes.size()); ++i)
    {
        // The excepted lane does not block itself, so it can shift to a run that overlaps its
        // present one. Lanes without a start take no slots.
        const auto& lane = lanes[static_cast<size_t>(i)];
        if (i == exceptLane || lane.firstAudioParamIndex < 0)
            continue;
        const int end = std::min(numHostSlots, lane.firstAudioParamIndex + static_cast<int>(lane.rows.size()));
        for (int s = lane.firstAudioParamIndex; s < end; ++s)
            taken.set(static_cast<size_t>(s));
    }
    std::vector<int> result;
    for (int i = 0; i + width <= numHostSlots; ++i)
    {
        bool free = true;
        for (int s = i; s < i + width && free; ++s)
            free = ! taken.test(static_cast<size_t>(s));
        if (free)
            result.push_back(i);
    }
    return result;
}

// A lane without rows is treated as one row high, as in setLaneStart, so both agree on which
// starts are allowed.
std::vector<int> AutomationManager::getFreeStarts(int lane) const
{
    return freeStarts(std::max(1, getLaneRowCount(lane)), lane);
}

const juce::String& AutomationManager::groupCategoryOf(const AutomatableParameter* p) const
{
    if (p->groupIndex >= 0 && p->groupIndex < static_cast<int>(groups.size()))
        return groups[static_cast<size_t>(p->groupIndex)].category;
    return p->category;
}

bool AutomationManager::isOnAnyLane(const AutomatableParameter* p) const
{
    for (const auto& lane : lanes)
        for (const auto& row : lane.rows)
            for (const auto& e : row)
                if (e.parameter == p)
                    return true;
    return false;
}

// Only position and source categories follow the selection, and only while something is selected;
// otherwise the methods below work on the listener or on whatever instance offers the id.
bool AutomationManager::isSourceMode(const juce::String& category) const
{
    const bool selectionEmpty = sourceSelection == nullptr || sourceSelection->isSelectionEmpty();
    return containsAny(category, { "Position", "Source " }) && ! selectionEmpty;
}

// Compares the pointer and not the id, since the same id can exist for several instances.
bool AutomationManager::isListenerParameter(const AutomatableParameter* p) const
{
    for (auto* id : { "X", "Y", "Z", "lAzi", "lEle", "lRoll" })
        if (findParameter(id, "Listener") == p)
            return true;
    return false;
}

// A negative source number means that the parameter belongs to no source, and a source that is
// only partly selected does not count.
bool AutomationManager::belongsToSelectedSource(const AutomatableParameter* p) const
{
    if (sourceSelection == nullptr)
        return false;
    const int source = sourceSelection->sourceOf(p);
    return source >= 0 && sourceSelection->isSourceFullySelected(source);
}

// Predicts whether automateParameter could fill a new lane. An entry with the same id blocks it
// if, in source mode, it belongs to a selected source. Outside source mode it blocks if there is a
// selection, if it is the listener's, or if it is the very parameter that findParameter returns
// first.
bool AutomationManager::canAutomate(const juce::String& id) const
{
    const auto* p = findParameter(id, {});
    if (p == nullptr)
        return false;
    const auto& category = groupCategoryOf(p);
    const bool sourceMode = isSourceMode(category);
    const bool selectionEmpty = sourceSelection == nullptr || sourceSelection->isSelectionEmpty();

    for (const auto& lane : lanes)
        for (const auto& row : lane.rows)
            for (const auto& e : row)
            {
                if (e.parameter->id != id)
                    continue;
                if (sourceMode)
                {
                    if (belongsToSelectedSource(e.parameter))
                        return false;
                }
                else if (! selectionEmpty || isListenerParameter(e.parameter) || e.parameter == p)
                    return false; // already on a lane: a new lane would stay empty
            }
    // Even a parameter on no lane needs a long enough run of free slots.
    return ! freeStarts(laneWidthFor(category), -1).empty();
}

// Builds a lane for the id in a fixed order: find a free run, create the lane, add the columns,
// then set the start. The start comes last because setLaneStart sizes its check by the rows
// present and copies the first column's values and defaults into the slots.
void AutomationManager::automateParameter(const juce::String& id)
{
    auto* p = findParameter(id, {});
    if (p == nullptr)
        return;
    const auto& category = groupCategoryOf(p);
    const auto candidates = freeStarts(laneWidthFor(category), -1);
    if (candidates.empty())
        return;
    // createLane returns the new number of lanes, so the index of the new lane is one less.
    const int lane = createLane() - 1;
    const bool sourceMode = isSourceMode(category);
    const bool isPosition = id == "X" || id == "Y" || id == "Z";

    // This is a copy taken before the first column goes in, so the loop is not disturbed when
    // addToLane makes rows unavailable.
    const auto offered = getAvailableRows(lane, category);
    for (const auto& row : offered.rows)
        for (auto* q : row)
        {
            if (q->id != id)
                continue;
            // In source mode each fully selected source contributes a column. Otherwise a position
            // id takes only the listener's row, while other ids take every row offered.
            const bool take = sourceMode ? belongsToSelectedSource(q)
                                         : (! isPosition || q == findParameter(id, "Listener"));
            if (take)
                addToLane(row, lane);
            // One match settles the row: addToLane places the whole row, so a second match would
            // add it twice.
            break;
        }
    setLaneStart(lane, candidates.front());
    owner.markStateChanged();
}

void AutomationManager::announceLanes()
{
    // A restore rebuilds every lane: it tells the host and the editor once, at its end.
    if (announcementsHeld > 0)
        announcementPending = true;
    else
        lanesChanged();
}

// Holds are counted. With two holds and three lane changes, the first release does nothing and the
// second sends a single signal. The first test keeps the count from going below zero on an extra
// release.
void AutomationManager::releaseLaneAnnouncements()
{
    if (announcementsHeld > 0 && --announcementsHeld == 0 && announcementPending)
    {
        announcementPending = false;
        lanesChanged();
    }
}

int AutomationManager::createLane()
{
    {
        // The inner scope releases the lock before the announcement, since lanesChanged must not
        // be emitted under it.
        const std::lock_guard<std::mutex> guard(kernelLock());
        lanes.push_back(AutomationLane {});
    }
    announceLanes();
    return static_cast<int>(lanes.size());
}

void AutomationManager::removeLane(int lane)
{
    if (! isValidLane(lane))
        return;
    // Clearing the start first disconnects the parameters from their slots while they are still
    // listed on the lane.
    setLaneStart(lane, -1);
    const auto& rows = lanes[static_cast<size_t>(lane)].rows;
    // Runs from the last column down so that the remaining column numbers stay valid. The start
    // value is read once, before removeFromLane clears the rows.
    for (int column = rows.empty() ? -1 : static_cast<int>(rows.front().size()) - 1; column >= 0; --column)
        removeColumn(lane, column);
    {
        const std::lock_guard<std::mutex> guard(kernelLock());
        lanes.erase(lanes.begin() + lane);
    }
    announceLanes();
}

void AutomationManager::setLaneName(int lane, const juce::String& name)
{
    if (! isValidLane(lane))
        return;
    lanes[static_cast<size_t>(lane)].name = name;
    // On a lane with a start and columns, wireLane replaces the name by one derived from the group
    // unless the group is a position or source group, so a chosen name lasts only for those.
    wireLane(lane);
    announceLanes();
}

void AutomationManager::writeSlot(int slot, float value)
{
    // Tells the host without the slot's own signal, so the value does not come
    // back as a host change.
    if (auto* host = hostParameterAt(slot))
        host->setValueNotifying(value, true, false, false);
}

// Moves a lane to a run of slots, or takes it off with -1 while keeping its columns. Returns false
// without changing anything if the lane does not exist, the run does not fit or another lane uses
// part of it.
bool AutomationManager::setLaneStart(int lane, int start)
{
    if (! isValidLane(lane))
        return false;
    auto& l = lanes[static_cast<size_t>(lane)];
    const int rowCount = static_cast<int>(l.rows.size());
    // An empty lane still needs room for one row. A three-row lane can start at numHostSlots - 3
    // at the latest.
    if (start < -1 || start + std::max(1, rowCount) > numHostSlots)
        return false;
    const int old = l.firstAudioParamIndex;
    if (start >= 0 && start != old)
    {
        // Two lanes on one host slot would both drive it, and the host's changes would reach both.
        const auto free = freeStarts(std::max(1, rowCount), lane);
        // The binary search relies on freeStarts returning its starts in ascending order.
        if (! std::binary_search(free.begin(), free.end(), start))
            return false;
    }
    {
        const std::lock_guard<std::mutex> guard(kernelLock());
        l.firstAudioParamIndex = start;
    }
    // The lock has been released here, because a host may answer a written value at once and that
    // answer takes the lock. The first column speaks for the slot; its value is clamped since a
    // parameter driven with an offset can lie outside 0 to 1.
    if (start != old && start >= 0)
        for (int r = 0; r < rowCount; ++r)
        {
            const auto& row = l.rows[static_cast<size_t>(r)];
            if (row.empty())
                continue;
            auto* first = row.front().parameter;
            writeSlot(start + r, AutomatableParameter::clamp01(first->value));
            if (auto* host = hostParameterAt(start + r))
                host->setDefaultValue(first->defaultValue);
        }
    if (start < 0)
        for (auto& row : l.rows)
            for (auto& e : row)
                disconnectFromSlot(e.parameter);
    wireLane(lane);
    announceLanes();
    return true;
}

// Adds one column: params[i] goes to lane row i. The first column fixes the lane's group and row
// count, and later columns of another length are refused.
void AutomationManager::addToLane(const std::vector<AutomatableParameter*>& params, int lane)
{
    if (! isValidLane(lane) || params.empty())
        return;
    auto& l = lanes[static_cast<size_t>(lane)];
    if (! l.rows.empty() && l.rows.size() != params.size())
        return;
    {
        const std::lock_guard<std::mutex> guard(kernelLock());
        if (l.rows.empty())
        {
            l.compatibilityIndex = params.front()->groupIndex;
            l.rows.resize(params.size());
        }
        for (size_t i = 0; i < params.size(); ++i)
            l.rows[i].push_back(LaneEntry { 0.0f, params[i] });
        if (l.rows.front().size() > 1)
            for (size_t i = 0; i < params.size(); ++i)
            {
                // The first column defines the slot value; a new column keeps its own value as an offset.
                const auto& first = l.rows[i].front();
                // Every entry satisfies value = slot + delta, so first value minus first delta is
                // the slot value. With a first value of 0.5 and delta of 0.1 the slot is at 0.4; a
                // new parameter at 0.7 gets 0.7 - 0.5 + 0.1 = 0.3 and keeps its value at the next
                // host change.
                l.rows[i].back().delta = params[i]->value - first.parameter->value + first.delta;
            }
    }
    for (auto* p : params)
        p->setAttached(true);
    wireLane(lane);
    announceLanes();
}

// The parameters must come in lane row order, as params[k] is searched for in row k only. Those
// not found are left alone, and so is their attached state.
void AutomationManager::removeFromLane(const std::vector<AutomatableParameter*>& params, int lane)
{
    if (! isValidLane(lane))
        return;
    auto& l = lanes[static_cast<size_t>(lane)];
    std::vector<AutomatableParameter*> removed;
    {
        const std::lock_guard<std::mutex> guard(kernelLock());
        for (size_t k = 0; k < params.size() && k < l.rows.size(); ++k)
        {
            auto& row = l.rows[k];
            const auto before = row.size();
            row.erase(std::remove_if(row.begin(), row.end(), [&](const LaneEntry& e) { return e.parameter == params[k]; }),
                      row.end());
            if (row.size() != before)
                removed.push_back(params[k]);
        }
        resetIfEmpty(l);
    }
    releaseFromLanes(removed);
    // Needed because the removal may have changed which column is first or left just one, and only
    // a single column has its output connected to the slot.
    wireLane(lane);
    announceLanes();
}

void AutomationManager::removeColumn(int lane, int column)
{
    if (! isValidLane(lane) || column < 0)
        return;
    std::vector<AutomatableParameter*> params;
    for (const auto& row : lanes[static_cast<size_t>(lane)].rows)
    {
        // A row too short for this column cancels the removal before anything has been changed.
        if (column >= static_cast<int>(row.size()))
            return;
        params.push_back(row[static_cast<size_t>(column)].parameter);
    }
    removeFromLane(params, lane);
}

// Moves the host slot to a plain value without moving the model, by shifting the offsets of the
// row against it.
void AutomationManager::setLaneValue(int lane, int row, float plainValue)
{
    if (! isValidLane(lane))
        return;
    auto& l = lanes[static_cast<size_t>(lane)];
    if (l.firstAudioParamIndex < 0 || row < 0 || row >= static_cast<int>(l.rows.size()))
        return;
    auto* host = hostParameterAt(l.firstAudioParamIndex + row);
    if (host == nullptr)
        return;
    // The slot converts with the functions that updateHostParameterNames copied from the row's
    // first parameter.
    const float n = host->convertToNormalised(plainValue);
    const float c = host->getValue();
    {
        // Say the slot is at 0.4 and a parameter at 0.7 with delta 0.3. Moving the slot to 0.6
        // makes the delta 0.3 - 0.2 = 0.1, and 0.6 + 0.1 is 0.7 again. The offsets must change
        // before the slot does, and the lock must be free by then, since the host-to-model path
        // may take it.
        const std::lock_guard<std::mutex> guard(kernelLock());
        for (auto& e : l.rows[static_cast<size_t>(row)])
            e.delta -= n - c;
    }
    // The slot's own signal runs the host-to-model path, which gives every
    // parameter its old value back: the slot moves, the model stays.
    host->setValueNotifying(n, true, true, false);
}

// Takes the source's parameters off every lane, at most one entry per lane row. Pass lockHeld as
// true if the caller already holds the kernel lock: locking it a second time on the same thread
// would not work. Without a source selection nothing matches.
void AutomationManager::removeSourceFromLanes(int sourceIndex, bool lockHeld)
{
    std::vector<AutomatableParameter*> removed;
    {
        std::unique_lock<std::mutex> guard(kernelLock(), std::defer_lock);
        if (! lockHeld)
            guard.lock();
        for (int lane = static_cast<int>(lanes.size()) - 1; lane >= 0; --lane)
        {
            auto& l = lanes[static_cast<size_t>(lane)];
            for (auto& row : l.rows)
            {
                const auto it = std::find_if(row.begin(), row.end(), [&](const LaneEntry& e) {
                    return sourceSelection != nullptr && sourceSelection->sourceOf(e.parameter) == sourceIndex;
                });
                if (it != row.end())
                {
                    removed.push_back(it->parameter);
                    row.erase(it);
                }
            }
            resetIfEmpty(l);
        }
    }
    releaseFromLanes(removed);
    for (int lane = static_cast<int>(lanes.size()) - 1; lane >= 0; --lane)
        wireLane(lane);
    announceLanes();
}

// Only lanes of three rows are tried. A lane emptied here stays in the list, so the index remains
// valid during the loop.
void AutomationManager::removeInactivePositionSet(const std::vector<AutomatableParameter*>& inactive)
{
    for (int lane = 0; lane < getNumLanes(); ++lane)
        if (lanes[static_cast<size_t>(lane)].rows.size() == 3)
            removeFromLane(inactive, lane);
}

// Brings the lane's name and the connections of its parameters in line with its current start and
// columns. It can be repeated after any edit, since old connections are dropped before new ones
// are made.
void AutomationManager::wireLane(int lane)
{
    if (! isValidLane(lane))
        return;
    auto& l = lanes[static_cast<size_t>(lane)];
    if (l.firstAudioParamIndex < 0 || l.rows.empty() || l.rows.front().empty())
        return;

    juce::String s = l.compatibilityIndex >= 0 && l.compatibilityIndex < static_cast<int>(groups.size())
                         ? groups[static_cast<size_t>(l.compatibilityIndex)].name
                         : juce::String();
    // Position and source lanes keep a name once they have one; an empty name becomes the lane's
    // number counted from one, so lane 0 is "L1".
    if (l.name.isEmpty() && containsAny(s, { "Position", "Source " }))
        l.name = "L" + juce::String(lane + 1);
    if (s.contains("Tail EQ B"))
        s = s.replace("Tail EQ Band", "EQ");
    const std::pair<const char*, const char*> shortNames[] = {
        { "Modulation On", "Modulate On/Off" },   { "Distance Gain Dry", "Dist Gain Dry" },
        { "Distance Gain Wet", "Dist Gain Wet" }, { "Distance Spread C", "Dst Sprd Curve" },
        { "Distance Spread R", "Dst Sprd Radius" }, { "Individual ", "Indiv. Earlies" },
        { "Orientation", "Listener" },
    };
    // A match replaces the whole text and the loop goes on with the result, so a new replacement
    // must not contain a later pattern.
    for (const auto& [pattern, replacement] : shortNames)
        if (s.contains(pattern))
            s = replacement;
    if (! containsAny(s, { "Position", "Source " }))
        l.name = s;

    // Only a single-column lane reports back to the host. With several columns one slot stands for
    // several parameters with different offsets, so none of them may set it alone.
    const size_t columns = l.rows.front().size();
    for (size_t r = 0; r < l.rows.size(); ++r)
    {
        auto& row = l.rows[r];
        if (row.empty())
            continue;
        const int slot = l.firstAudioParamIndex + static_cast<int>(r);
        auto* first = row.front().parameter;
        first->singleValue = columns == 1;
        for (size_t e = 1; e < row.size(); ++e)
            row[e].parameter->singleValue = false;
        // Drops the connection to an earlier slot, whose number was captured by value, and
        // prevents a repeated call from writing the same slot twice.
        first->laneOutput.disconnect(this, true);
        first->hostParameter = hostParameterAt(slot);
        if (columns == 1 && first->hostParameter != nullptr)
            first->laneOutput.connect(this, [this, slot](float x) { writeSlot(slot, x); });
    }
}

// Applies a host value to the lane row on that slot. Outside a gesture on the message thread,
// parameterChanged is emitted with the kernel lock held, so its receivers must not take the lock
// again.
void AutomationManager::onHostParameterChanged(int hostIndex, float value, bool inGesture)
{
    if (hostIndex < 0 || hostIndex >= numHostSlots)
        return;
    // Inside a gesture opened by our own editor the change comes on the message
    // thread, where lane edits also run; anywhere else the lanes are read under the lock.
    std::unique_lock<std::mutex> guard(kernelLock(), std::defer_lock);
    if (! inGesture || ! juce::MessageManager::existsAndIsCurrentThread())
        guard.lock();

    for (auto& lane : lanes)
    {
        // The row within the lane: slot 6 on a lane that starts at 4 is row 2. A lane without a
        // start is skipped whatever this difference gives.
        const int r = hostIndex - lane.firstAudioParamIndex;
        if (lane.firstAudioParamIndex < 0 || r < 0 || r >= static_cast<int>(lane.rows.size()))
            continue;
        for (auto& e : lane.rows[static_cast<size_t>(r)])
        {
            // The sum is stored unclamped, so 0.9 with a delta of 0.3 gives 1.2 and the offset
            // survives when the slot comes back down.
            const float w = value + e.delta;
            if (w != e.parameter->value)
            {
                // Written directly instead of through setValue, so no value is sent back to the
                // slot that has just delivered it.
                e.parameter->value = w;
                e.parameter->parameterChanged(e.parameter);
            }
        }
        // setLaneStart gives a slot to one lane at most, so no further lane needs a look.
        return;
    }
}

void AutomationManager::updateHostParameterNames()
{
    // All slots are cleared first so that one given up by a lane does not keep its old name and
    // unit. Its conversion functions stay as they were.
    for (int slot = 0; slot < numHostSlots; ++slot)
        if (auto* host = hostParameterAt(slot))
        {
            host->setName({});
            host->setUnit({});
        }

    for (int lane = 0; lane < getNumLanes(); ++lane)
    {
        const auto& l = lanes[static_cast<size_t>(lane)];
        if (l.firstAudioParamIndex < 0)
            continue;
        const juce::String groupName = l.compatibilityIndex >= 0 && l.compatibilityIndex < static_cast<int>(groups.size())
                                           ? groups[static_cast<size_t>(l.compatibilityIndex)].name
                                           : juce::String();
        for (size_t r = 0; r < l.rows.size(); ++r)
        {
            if (l.rows[r].empty())
                continue;
            auto* host = hostParameterAt(l.firstAudioParamIndex + static_cast<int>(r));
            if (host == nullptr)
                continue;
            // The first column gives the slot its name, unit, conversions and steps, also when
            // further columns follow the same slot.
            const auto* e = l.rows[r].front().parameter;
            juce::String name;
            // Uses the name that wireLane has set: an "Orientation" lane is called "Listener"
            // there, so its slots read "Listener" followed by the parameter's name.
            if (l.name.isNotEmpty() && containsAny(groupName, { "Position", "Orientation", "Source " }))
                name = l.name + " " + e->name;
            else
            {
                juce::String s = groupName;
                if (containsAny(s, { "Position", "Source " }))
                    s = "L" + juce::String(lane + 1) + " " + e->name;
                if (s.contains("Tail EQ B"))
                {
                    // The rows of such a lane share one group name, so the parameter's name is
                    // added in short form: "Tail EQ Band 2" with "Front Left" would become "EQ 2
                    // Frt Left".
                    auto cell = e->name;
                    if (cell.contains("Front "))
                        cell = cell.replace("Front", "Frt");
                    else if (cell.contains("Back "))
                        cell = cell.replace("Back", "Bck");
                    s = s.replace("Tail EQ Band", "EQ") + " " + cell;
                }
                const std::pair<const char*, const char*> shortNames[] = {
                    { "Modulation Freq", "Mod Freq" },       { "Modulation Amp", "Mod Amp" },
                    { "Modulation On", "Mod On/Off" },       { "Distance Delay", "Dist Delay" },
                    { "Distance Gain Dry", "Dist Gain Dry" }, { "Distance Gain Wet", "Dist Gain Wet" },
                    { "Direction Focus", "Dir Focus" },      { "Distance Spread C", "Dst Sprd Crv" },
                    { "Distance Spread R", "Dst Sprd Rad" }, { "Orientation", "Listener" },
                };
                // As in wireLane, each match replaces the whole text, and later patterns are
                // tested against the replacement.
                for (const auto& [pattern, replacement] : shortNames)
                    if (s.contains(pattern))
                        s = replacement;
                if (s.contains("Reverb Time"))
                    s = "RTime " + e->name;
                name = s;
            }
            host->setName(name);
            host->setUnit(e->unit);
            host->convertToNormalised = e->toNormalised;
            host->convertFromNormalised = e->fromNormalised;
            host->valueToText = e->valueToText;
            auto textToValue = e->textToValue;
            // Captures a copy of the function, not the parameter, so the slot's converter does not
            // hold a pointer to it.
            host->textToValue = [textToValue](juce::String text) { return textToValue(text); };
            host->setNumberOfSteps(e->numberOfSteps);
        }
    }
    // Sent once after all slots are done, so the host does not read a half-updated set of names.
    owner.updateHostDisplay(juce::AudioProcessorListener::ChangeDetails()
                                .withParameterInfoChanged(true)
                                .withLatencyChanged(true)
                                .withProgramChanged(true));
}

int AutomationManager::getLaneRowCount(int lane) const
{
    return isValidLane(lane) ? static_cast<int>(lanes[static_cast<size_t>(lane)].rows.size()) : 0;
}

int AutomationManager::getLaneStart(int lane) const
{
    return isValidLane(lane) ? lanes[static_cast<size_t>(lane)].firstAudioParamIndex : -1;
}

juce::String AutomationManager::getLaneName(int lane) const
{
    return isValidLane(lane) ? lanes[static_cast<size_t>(lane)].name : juce::String();
}

// Gives the category of the first parameter, whereas getLaneGroupName gives the name of the group
// the lane is tied to.
juce::String AutomationManager::getLaneDisplayName(int lane) const
{
    if (! isValidLane(lane))
        return {};
    const auto& l = lanes[static_cast<size_t>(lane)];
    if (l.rows.empty() || l.rows.front().empty())
        return {};
    return l.rows.front().front().parameter->category;
}

juce::String AutomationManager::getLaneGroupName(int lane) const
{
    if (! isValidLane(lane))
        return {};
    const int g = lanes[static_cast<size_t>(lane)].compatibilityIndex;
    return g >= 0 && g < static_cast<int>(groups.size()) ? groups[static_cast<size_t>(g)].name : juce::String();
}

// Turns the lane's rows back into columns, one per instance: three rows of two entries give two
// lists of three parameters, in the order addToLane took them.
ParameterGroup AutomationManager::getLaneColumns(int lane) const
{
    ParameterGroup result;
    if (! isValidLane(lane))
        return result;
    const auto& l = lanes[static_cast<size_t>(lane)];
    if (l.rows.empty() || l.rows.front().empty())
        return result;
    for (size_t k = 0; k < l.rows.front().size(); ++k)
    {
        std::vector<AutomatableParameter*> column;
        for (const auto& row : l.rows)
            if (k < row.size())
                column.push_back(row[k].parameter);
        result.rows.push_back(std::move(column));
    }
    return result;
}

// Lists the rows that could become a column. Availability is judged by each row's first parameter
// alone.
ParameterGroup AutomationManager::getAvailableRows(int lane, const juce::String& category) const
{
    ParameterGroup result { {}, category, {} };
    if (lanes.empty() || groups.empty())
        return result;
    const int g = isValidLane(lane) ? lanes[static_cast<size_t>(lane)].compatibilityIndex : -1;
    for (int i = 0; i < static_cast<int>(groups.size()); ++i)
    {
        const auto& group = groups[static_cast<size_t>(i)];
        // A lane tied to a group accepts only that group and ignores the category passed in; a
        // lane without one, or an invalid lane number, selects by category.
        if (g >= 0 ? i != g : group.category != category)
            continue;
        for (const auto& row : group.rows)
            if (! row.empty() && row.front()->automatable && ! isOnAnyLane(row.front()))
                result.rows.push_back(row);
    }
    return result;
}

// Each category appears once, in the order of its first group. The second field is true if no row
// of that group begins with an automatable parameter.
std::vector<LaneSetupEntry> AutomationManager::getAvailableGroups() const
{
    std::vector<LaneSetupEntry> result;
    for (const auto& group : groups)
    {
        if (std::any_of(result.begin(), result.end(), [&](const LaneSetupEntry& e) { return e.category == group.category; }))
            continue;
        const bool any = std::any_of(group.rows.begin(), group.rows.end(),
                                     [](const auto& row) { return ! row.empty() && row.front()->automatable; });
        result.push_back(LaneSetupEntry { group.category, ! any });
    }
    return result;
}

// The names come in group order, so a position in this list is the same number as a parameter's
// groupIndex. A name can occur twice, under different categories.
std::vector<juce::String> AutomationManager::getGroupNames() const
{
    std::vector<juce::String> names;
    for (const auto& group : groups)
        names.push_back(group.name);
    return names;
}

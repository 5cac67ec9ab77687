/*
 * Keeps the list of selected objects, with the listener as entry { -1, 0 }, and edits them
 * together through SourcesManager. Slider values for the selection are cached as proportions:
 * absolute for one entry, displacements around 0.5 for several, with multiSelection choosing the
 * conversion where the two differ. A slider edit becomes a difference from the cached value, is
 * applied to the selected objects under one KernelEdit, and is then reflected in the caches.
 * Signals are forbidden under the kernel lock. A separate list, kept in step with the sources,
 * holds hide and solo flags for the display.
 */
#include "plugin/model/PannerManager.h"

#include "framework/core/PluginStateHandler.h"
#include "plugin/model/KernelEdit.h"
#include "plugin/model/SourcesManager.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Brings a value back by whole turns: 1.25 gives 0.25 and -0.25 gives 0.75. Exactly 1 stays 1
// rather than becoming 0, and NaN or infinity becomes 0.
float wrap01(float v)
{
    if (! std::isfinite(v))
        return 0.0f;
    return v > 1.0f || v < 0.0f ? v - std::floor(v) : v;
}

// A room dimension of 0 gives 0 here instead of a division by zero.
float ratio(float a, float b) { return b > 0.0f ? a / b : 0.0f; }
} // namespace

PannerManager::PannerManager(SourcesManager& sourcesManager, KZ::PluginStateHandler* stateHandler)
    : sources(sourcesManager)
{
    // The panner and the page's controls follow these.
    auto& lock = sources.getKernelLock();
    // The kernel lock is not recursive, so a receiver that locked it again during such an emission
    // would hang the thread.
    multiSelectionChanged.forbidEmissionUnder(lock, "PannerManager::multiSelectionChanged under the kernel lock");
    pannerViewChanged.forbidEmissionUnder(lock, "PannerManager::pannerViewChanged under the kernel lock");
    selectionChanged.forbidEmissionUnder(lock, "PannerManager::selectionChanged under the kernel lock");
    displayChanged.forbidEmissionUnder(lock, "PannerManager::displayChanged under the kernel lock");
    sources.objectsChanged.connect(this, [this](bool, int) { pruneSelection(); });
    sources.sourceAdded.connect(this, [this](int, int, bool) { resizeVisibility(); });
    if (stateHandler != nullptr)
        stateHandler->afterRestore.connect(this, [this] { resizeVisibility(); });
    sources.sourceRemoved.connect(this, [this](int index) {
        // Erasing at the removed index keeps the later flags with their sources: once source 1 is
        // gone, the flags of the former source 2 sit at index 1. A plain resize would drop the
        // last source's flags instead.
        if (index >= 0 && index < static_cast<int>(sourceVisibility.size()))
            sourceVisibility.erase(sourceVisibility.begin() + index);
    });
    resizeVisibility();
}

PannerManager::~PannerManager() = default;

// Existing flags keep their index, added entries start with default flags, and a shorter list
// loses its tail.
void PannerManager::resizeVisibility()
{
    sourceVisibility.resize(static_cast<size_t>(std::max(0, sources.getNumSources())));
}

void PannerManager::markStateChanged()
{
    if (sources.markStateChanged)
        sources.markStateChanged();
}

// Views and display flags ------------------------------------------------------

void PannerManager::setPannerView(PannerView view)
{
    pannerView = view;
    pannerViewChanged(view);
}

void PannerManager::setListenerRelated(bool related)
{
    if (related == listenerRelated)
        return;
    listenerRelated = related;
    displayChanged();
}

void PannerManager::setSourceHidden(int source, bool hidden)
{
    // An index outside the list changes no flag, but displayChanged still goes out.
    if (source >= 0 && source < static_cast<int>(sourceVisibility.size()))
        sourceVisibility[static_cast<size_t>(source)].hidden = hidden;
    displayChanged();
}

void PannerManager::setSourceVisualSolo(int source, bool solo)
{
    if (source >= 0 && source < static_cast<int>(sourceVisibility.size()))
        sourceVisibility[static_cast<size_t>(source)].visualSolo = solo;
    displayChanged();
}

// Gives the hidden state in effect, then the solo flag. With solo on source 1 alone, sources 0 and
// 2 report hidden whatever their own flag says; a source both hidden and solo stays hidden. An
// unknown index gives false for both.
std::pair<bool, bool> PannerManager::getSourceVisibility(int source) const
{
    if (source < 0 || source >= static_cast<int>(sourceVisibility.size()))
        return { false, false };
    const auto& entry = sourceVisibility[static_cast<size_t>(source)];
    const bool anySolo = std::any_of(sourceVisibility.begin(), sourceVisibility.end(),
                                     [](const SourceVisibility& v) { return v.visualSolo; });
    return { entry.hidden || (anySolo && ! entry.visualSolo), entry.visualSolo };
}

// Selection --------------------------------------------------------------------

bool PannerManager::isSelected(int source, int object) const
{
    return std::find(selection.begin(), selection.end(), SelectedObject { source, object }) != selection.end();
}

// With update false the cached values still belong to the earlier selection, so a caller adding
// several entries this way has to finish with updateSelectionValues. An entry already selected
// returns early without a signal.
void PannerManager::select(int source, int object, bool notify, bool update)
{
    if (isSelected(source, object))
        return;
    selection.push_back({ source, object });
    if (update)
        updateSelectionValues();
    if (notify)
        selectionChanged();
}

void PannerManager::deselect(int source, int object, bool notify, bool update)
{
    const auto it = std::find(selection.begin(), selection.end(), SelectedObject { source, object });
    if (it == selection.end())
        return;
    selection.erase(it);
    if (update)
        updateSelectionValues();
    if (notify)
        selectionChanged();
}

// Unlike deselect, this recomputes the values, and signals if asked, even when the source had no
// entry.
void PannerManager::deselectSource(int source, bool notify)
{
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [source](const SelectedObject& e) { return e.source == source; }),
                    selection.end());
    updateSelectionValues();
    if (notify)
        selectionChanged();
}

// Appends without refreshing the values or signalling; the caller does both, as selectSource does.
// Source -1 means the listener, and an index past the last source adds nothing.
void PannerManager::addSourceToSelection(int source)
{
    if (source == -1)
    {
        if (! isSelected(-1, 0))
            selection.push_back({ -1, 0 });
        return;
    }
    const int count = source < sources.getNumSources() ? sources.getNumObjects(source) : 0;
    for (int o = 0; o < count; ++o)
        if (! isSelected(source, o))
            selection.push_back({ source, o });
}

void PannerManager::selectSource(int source)
{
    // The listener entry leaves quietly, so receivers hear one change at the end. Left at the
    // front, it would become the reference in updateSelectionValues, which then reads no levels.
    if (source >= 0)
        deselectSource(-1, false);
    addSourceToSelection(source);
    updateSelectionValues();
    selectionChanged();
}

void PannerManager::setSelection(const std::vector<SelectedObject>& entries)
{
    // Duplicates dropped through one sorted copy, whatever the number of entries.
    const auto less = [](const SelectedObject& a, const SelectedObject& b) {
        return a.source != b.source ? a.source < b.source : a.object < b.object;
    };
    std::vector<SelectedObject> sorted(entries);
    std::sort(sorted.begin(), sorted.end(), less);
    std::vector<bool> taken(sorted.size(), false);
    std::vector<SelectedObject> chosen;
    chosen.reserve(entries.size());
    for (const auto& e : entries)
    {
        // lower_bound gives equal entries the same place, so they share one flag: {2,0}, {1,3},
        // {2,0} sorts to {1,3}, {2,0}, {2,0}, both {2,0} find place 1, and the second is dropped.
        // The caller's order survives in chosen.
        const auto place = static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), e, less) - sorted.begin());
        if (! taken[place])
        {
            taken[place] = true;
            chosen.push_back(e);
        }
    }
    // Order counts in this comparison, because the first entry is the reference of a group: the
    // same objects in another order are a new selection.
    if (chosen == selection)
        return;
    selection = std::move(chosen);
    updateSelectionValues();
    selectionChanged();
}

void PannerManager::clearSelection(bool notify)
{
    selection.clear();
    updateSelectionValues();
    if (notify)
        selectionChanged();
}

void PannerManager::setListenerSelected(bool selected)
{
    // Source entries go as well, also when selected is false, and an empty selection is signalled
    // before the listener goes in.
    clearSelection(true);
    if (! selected)
        return;
    selection.push_back({ -1, 0 });
    // Filled by hand rather than through updateSelectionValues, which puts 0 into azimuth and
    // elevation for a listener entry.
    positionX = clamp01(positionOf({ -1, 0 }, 0));
    positionY = clamp01(positionOf({ -1, 0 }, 1));
    positionZ = clamp01(positionOf({ -1, 0 }, 2));
    azimuth = sources.getListenerValue1(false);
    elevation = sources.getListenerValue2(false);
    // clearSelection left this flag true, since an empty selection counts as multiple, so the
    // signal below reports a real change.
    multiSelection = false;
    multiSelectionChanged(false);
    selectionChanged();
}

bool PannerManager::isSelectionEmpty() const
{
    // The listener alone is no selection of sources.
    return selection.empty() || (selection.size() == 1 && selection.front().source == -1);
}

bool PannerManager::isSourceFullySelected(int source) const
{
    if (source == -1)
        return isSelected(-1, 0);
    if (source < 0 || source >= sources.getNumSources())
        return false;
    // A source without objects has nothing selected: counting it as selected
    // would have every command on the selection take it along, and the list
    // would try forever to deselect it where it cannot be selected.
    const int count = sources.getNumObjects(source);
    if (count == 0)
        return false;
    for (int o = 0; o < count; ++o)
        if (! isSelected(source, o))
            return false;
    return true;
}

bool PannerManager::isAnySourceFullySelected() const
{
    for (int s = 0; s < sources.getNumSources(); ++s)
        if (isSourceFullySelected(s))
            return true;
    return false;
}

bool PannerManager::isListenerSelected() const
{
    return selection.size() == 1 && selection.front().source == -1;
}

// Runs when objects change and drops entries whose object or source is gone: a source cut from 8
// to 5 objects loses its entries 5 to 7. The values are read again, but selectionChanged is not
// emitted from here.
void PannerManager::pruneSelection()
{
    if (! selection.empty() && selection.front().source == -1)
        return;
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [this](const SelectedObject& e) {
                                       return e.object < 0 || e.object >= sources.getNumObjects(e.source)
                                              || e.source >= sources.getNumSources();
                                   }),
                    selection.end());
    updateSelectionValues();
}

int PannerManager::sourceOf(const AutomatableParameter* parameter) const
{
    for (int s = 0; s < sources.getNumSources(); ++s)
        if (sources.isSourceParameter(s, parameter))
            return s;
    return -1;
}

// Reading the model --------------------------------------------------------------

float PannerManager::roomWidth() const { return sources.getModel().getRoomWidth(); }
float PannerManager::roomLength() const { return sources.getModel().getRoomLength(); }
float PannerManager::roomHeight() const { return sources.getModel().getRoomHeight(); }
float PannerManager::roomDiagonal() const { return sources.getModel().getRoomDiagonal(); }

// Axis 0, 1 and 2 give x, y and z as proportions of the room, not yet clamped. Source -1 is passed
// on as well and reads the listener.
float PannerManager::positionOf(const SelectedObject& e, int axis) const
{
    if (axis == 0)
        return sources.getObjectPositionValue1(e.source, e.object, false, false);
    if (axis == 1)
        return sources.getObjectPositionValue2(e.source, e.object, false, false);
    return sources.getObjectPositionValue3(e.source, e.object, false, false);
}

float PannerManager::azimuthOf(const SelectedObject& e, bool clamp) const
{
    // The listener entry reads as 0, so source -1 is not passed on; elevationOf and distanceOf do
    // the same.
    return e.source < 0 ? 0.0f : sources.getObjectAzimuthValue(e.source, e.object, clamp);
}

float PannerManager::elevationOf(const SelectedObject& e) const
{
    return e.source < 0 ? 0.0f : sources.getObjectElevationValue(e.source, e.object, false);
}

float PannerManager::distanceOf(const SelectedObject& e, bool) const
{
    return e.source < 0 ? 0.0f : sources.getObjectDistanceValue(e.source, e.object);
}

// Levels are kept per source, so the result does not depend on which of its objects is selected.
// The source must be 0 or above.
void PannerManager::takeLevelsOf(int source)
{
    dryWet = sources.getObjectValueB(source, true);
    volume = sources.getSourceDisplayValue(source);
    spread = sources.getObjectValueA(source, true);
}

namespace
{
// The elevation parameter spans 360 degrees per unit, the single-object slider 180.
float elevationSliderFromParameter(float e) { return clamp01(0.5f + (e - 0.5f) * 2.0f); }
} // namespace

// Has to run after a change of the selection and before the next conversion, because the
// conversions follow the multiSelection flag set at the end. An empty selection takes the branch
// for several entries and keeps its levels at 0.
void PannerManager::updateSelectionValues()
{
    dryWet = spread = volume = 0.0f;
    const bool multiple = selection.size() != 1;
    if (! multiple)
    {
        const auto& e = selection.front();
        positionX = clamp01(positionOf(e, 0));
        positionY = clamp01(positionOf(e, 1));
        positionZ = clamp01(positionOf(e, 2));
        if (e.source >= 0)
        {
            takeLevelsOf(e.source);
            azimuth = clamp01(azimuthOf(e, true));
            // Parameter 0.625 is 45 degrees above the middle and becomes slider 0.75. Below 0.25
            // or above 0.75 the slider stays at its end.
            elevation = elevationSliderFromParameter(elevationOf(e));
            distance = clamp01(distanceOf(e, true));
        }
        else
            azimuth = elevation = distance = 0.0f;
    }
    else
    {
        // 0.5 is the middle of the relative sliders, so a new group starts with no displacement.
        positionX = positionY = positionZ = azimuth = elevation = distance = 0.5f;
        if (! selection.empty())
        {
            const auto& e = selection.front();
            // Remembered so that refreshComponent can tell how far the first entry has gone since.
            referenceAzimuth = clamp01(azimuthOf(e, true));
            referenceElevation = clamp01(elevationOf(e));
            referenceDistance = clamp01(distanceOf(e, true));
            if (e.source >= 0)
                takeLevelsOf(e.source);
        }
    }
    if (multiple != multiSelection)
    {
        multiSelectionChanged(multiple);
        multiSelection = multiple;
    }
}

// Conversions ----------------------------------------------------------------------

namespace
{
// An axis of `size` metres: absolute with one entry, a displacement of up to the size either way with several.
float lengthFromProportion(float p, float size, bool relative) { return relative ? 2.0f * size * p - size : size * p; }
// With a size of 10 m, p = 0.75 stands for 7.5 m absolute or a displacement of 5 m; back again, (5
// + 10) / 10 / 2 = 0.75.
float proportionFromLength(float v, float size, bool relative)
{
    return relative ? ratio(v + size, size) / 2.0f : ratio(v, size);
}
} // namespace

float PannerManager::xFromProportion(float p) const { return lengthFromProportion(p, roomWidth(), multiSelection); }
float PannerManager::proportionFromX(float v) const { return proportionFromLength(v, roomWidth(), multiSelection); }
float PannerManager::yFromProportion(float p) const { return lengthFromProportion(p, roomLength(), multiSelection); }
float PannerManager::proportionFromY(float v) const { return proportionFromLength(v, roomLength(), multiSelection); }
float PannerManager::zFromProportion(float p) const { return lengthFromProportion(p, roomHeight(), multiSelection); }
float PannerManager::proportionFromZ(float v) const { return proportionFromLength(v, roomHeight(), multiSelection); }

// Runs downwards: 0 is 180 degrees, 0.25 is 90, 0.5 is 0 and 1 is -180. The slider spans one full
// turn for one entry and for several, so multiSelection plays no part.
float PannerManager::azimuthFromProportion(float p) const { return 180.0f - 360.0f * p; }

float PannerManager::proportionFromAzimuth(float v) const { return 0.5f - v / 360.0f; }

// p = 0.75 means 45 degrees for one entry and a change of 90 degrees for several.
float PannerManager::elevationFromProportion(float p) const
{
    const float k = multiSelection ? 2.0f : 1.0f;
    return k * (180.0f * p - 90.0f);
}

float PannerManager::proportionFromElevation(float v) const
{
    const float k = multiSelection ? 2.0f : 1.0f;
    return v / 180.0f / k + 0.5f;
}

// Signed, with 0 in the middle: a diagonal of 12 m turns p = 0.75 into 6 m.
float PannerManager::distanceFromProportion(float p) const { return roomDiagonal() * (2.0f * p - 1.0f); }

float PannerManager::proportionFromDistance(float v) const
{
    const float d = roomDiagonal();
    return ratio(d + v, d) * 0.5f;
}

// Edits ------------------------------------------------------------------------------

void PannerManager::setXOfSelection(float metres)
{
    // The relative slider spans two room widths, a position only one. From 0.5 in a room 10 m
    // wide, 5 m gives 0.75; the difference 0.25 doubles to 0.5, and half of 10 m is the 5 m asked
    // for.
    const float factor = selection.size() >= 2 ? 2.0f : 1.0f;
    moveSelectionX(factor * (proportionFromX(metres) - positionX));
}

void PannerManager::setYOfSelection(float metres)
{
    const float factor = selection.size() >= 2 ? 2.0f : 1.0f;
    moveSelectionY(factor * (proportionFromY(metres) - positionY));
}

void PannerManager::setZOfSelection(float metres)
{
    const float factor = selection.size() >= 2 ? 2.0f : 1.0f;
    moveSelectionZ(factor * (proportionFromZ(metres) - positionZ));
}

void PannerManager::moveSelectionX(float delta)
{
    // The move comes first because the refreshes read the first entry back from the model.
    moveSelection(delta, 0.0f, 0.0f);
    refreshDistanceValue();
    refreshAzimuthValue();
}

void PannerManager::moveSelectionY(float delta)
{
    moveSelection(0.0f, delta, 0.0f);
    refreshDistanceValue();
    refreshAzimuthValue();
}

void PannerManager::moveSelectionZ(float delta)
{
    moveSelection(0.0f, 0.0f, delta);
    refreshDistanceValue();
    refreshElevationValue();
}

void PannerManager::moveSelectionXY(float dx, float dy)
{
    moveSelection(dx, dy, 0.0f);
    refreshDistanceValue();
    refreshAzimuthValue();
    refreshElevationValue();
}

void PannerManager::moveSelectionYZ(float dy, float dz)
{
    moveSelection(0.0f, dy, dz);
    refreshDistanceValue();
    refreshAzimuthValue();
    refreshElevationValue();
}

void PannerManager::moveSelection(float dx, float dy, float dz)
{
    float delta[3] = { dx, dy, dz };
    // A part that is not finite is dropped on its own, and the other axes still move.
    for (auto& d : delta)
        if (! std::isfinite(d))
            d = 0.0f;
    if (selection.empty() || (delta[0] == 0.0f && delta[1] == 0.0f && delta[2] == 0.0f))
        return;

    // First pass: the whole group moves by what its most constrained object allows.
    for (const auto& e : selection)
        for (int k = 0; k < 3; ++k)
        {
            // Objects at 0.7 and 0.95 asked to move by 0.2 both move by 0.05, which keeps their
            // spacing. As c lies between 0 and 1, the limit can stop a move but not reverse it.
            const float c = clamp01(positionOf(e, k));
            delta[k] = delta[k] < 0.0f ? std::max(delta[k], -c) : std::min(delta[k], 1.0f - c);
        }

    {
        // One lock for the whole group: the audio thread holds it for a block.
        const KernelEdit edit(sources.getKernelLock());
        // The stored position is clamped before the delta is added, so an object outside the room
        // starts from the edge, the same point the first pass measured from.
        for (const auto& e : selection)
            for (int k = 0; k < 3; ++k)
                if (delta[k] != 0.0f)
                    sources.setObjectPositionLocked(e.source, e.object, k,
                                                    clamp01(clamp01(positionOf(e, k)) + delta[k]));
    }

    // Halving for several entries undoes the doubling in the setters: a move by 0.5 of the room
    // shifts a relative slider by 0.25. The limited delta is used, so the slider shows how far the
    // group really went.
    const float factor = selection.size() == 1 ? 1.0f : 0.5f;
    float* caches[3] = { &positionX, &positionY, &positionZ };
    for (int k = 0; k < 3; ++k)
        if (delta[k] != 0.0f)
            *caches[k] = clamp01(*caches[k] + delta[k] * factor);
    markStateChanged();
}

void PannerManager::rotateSelection(float dAzimuth, float dElevation)
{
    if (selection.empty() || ! std::isfinite(dAzimuth) || ! std::isfinite(dElevation))
        return;
    {
        // KernelEdit unlocks and then tells the host as this scope closes, so the refreshes and
        // markStateChanged below run without the lock.
        const KernelEdit edit(sources.getKernelLock());
        for (const auto& e : selection)
        {
            if (e.source < 0)
                continue;
            sources.moveObjectComponentLocked(e.source, e.object, 0, dAzimuth);
            sources.moveObjectComponentLocked(e.source, e.object, 1, dElevation);
        }
    }
    refreshAzimuthValue();
    refreshElevationValue();
    refreshPositionValues();
    markStateChanged();
}

// Component 0 is azimuth, 1 elevation and 2 distance; delta is in parameter units. The caches are
// not touched here: the setters below store their own.
void PannerManager::moveComponentOfSelection(int component, float delta)
{
    if (selection.empty() || ! std::isfinite(delta))
        return;
    {
        const KernelEdit edit(sources.getKernelLock());
        // The listener has no spherical position: its entry is passed over.
        for (const auto& e : selection)
            if (e.source >= 0)
                sources.moveObjectComponentLocked(e.source, e.object, component, delta);
    }
    markStateChanged();
}

void PannerManager::setAzimuthOfSelection(float degrees)
{
    const float p = proportionFromAzimuth(degrees);
    // From a cached 0.5, 90 degrees gives p = 0.25, so -0.25 goes to each selected object rather
    // than one common angle. The difference needs the old cache, which is why p is stored
    // afterwards.
    moveComponentOfSelection(0, p - azimuth);
    azimuth = p;
}

void PannerManager::setElevationOfSelection(float degrees)
{
    const float p = proportionFromElevation(degrees);
    // The single-object slider works at 180 degrees per unit, the parameter at 360.
    const float factor = selection.size() >= 2 ? 1.0f : 0.5f;
    // One entry: 45 degrees takes the slider from 0.5 to 0.75, and 0.25 * 0.5 = 0.125 of 360
    // degrees is 45. Several: 90 degrees also gives 0.75, and 0.25 of 360 is already 90.
    moveComponentOfSelection(1, (p - elevation) * factor);
    elevation = p;
}

void PannerManager::setDistanceOfSelection(float metres)
{
    const float p = proportionFromDistance(metres);
    moveComponentOfSelection(2, p - distance);
    distance = p;
}

void PannerManager::setLevelOfSelection(int level, float value, float& cache)
{
    // The listener has no levels: its entry is passed over, every source still
    // takes the value, once, however many of its objects are selected.
    std::vector<int> chosen;
    for (const auto& e : selection)
        if (e.source >= 0 && std::find(chosen.begin(), chosen.end(), e.source) == chosen.end())
            chosen.push_back(e.source);
    sources.setSourcesLevel(chosen, level, value);
    // Refers to the volume, spread or dryWet member passed in by the setter, which takes the value
    // even when no source is selected.
    cache = value;
    markStateChanged();
}

// The number tells SourcesManager which level is meant: 0 volume, 1 spread, 2 dry/wet. It has to
// match the cache passed along with it.
void PannerManager::setVolumeOfSelection(float dB) { setLevelOfSelection(0, dB, volume); }
void PannerManager::setSpreadOfSelection(float degrees) { setLevelOfSelection(1, degrees, spread); }
void PannerManager::setDryWetOfSelection(float percent) { setLevelOfSelection(2, percent, dryWet); }

// Refreshing the caches after an edit ---------------------------------------------------

void PannerManager::refreshPositionValues()
{
    if (selection.empty())
        return;
    const auto& e = selection.front();
    positionX = clamp01(positionOf(e, 0));
    positionY = clamp01(positionOf(e, 1));
    positionZ = clamp01(positionOf(e, 2));
}

void PannerManager::refreshComponent(int component)
{
    if (selection.empty())
        return;
    const auto& e = selection.front();
    // Both tables are indexed by component, so their order has to stay azimuth, elevation,
    // distance.
    float* cache[3] = { &azimuth, &elevation, &distance };
    float* reference[3] = { &referenceAzimuth, &referenceElevation, &referenceDistance };
    const float now = component == 0 ? azimuthOf(e, true) : component == 1 ? elevationOf(e) : distanceOf(e, true);
    if (selection.size() == 1)
    {
        // For the listener alone, the cached value stays as it was.
        if (e.source >= 0)
            *cache[component] = component == 1 ? elevationSliderFromParameter(now) : clamp01(now);
        return;
    }
    // Several entries: the relative cache follows the first entry's change since the last refresh.
    const float diff = std::min(now, 1.0f) - *reference[component];
    // Azimuth wraps so that crossing the end of its range counts as a small step: from reference
    // 0.95 to 0.05 the difference is -0.9, and a cache of 0.5 becomes -0.4, wrapped to 0.6, a move
    // of 0.1. Elevation and distance stop at their ends.
    const auto limit = component == 0 ? wrap01 : clamp01;
    *reference[component] = limit(*reference[component] + diff);
    *cache[component] = limit(*cache[component] + diff);
}

void PannerManager::refreshAzimuthValue() { refreshComponent(0); }
void PannerManager::refreshElevationValue() { refreshComponent(1); }
void PannerManager::refreshDistanceValue() { refreshComponent(2); }

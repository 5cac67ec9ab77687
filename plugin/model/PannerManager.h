#pragma once

#include "framework/core/Signals.h"
#include "plugin/model/AutomationManager.h"

#include <vector>

namespace KZ
{
class PluginStateHandler;
}
class SourcesManager;

// The model behind the sources panning page: the panner view, the selected
// objects (and whether the listener is), the panner's per-source display
// flags, which group of sources the page pans, and the slider values for the
// selection. Edits of the selection's positions and levels go through it and
// reach the source model at once, without undo. The processor owns it, so the
// selection outlives the editor; it is not saved. Message thread only.
//
// Slider positions are 0..1. With one entry they are the entry's normalised
// values (elevation on the slider's 180-degree scale); with any other count
// the position caches are relative, 0.5 meaning no displacement.
class PannerManager : public KZ::Receiver, public AutomationManager::SourceSelection
{
public:
    enum PannerView
    {
        view3D = 0,
        viewTop = 1,
        viewSide = 2,
        viewMap = 3
    };

    struct SelectedObject
    {
        int source = -1; // -1: the listener
        int object = 0;
        bool operator==(const SelectedObject& other) const noexcept
        {
            return source == other.source && object == other.object;
        }
    };

    struct SourceVisibility
    {
        bool hidden = false;
        bool visualSolo = false;
    };

    // With a state handler the display flags follow a restored source list.
    explicit PannerManager(SourcesManager& sources, KZ::PluginStateHandler* stateHandler = nullptr);
    ~PannerManager() override;

    // Views and display flags.
    void setPannerView(PannerView view);
    PannerView getPannerView() const noexcept { return pannerView; }
    void setListenerRelated(bool listenerRelated);
    bool isListenerRelated() const noexcept { return listenerRelated; }
    void setSourceHidden(int source, bool hidden);
    void setSourceVisualSolo(int source, bool solo);
    // (effective hidden, visual solo): with any visual solo set, the others count as hidden.
    std::pair<bool, bool> getSourceVisibility(int source) const;

    // Selection, in the order of selection, without duplicates.
    void select(int source, int object, bool notify, bool update);
    void deselect(int source, int object, bool notify, bool update);
    void deselectSource(int source, bool notify);
    void selectSource(int source);
    void addSourceToSelection(int source);
    // Replaces the selection (duplicates dropped, order kept) with one
    // selectionChanged, and none when it stays the same: a lasso's update.
    void setSelection(const std::vector<SelectedObject>& entries);
    void clearSelection(bool notify);
    void setListenerSelected(bool selected);
    bool isSelected(int source, int object) const;
    bool isAnySourceFullySelected() const;
    bool isListenerSelected() const;
    void pruneSelection();
    const std::vector<SelectedObject>& getSelection() const noexcept { return selection; }
    bool isMultiSelection() const noexcept { return multiSelection; }

    // AutomationManager::SourceSelection
    bool isSelectionEmpty() const override;
    bool isSourceFullySelected(int source) const override;
    int sourceOf(const AutomatableParameter* parameter) const override;

    // Slider positions of the selection.
    void updateSelectionValues();
    float getPositionX() const noexcept { return positionX; }
    float getPositionY() const noexcept { return positionY; }
    float getPositionZ() const noexcept { return positionZ; }
    float getAzimuth() const noexcept { return azimuth; }
    float getElevation() const noexcept { return elevation; }
    float getDistance() const noexcept { return distance; }
    // Of the first selected source: percent, degrees, dB.
    float getDryWet() const noexcept { return dryWet; }
    float getSpread() const noexcept { return spread; }
    float getVolume() const noexcept { return volume; }

    // Between slider position and value; the room's size is read each time.
    float xFromProportion(float p) const;
    float proportionFromX(float metres) const;
    float yFromProportion(float p) const;
    float proportionFromY(float metres) const;
    float zFromProportion(float p) const;
    float proportionFromZ(float metres) const;
    float azimuthFromProportion(float p) const;
    float proportionFromAzimuth(float degrees) const;
    float elevationFromProportion(float p) const;
    float proportionFromElevation(float degrees) const;
    float distanceFromProportion(float p) const;
    float proportionFromDistance(float metres) const;

    // Edits of every selected object. Each edit takes the kernel lock once
    // for all the objects it changes.
    void setXOfSelection(float metres);
    void setYOfSelection(float metres);
    void setZOfSelection(float metres);
    // Rigid moves in normalised units: the group stops where its first object meets a wall.
    void moveSelectionX(float delta);
    void moveSelectionY(float delta);
    void moveSelectionZ(float delta);
    void moveSelectionXY(float dx, float dy);
    void moveSelectionYZ(float dy, float dz);
    void rotateSelection(float dAzimuth, float dElevation);
    void setAzimuthOfSelection(float degrees);
    void setElevationOfSelection(float degrees);
    void setDistanceOfSelection(float metres);
    void setVolumeOfSelection(float dB);
    void setSpreadOfSelection(float degrees);
    void setDryWetOfSelection(float percent);

    void refreshPositionValues();
    void refreshDistanceValue();
    void refreshElevationValue();
    void refreshAzimuthValue();

    KZ::Sender<bool> multiSelectionChanged;
    KZ::Sender<PannerView> pannerViewChanged;
    KZ::Sender<> selectionChanged;
    // The panner redraws its sources: display flags, the panned group, colours.
    KZ::Sender<> displayChanged;

private:
    float roomWidth() const;
    float roomLength() const;
    float roomHeight() const;
    float roomDiagonal() const;
    float positionOf(const SelectedObject& entry, int axis) const;
    float azimuthOf(const SelectedObject& entry, bool clamp) const;
    float elevationOf(const SelectedObject& entry) const;
    float distanceOf(const SelectedObject& entry, bool clamp) const;
    void takeLevelsOf(int source);
    // Moves the selection by the deltas per axis (0 where an axis stays), limited to the room.
    void moveSelection(float dx, float dy, float dz);
    // Adds delta to one spherical component of every source entry (listener entries are passed over).
    void moveComponentOfSelection(int component, float delta);
    // 0 azimuth, 1 elevation, 2 distance.
    void refreshComponent(int component);
    // level: 0 volume, 1 spread, 2 dry/wet (SourcesManager::setSourcesLevel).
    void setLevelOfSelection(int level, float value, float& cache);
    void resizeVisibility();
    void markStateChanged();

    SourcesManager& sources;
    std::vector<SelectedObject> selection;
    std::vector<SourceVisibility> sourceVisibility;
    bool multiSelection = false;
    float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
    float azimuth = 0.0f, elevation = 0.0f, distance = 0.0f;
    float referenceAzimuth = 0.0f, referenceElevation = 0.0f, referenceDistance = 0.0f;
    float dryWet = 0.0f, spread = 0.0f, volume = 0.0f;
    PannerView pannerView = view3D;
    bool listenerRelated = false;
};

#pragma once

#include "framework/core/Signals.h"

#include <juce_core/juce_core.h>

namespace KZ
{
class GUISlider;
class PluginEditorCommons;
} // namespace KZ
class PluginProcessor;

// The editor's controller of the sources page's per-source controls: the nine
// source sliders, the three listener orientation sliders, the source list and
// its buttons, and the panner's automation write mode. It creates no element:
// it finds the page's elements by id and skips those it does not find.
//
// In normal editing the sliders show and edit the panner manager's selection.
// In automation write mode the sliders of the chosen lane's kind drive the
// lane's host parameters (with the host's gestures), the others are disabled,
// and the lane's objects are selected. Message thread only.
class SourcesView : public KZ::Receiver
{
public:
    SourcesView(PluginProcessor& processor, KZ::PluginEditorCommons& editor);

    // Once the elements exist: binds the sliders to the selection and follows
    // the user's edits of the sliders, the mode button and the lane chooser,
    // so the page connects none of them itself.
    void connectElements();

    void setAutomationMode(bool on);
    bool isAutomationMode() const noexcept { return automationMode; }
    void selectAutomationLane(int itemIndex);
    int getSelectedLane() const noexcept { return selectedLane; }
    // The lane chooser's item, -1 for none.
    int getSelectedLaneItem() const noexcept { return selectedLaneItem; }
    void updateSliders(bool enabled);
    void updateAutomationControls();
    bool laneContainsSourceParameter(int lane, int source, const juce::String& id) const;

    // Slider edits outside automation mode.
    void xChanged(float metres);
    void yChanged(float metres);
    void zChanged(float metres);
    void azimuthChanged(float degrees);
    void elevationChanged(float degrees);
    void distanceChanged(float metres);

    // After the sliders were bound again: the panner redraws its markers.
    KZ::Sender<> pannerRefreshRequested;

    // The twelve sliders in binding order.
    static const char* const sliderIds[12];

private:
    KZ::GUISlider* slider(const char* id) const;
    void bindSlidersToSelection();
    void bindSlider(int k);

    PluginProcessor& processor;
    KZ::PluginEditorCommons& editor;
    bool automationMode = false;
    int selectedLane = -1;
    int selectedLaneItem = -1;
};

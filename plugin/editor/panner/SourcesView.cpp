/*
 * Binds the twelve knobs of the sources page, its source list and its lane chooser to the panner,
 * the sources and the automation lanes. In normal mode the knobs show and edit the current
 * selection, with conversions set up by bindSlider; in automation mode the same knobs are attached
 * to the host parameters of one chosen lane, and edits no longer go to the selection.
 * setAutomationMode switches between the two, refills the chooser and then lets
 * selectAutomationLane rebuild the selection from the lane's parameters. The flag automationMode
 * is shared by all of this, so it has to be set before the controls are updated.
 */
#include "plugin/editor/panner/SourcesView.h"

#include "framework/core/AudioParameter.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/GroupDescribing.h"
#include "plugin/editor/automation/GroupSetup.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
// The order is a contract: the values index sliderIds, the edits array in connectElements, and
// match and offset in selectAutomationLane. The first nine belong to sources and the last three to
// the listener, which the loop bound 9 and the test k >= sliderListenerAzimuth rely on. A new
// entry means extending all four arrays and checking those limits.
enum Slider
{
    sliderX,
    sliderY,
    sliderZ,
    sliderDryWet,
    sliderSpread,
    sliderVolume,
    sliderAzimuth,
    sliderElevation,
    sliderDistance,
    sliderListenerAzimuth,
    sliderListenerElevation,
    sliderListenerRoll
};

// Visibility and interaction are switched together, so an element hidden here does not stay
// interactive. Null is accepted, which lets callers pass the result of a lookup straight in.
void setShown(KZ::GUIElement* element, bool shown)
{
    if (element == nullptr)
        return;
    element->setVisible(shown, 0);
    element->setInteractive(shown);
}
} // namespace

// Element ids in the order of the Slider enum; a swapped pair would make one knob edit and show
// another's quantity.
const char* const SourcesView::sliderIds[12] = {
    SourcesPageIds::sourceXSlider,       SourcesPageIds::sourceYSlider,         SourcesPageIds::sourceZSlider,
    SourcesPageIds::sourcedrywetSlider,  SourcesPageIds::sourcespreadSlider,    SourcesPageIds::sourceVolumeSlider,
    SourcesPageIds::sourceazimuthSlider, SourcesPageIds::sourceelevationSlider, SourcesPageIds::sourcedistanceSlider,
    SourcesPageIds::listenerAziSlider,   SourcesPageIds::listenerEleSlider,     SourcesPageIds::listenerRollSlider,
};

SourcesView::SourcesView(PluginProcessor& owner, KZ::PluginEditorCommons& parentEditor)
    : processor(owner), editor(parentEditor)
{
}

// Looks the element up anew on each call and keeps no pointer. The result can be null, so callers
// test it before use.
KZ::GUISlider* SourcesView::slider(const char* id) const { return editor.find<KZ::GUISlider>(id); }

// Connects the handlers first and binds the knobs last, so the page starts out showing the
// selection.
void SourcesView::connectElements()
{
    auto& panner = processor.getPannerManager();
    auto& sources = processor.getSourcesManager();
    // One edit handler per knob, in enum order. The listener's three setters are followed by
    // markStateChanged here, while the source edits go to the panner alone. The captured
    // references name managers reached through the processor, not locals of this method.
    const std::function<void(float)> edits[12] = {
        [this](float v) { xChanged(v); },
        [this](float v) { yChanged(v); },
        [this](float v) { zChanged(v); },
        [&panner](float v) { panner.setDryWetOfSelection(v); },
        [&panner](float v) { panner.setSpreadOfSelection(v); },
        [&panner](float v) { panner.setVolumeOfSelection(v); },
        [this](float v) { azimuthChanged(v); },
        [this](float v) { elevationChanged(v); },
        [this](float v) { distanceChanged(v); },
        [this, &sources](float v) { sources.setListenerValue1(v); processor.markStateChanged(); },
        [this, &sources](float v) { sources.setListenerValue2(v); processor.markStateChanged(); },
        [this, &sources](float v) { sources.setListenerValue3(v); processor.markStateChanged(); },
    };
    // The handler is copied into the connection, because the edits array is gone once this method
    // returns.
    for (int k = 0; k < 12; ++k)
        if (auto* s = slider(sliderIds[k]))
            // User edits only: a value the view sets back must not come round again.
            s->userValueChanged.connect(this, [this, edit = edits[k]](int, float v) {
                // The mode is tested when the edit arrives, not when connecting, so one connection
                // serves both modes. In automation mode a knob is tied to a lane parameter, and
                // its movement must not also be written to the selection.
                if (! automationMode)
                    edit(v);
            });

    if (auto* button = editor.find<KZ::GUIButton>(SourcesPageIds::pannerAutomationModeButton))
        button->toggledByClick.connect(this, [this](bool on, const juce::MouseEvent&) { setAutomationMode(on); });
    if (auto* box = editor.find<KZ::GUIComboBox>(SourcesPageIds::pannerAutomationModeComboBox))
        box->selectionChanged.connect(this, [this](int index) { selectAutomationLane(index); });

    // The list's scroll track, which its shader alone draws, in the page's raised colour rather than black.
    GroupSetup::tintPanel(editor, SourcesPageIds::listboxSourcesScrollbarDrawing, GroupDescribing::sideColour);

    bindSlidersToSelection();
}

// Gives one knob its normal-mode set-up: conversions both ways between the 0 to 1 proportion and
// the displayed value, and a source from which that value is read. The two conversions must be
// exact inverses, or the knob would jump after an edit.
void SourcesView::bindSlider(int k)
{
    auto* s = slider(sliderIds[k]);
    if (s == nullptr)
        return;
    auto& panner = processor.getPannerManager();
    auto& model = processor.getSourcesManager().getModel();
    // Releases the knob from a lane parameter that selectAutomationLane may have attached, before
    // the selection becomes its source.
    s->attachToParameter(-1);

    using Conversion = std::function<float(int, float)>;
    Conversion toValue, toProportion;
    std::function<float(int)> shown;
    const auto empty = [&panner] { return panner.getSelection().empty(); };
    switch (k)
    {
        case sliderX:
            toValue = [&panner](int, float p) { return panner.xFromProportion(p); };
            toProportion = [&panner](int, float v) { return panner.proportionFromX(v); };
            // The panner's position getters yield proportions, so they pass through the same
            // conversion as the knob's travel. With nothing selected the knob shows 0 and no
            // position is read. The other five position knobs follow this pattern.
            shown = [&panner, empty](int) { return empty() ? 0.0f : panner.xFromProportion(panner.getPositionX()); };
            break;
        case sliderY:
            toValue = [&panner](int, float p) { return panner.yFromProportion(p); };
            toProportion = [&panner](int, float v) { return panner.proportionFromY(v); };
            shown = [&panner, empty](int) { return empty() ? 0.0f : panner.yFromProportion(panner.getPositionY()); };
            break;
        case sliderZ:
            toValue = [&panner](int, float p) { return panner.zFromProportion(p); };
            toProportion = [&panner](int, float v) { return panner.proportionFromZ(v); };
            shown = [&panner, empty](int) { return empty() ? 0.0f : panner.zFromProportion(panner.getPositionZ()); };
            break;
        case sliderAzimuth:
            toValue = [&panner](int, float p) { return panner.azimuthFromProportion(p); };
            toProportion = [&panner](int, float v) { return panner.proportionFromAzimuth(v); };
            shown = [&panner, empty](int) {
                return empty() ? 0.0f : panner.azimuthFromProportion(panner.getAzimuth());
            };
            break;
        case sliderElevation:
            toValue = [&panner](int, float p) { return panner.elevationFromProportion(p); };
            toProportion = [&panner](int, float v) { return panner.proportionFromElevation(v); };
            shown = [&panner, empty](int) {
                return empty() ? 0.0f : panner.elevationFromProportion(panner.getElevation());
            };
            break;
        case sliderDistance:
            toValue = [&panner](int, float p) { return panner.distanceFromProportion(p); };
            toProportion = [&panner](int, float v) { return panner.proportionFromDistance(v); };
            shown = [&panner, empty](int) {
                return empty() ? 0.0f : panner.distanceFromProportion(panner.getDistance());
            };
            break;
        case sliderDryWet:
            // Maps 0..1 to -100..+100 with 0 in the middle: 0.75 gives 200 * 0.75 - 100 = 50, and
            // back 50 / 200 + 0.5 = 0.75. The panner's getter already returns the displayed value,
            // so it needs no conversion.
            toValue = [](int, float p) { return 200.0f * p - 100.0f; };
            toProportion = [](int, float v) { return v / 200.0f + 0.5f; };
            shown = [&panner](int) { return panner.getDryWet(); };
            break;
        case sliderVolume:
            // The volume parameter's own scale: -48..+24 dB.
            toValue = [](int, float p) { return 72.0f * p - 48.0f; };
            toProportion = [](int, float v) { return (v + 48.0f) / 72.0f; };
            shown = [&panner](int) { return panner.getVolume(); };
            break;
        case sliderSpread:
            toValue = [](int, float p) { return 180.0f * p; };
            toProportion = [](int, float v) { return v / 180.0f; };
            shown = [&panner](int) { return panner.getSpread(); };
            break;
        default:
        {
            // The three listener knobs take range and value from the model's parameters and do not
            // depend on the selection. If the parameter is missing, the knob is left detached with
            // whatever functions it had.
            AutomatableParameter* p = k == sliderListenerAzimuth     ? model.listenerYaw.get()
                                      : k == sliderListenerElevation ? model.listenerPitch.get()
                                                                     : model.listenerRoll.get();
            if (p == nullptr)
                return;
            toValue = [p](int, float x) { return p->fromNormalised(x); };
            toProportion = [p](int, float v) { return p->toNormalised(v); };
            shown = [p](int) { return p->getValue(true, true); };
            break;
        }
    }
    s->setProportionToValueFunction(toValue);
    s->setValueToProportionFunction(toProportion);
    s->setValueSource(shown);
    // Sets the current value at once; the int argument is ignored by all the sources above, so 0
    // is only a placeholder.
    s->setValue(shown(0), false, false);
}

// The refresh is requested once, after all twelve knobs have their new sources, so it does not
// meet a half-bound page.
void SourcesView::bindSlidersToSelection()
{
    for (int k = 0; k < 12; ++k)
        bindSlider(k);
    pannerRefreshRequested();
}

void SourcesView::setAutomationMode(bool on)
{
    // Asking for the current mode does nothing, so a repeated call does not clear the selection.
    if (on == automationMode)
        return;
    automationMode = on;
    auto& panner = processor.getPannerManager();
    // Leaving the mode undoes what selectAutomationLane did to the knobs: the attachment and the
    // value source both go back to the selection.
    if (! on)
        bindSlidersToSelection();
    panner.clearSelection(true);
    updateAutomationControls();

    if (auto* button = editor.find<KZ::GUIButton>(SourcesPageIds::sourceAutoParamsButton))
        button->setAlpha(on ? 1.0f : 0.0f);
    setShown(editor.findElement(SourcesPageIds::selectListenerButton), ! on);
    setShown(editor.findElement(SourcesPageIds::sourceAutoParamsButton), on);
    setShown(editor.findElement(SourcesPageIds::pannerAutomationModeComboBox), on);
    // In automation mode the selection is derived from the lane, so the list must not change it.
    if (auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
        list->setInteractive(! on);

    if (on)
    {
        // Solo and hidden flags are cleared for every source, so that none is left out of view
        // while lanes are edited. Leaving the mode does not bring the earlier flags back.
        for (int i = 0; i < processor.getSourcesManager().getNumSources(); ++i)
        {
            panner.setSourceVisualSolo(i, false);
            panner.setSourceHidden(i, false);
        }
        selectAutomationLane(selectedLaneItem);
    }

    for (const char* id :
         { SourcesPageIds::sourceAddButton, SourcesPageIds::sourceRemButton, SourcesPageIds::sourceSetupButton })
        if (auto* element = editor.findElement(id))
            element->setInteractive(! on);
    auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList);
    for (int i = 0; i < processor.getSourcesManager().getNumSources(); ++i)
    {
        const juce::String row = list != nullptr ? list->getRowElementId(i) : juce::String();
        // Without a list, or when it gives no id for the row, the id is built by hand: source 3
        // gives "listboxviewport_listBox_sources3setup" once the suffix is added.
        const auto rowId = row.isNotEmpty() ? row : "listboxviewport_listBox_sources" + juce::String(i);
        if (auto* element = editor.findElement(rowId + "setup"))
            element->setInteractive(! on);
    }
}

// Takes a position in the chooser, not a lane number. It resolves the lane, replaces the selection
// with the sources found in it, and points the matching knobs at its parameters.
void SourcesView::selectAutomationLane(int itemIndex)
{
    selectedLaneItem = itemIndex;
    auto* box = editor.find<KZ::GUIComboBox>(SourcesPageIds::pannerAutomationModeComboBox);
    const int id = box != nullptr && itemIndex >= 0 ? box->getItemId(itemIndex) : 0;
    // Item ids are lane number plus one, and lanes that are not offered leave gaps. If lane 1 was
    // skipped, item 1 has id 3 and means lane 2. Without a valid item the lane becomes -1.
    selectedLane = id > 0 ? id - 1 : -1;

    auto& automation = processor.getAutomationManager();
    auto& panner = processor.getPannerManager();
    auto& sources = processor.getSourcesManager();
    const juce::String group = automation.getLaneGroupName(selectedLane);

    if (auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
        list->updateContent();

    panner.clearSelection(false);
    const auto columns = automation.getLaneColumns(selectedLane);
    auto& model = sources.getModel();
    for (const auto& column : columns.rows)
    {
        if (column.empty())
            continue;
        // The first parameter alone identifies a column. Yaw or X of the listener selects index
        // -1, which stands for the listener; a source is added only if the column starts with the
        // leading parameter of one of its groups.
        const auto* first = column.front();
        if (first == model.listenerYaw.get() || first == model.listenerX.get())
        {
            panner.addSourceToSelection(-1);
            continue;
        }
        const int source = panner.sourceOf(first);
        if (const auto* s = sources.getSource(source))
            if (first == s->xParameter.get() || first == s->azimuthParameter.get() || first == s->dryWetParameter.get()
                || first == s->volumeParameter.get() || first == s->spreadParameter.get())
                panner.addSourceToSelection(source);
    }

    // The group names are compared literally, so they must stay equal to those the automation
    // manager returns. A name that matches none leaves all nine source knobs disabled.
    const bool cartesian = group == "Position (X, Y, Z)";
    const bool spherical = group == "Position (Azi, Ele, Dist)";
    const bool orientation = group == "Orientation";
    // Per slider: does it belong to the lane, and which of the lane's slots drives it.
    const bool match[12] = { cartesian,        cartesian,          cartesian,     group == "Source Dry/Wet",
                             group == "Source Spread", group == "Source Volume", spherical, spherical,
                             spherical,        orientation,        orientation,   orientation };
    // Position within the lane's run of consecutive parameters: with a lane starting at 40, X or
    // azimuth is 40, Y or elevation 41, Z or distance 42. Groups with a single parameter use 0.
    const int offset[12] = { 0, 1, 2, 0, 0, 0, 0, 1, 2, 0, 1, 2 };
    for (int k = 0; k < 9; ++k)
        if (auto* s = slider(sliderIds[k]))
            s->setEnabledState(match[k], match[k], 1.0f);

    const int start = automation.getLaneStart(selectedLane);
    const auto& parameters = editor.getProcessorCommons().getParameters();
    for (int k = 0; k < 12; ++k)
    {
        auto* s = slider(sliderIds[k]);
        if (s == nullptr)
            continue;
        if (match[k])
            s->attachToParameter(start < 0 ? -1 : start + offset[k]);
        // The listener's knobs keep showing its orientation when the lane drives
        // something else: the listener is there whatever the lane, and edits stay refused.
        if (! match[k] && k >= sliderListenerAzimuth)
        {
            AutomatableParameter* p = k == sliderListenerAzimuth     ? model.listenerYaw.get()
                                      : k == sliderListenerElevation ? model.listenerPitch.get()
                                                                     : model.listenerRoll.get();
            // If the parameter is missing, control falls through to the source below, which shows
            // 0 for a knob that does not match.
            if (p != nullptr)
            {
                s->setValueSource([p](int) { return p->getValue(true, true); });
                continue;
            }
        }
        const int index = start < 0 ? -1 : start + offset[k];
        // The value is read from the host parameter at each call, so the knob follows automation.
        // The index is checked against the list each time, and a foreign parameter type shows 0.
        s->setValueSource([&parameters, matches = match[k], index](int) {
            if (! matches || index < 0 || index >= parameters.size())
                return 0.0f;
            auto* host = dynamic_cast<KZ::AudioParameter*>(parameters[index]);
            return host != nullptr ? host->convertFromNormalised(host->getValue()) : 0.0f;
        });
    }
    pannerRefreshRequested();
}

// Covers the nine source knobs only; the listener's three keep their state.
void SourcesView::updateSliders(bool enabled)
{
    for (const int k : { sliderX, sliderY, sliderZ, sliderAzimuth, sliderElevation, sliderDistance, sliderDryWet,
                         sliderVolume, sliderSpread })
        if (auto* s = slider(sliderIds[k]))
            // Disabled knobs keep showing their value: 0 with nothing selected.
            s->setEnabledState(enabled, true, 1.0f);
}

void SourcesView::updateAutomationControls()
{
    if (auto* button = editor.find<KZ::GUIButton>(SourcesPageIds::sourceAutoParamsButton))
    {
        button->setAlpha(automationMode ? 1.0f : 0.0f);
        button->setInteractive(automationMode);
    }
    auto* box = editor.find<KZ::GUIComboBox>(SourcesPageIds::pannerAutomationModeComboBox);
    if (box != nullptr)
    {
        // Emptied before the mode is checked, so no old lanes remain in the chooser after leaving
        // automation mode.
        box->clear();
        box->setInteractive(automationMode);
    }
    if (! automationMode)
    {
        if (auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
            list->updateContent();
        return;
    }
    if (box == nullptr)
        return;
    auto& automation = processor.getAutomationManager();
    const bool listenerRelated = processor.getPannerManager().isListenerRelated();
    for (int lane = 0; lane < automation.getNumLanes(); ++lane)
    {
        // A start of -1 marks a lane with no parameters assigned, so there is nothing to attach a
        // knob to.
        if (automation.getLaneStart(lane) == -1)
            continue;
        const auto group = automation.getLaneGroupName(lane);
        // Only one of the two position forms is offered: "Position (Azi, Ele, Dist)" when the
        // panner is listener related, otherwise "Position (X, Y, Z)". Source and orientation
        // groups are offered either way.
        const bool offered = group.contains(listenerRelated ? "(Azi," : "(X,") || group.contains("Source")
                             || group.contains("Orientation");
        // The id is shifted by one because a JUCE combo box reserves 0 for no selection;
        // selectAutomationLane takes the one off again.
        if (offered)
            box->addItem(automation.getLaneName(lane) + " - " + group, lane + 1);
    }
    box->setInteractive(true);
    if (box->comboBox.getNumItems() > 0)
        box->setSelectedItemIndex(0, true);
}

// Searches all columns of the lane. Ownership is tested first, so the id is read only from
// parameters that belong to the given source.
bool SourcesView::laneContainsSourceParameter(int lane, int source, const juce::String& id) const
{
    auto& sources = processor.getSourcesManager();
    for (const auto& column : processor.getAutomationManager().getLaneColumns(lane).rows)
        for (const auto* p : column)
            if (sources.isSourceParameter(source, p) && p->getId() == id)
                return true;
    return false;
}

// Repeats the mode test made by the connected handler, so a direct call also leaves the selection
// alone in automation mode. The five methods below keep the same rule.
void SourcesView::xChanged(float metres)
{
    if (! automationMode)
        processor.getPannerManager().setXOfSelection(metres);
}

void SourcesView::yChanged(float metres)
{
    if (! automationMode)
        processor.getPannerManager().setYOfSelection(metres);
}

void SourcesView::zChanged(float metres)
{
    if (! automationMode)
        processor.getPannerManager().setZOfSelection(metres);
}

void SourcesView::azimuthChanged(float degrees)
{
    if (! automationMode)
        processor.getPannerManager().setAzimuthOfSelection(degrees);
}

void SourcesView::elevationChanged(float degrees)
{
    if (! automationMode)
        processor.getPannerManager().setElevationOfSelection(degrees);
}

void SourcesView::distanceChanged(float metres)
{
    if (! automationMode)
        processor.getPannerManager().setDistanceOfSelection(metres);
}

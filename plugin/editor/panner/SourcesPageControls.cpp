/*
 * Fills in the setup functions of records already in the description; each runs later with its
 * live control and adds the hint, the look, the click handlers or a state callback. Clicks change
 * the panner manager, the sources manager or the objects held by the page context, and the state
 * callbacks read those back, so the controls also follow changes made elsewhere. Some callbacks
 * double as visibility switches, because knob groups share the same places in the strip. The
 * lambdas keep references and plain pointers into the editor and the processor, so both must
 * outlive the controls.
 */
#include "plugin/editor/panner/SourcesPageControls.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/panner/SourcesList.h"
#include "plugin/editor/panner/SourcesView.h"
#include "plugin/editor/sources/SourceDeleteDialog.h"
#include "plugin/editor/sources/SourcesSetup.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace SourcesPageControls
{
namespace
{
using Rect = juce::Rectangle<int>;
using Lines = std::vector<juce::String>;

constexpr const char* page = SourcesPageIds::sourcesPanningViewport;
const juce::Colour valueText = KZ::Palette::accent;
const juce::Colour valueGround = KZ::Palette::raised;

using KZ::DescriptionBuilding::findRecord;

// Shows or hides at once, and only on a change: state sources call it every frame.
void show(KZ::GUIElement* element, bool visible)
{
    if (element != nullptr && element->isVisible() != visible)
        element->setVisible(visible, 0);
}

// The visibility callbacks add this to their own condition, so that a knob group is not turned
// visible while its page is hidden. A missing viewport counts as hidden.
bool pageShown(KZ::PluginEditorCommons& editor)
{
    auto* viewport = editor.findElement(page);
    return viewport != nullptr && viewport->isVisible();
}

// Looks the ids up once, so that the callbacks can keep the pointers instead of searching by name
// on each call. Ids without an element are left out: the result holds no null but may be shorter
// than the list. The pointers are not owned, so the elements must exist before this runs and
// outlive the callbacks that use them.
std::vector<KZ::GUIElement*> findAll(KZ::PluginEditorCommons& editor, std::initializer_list<const char*> ids)
{
    std::vector<KZ::GUIElement*> found;
    for (const char* id : ids)
        if (auto* element = editor.findElement(id))
            found.push_back(element);
    return found;
}

// The knobs ------------------------------------------------------------------------------

enum class Face
{
    strip,  // 128 frames over the knob's travel
    endless // a full turn that carries on past its end
};

// One row of the table in knobs(), copied into the slider's setup function. The id and the
// automation group are plain pointers, so they must point at strings that live as long as the
// program, such as literals.
struct Knob
{
    const char* id;
    Face face;
    Rect hintArea;
    Lines hint;
    int decimals;
    juce::String unit;
    // What the Alt-press offers for automation, and whether only whole sources count.
    const char* automationGroup;
    bool wholeSources;
    // The value a double-click sets; null: 0.
    std::function<float(PannerManager&)> reset;
};

std::vector<Knob> knobs()
{
    // CharPointer_UTF8 tells juce::String to read the two bytes as one character; its plain char
    // constructor expects ASCII.
    const juce::String degrees = juce::CharPointer_UTF8("\xc2\xb0");
    const Lines room = { "Position of the selected room related", "sources/objects or listener along" };
    // Copies the shared lines and adds the axis, so "x-axis (width)" gives the last line "the
    // x-axis (width) of the room." The reference to room is used only while this function runs.
    const auto position = [&room](const char* axis) {
        auto lines = room;
        lines.push_back(juce::String("the ") + axis + " of the room.");
        return lines;
    };
    const Lines listenerLook = { "Looking direction of the listener." };
    const auto orientation = [&listenerLook](const char* second, const char* third) {
        auto lines = listenerLook;
        lines.push_back(second);
        lines.push_back(third);
        return lines;
    };
    // In this table a hint's height is 20 per line of text: 60 for the three lines here, 40 for
    // distance's two and 20 for volume's one. A longer hint needs a taller area.
    const Rect positionHint { 30, -30, 250, 60 };
    // X, Y and Z share one automation group, azimuth, elevation and distance another, and the
    // orientation knobs a third, so an Alt-press on one knob of a trio asks for the same
    // automation as on its neighbours. The reset functions run at the double-click, not when the
    // table is built: X, Y and Z go to the value at proportion 0.5, distance to the one at 0.1.
    return {
        { SourcesPageIds::sourceXSlider, Face::strip, positionHint, position("x-axis (width)"), 1, "m", "X", true,
          [](PannerManager& p) { return p.xFromProportion(0.5f); } },
        { SourcesPageIds::sourceYSlider, Face::strip, positionHint, position("y-axis (length)"), 1, "m", "X", true,
          [](PannerManager& p) { return p.yFromProportion(0.5f); } },
        { SourcesPageIds::sourceZSlider, Face::strip, positionHint, position("z-axis (height)"), 1, "m", "X", true,
          [](PannerManager& p) { return p.zFromProportion(0.5f); } },
        { SourcesPageIds::sourceazimuthSlider,
          Face::endless,
          positionHint,
          { "Position of the selected listener related", "sources/objects around the listener",
            "in the horizontal plane." },
          1,
          degrees,
          "Azi",
          true,
          nullptr },
        { SourcesPageIds::sourceelevationSlider,
          Face::strip,
          positionHint,
          { "Position of the selected listener related", "sources/objects above or below",
            "the listener's horizontal plane." },
          1,
          degrees,
          "Azi",
          true,
          nullptr },
        { SourcesPageIds::sourcedistanceSlider,
          Face::strip,
          { 30, -30, 250, 40 },
          { "Distance of the selected listener related", "sources/objects to the listener." },
          1,
          "m",
          "Azi",
          true,
          [](PannerManager& p) { return p.distanceFromProportion(0.1f); } },
        { SourcesPageIds::sourcedrywetSlider,
          Face::strip,
          { 30, -50, 250, 80 },
          { "Individual mix between wet and dry", "for the selected sources. That value is",
            "applied on top of the overall dry/wet mix", "value adjustable on the reverb page." },
          0,
          "%",
          "dry/wet",
          true,
          nullptr },
        { SourcesPageIds::sourcespreadSlider,
          Face::strip,
          { 30, -30, 280, 80 },
          { "Perceived size of the selected sources.", "A value of 0 makes them perfect point sources",
            "with a clear perceived direction while the", "maximum value makes them sound all around you." },
          0,
          degrees,
          "spread",
          true,
          nullptr },
        { SourcesPageIds::sourceVolumeSlider,
          Face::strip,
          { 30, -10, 230, 20 },
          { "Volume of the source in dB." },
          1,
          "dB",
          "volume",
          true,
          nullptr },
        // The three orientation knobs offer the listener's orientation group.
        { SourcesPageIds::listenerAziSlider,
          Face::endless,
          { 30, -30, 220, 60 },
          orientation("Yaw is the rotation angle around the", "vertical axis (like saying no)."),
          1,
          degrees,
          "lAzi",
          false,
          nullptr },
        { SourcesPageIds::listenerEleSlider,
          Face::endless,
          { 30, -30, 230, 60 },
          orientation("Pitch is the rotation angle around the", "axis through the ears (like saying yes)."),
          1,
          degrees,
          "lAzi",
          false,
          nullptr },
        { SourcesPageIds::listenerRollSlider,
          Face::endless,
          { 30, -30, 230, 60 },
          orientation("Roll is the rotation angle around the", "axis through the nose (like tilting the head)."),
          1,
          degrees,
          "lAzi",
          false,
          nullptr },
    };
}

void setUpKnob(KZ::GUISlider& s, const Knob& knob, MainPageContext& pages)
{
    s.setHint(knob.hintArea, "hlabels", knob.hint, {});
    // The strip while enabled, a still face while disabled.
    s.setInstanceFrame(0, 128, 32, nullptr, 2);
    s.setInstanceFrame(1, 1, 1, nullptr, 4);
    // The two angles are radians and differ by 2 pi (6.3093643 - 0.0261789 = 6.2831854), so the
    // knob looks the same at both ends of its travel. Strip knobs keep the travel the slider
    // already has.
    if (knob.face == Face::endless)
        // 1.5 to 361.5 degrees, so a drag past either end comes round again.
        s.setRotaryParameters(0.026178893f, 6.3093643f, false);
    if (auto* field = s.getTextField())
    {
        auto& text = field->textEditor;
        // On the pages' dark fill: the light metal plates would swallow the light blue text.
        text.setColour(juce::TextEditor::backgroundColourId, valueGround);
        text.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
        text.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0x00000000));
        text.setColour(juce::TextEditor::textColourId, valueText);
        // JUCE uses textColourId for text inserted from then on; what the field already shows
        // keeps its colour until it is recoloured here.
        text.applyColourToAllText(valueText);
    }
    s.decimals = knob.decimals;
    s.fixedDecimals = true;
    s.unit = knob.unit;
    auto& panner = pages.processor.getPannerManager();
    // A std::function made from nullptr tests false, so knobs without a reset function leave the
    // slider's own default alone. The function is copied into the lambda because the Knob belongs
    // to the caller.
    if (knob.reset)
        s.defaultValueFunction = [&panner, reset = knob.reset](int) { return reset(panner); };
    // The slider emits its press only while no host parameter drives it, that is outside automation write mode.
    s.mouseDownSignal.connect(&s, [&pages, group = juce::String(knob.automationGroup),
                                   whole = knob.wholeSources](int, const juce::MouseEvent& event) {
        // Any other press passes without effect here. The menu pointer is read at the press, so
        // the menu may be created after this setup has run.
        if (event.mods.isAltDown() && event.mods.isLeftButtonDown() && pages.automationMenu != nullptr)
            pages.automationMenu->requestParameterAutomation(group, whole);
    });
}

void attachKnobs(KZ::GUIDescription& d, MainPageContext& pages)
{
    // Each setup function holds its own copy of the row, since the vector is gone by the time the
    // setups run.
    for (const auto& knob : knobs())
        if (auto* record = findRecord(d.sliders, knob.id))
            record->setup = [&pages, knob](KZ::GUISlider& s) { setUpKnob(s, knob, pages); };

    // These captions keep the text given in the page's description, so only the alignment is left
    // to set. The mode label follows apart, because it also takes its own font height.
    for (const char* id :
         { SourcesPageIds::sourceXLabel, SourcesPageIds::sourceazimuthLabel, SourcesPageIds::sourceYLabel,
           SourcesPageIds::sourceelevationLabel, SourcesPageIds::sourcedistanceLabel, SourcesPageIds::sourceZLabel,
           SourcesPageIds::sourcedrywetLabel, SourcesPageIds::listenerAziLabel, SourcesPageIds::sourcespreadLabel,
           SourcesPageIds::listenerEleLabel, SourcesPageIds::listenerRollLabel, SourcesPageIds::sourceVolumeLabel })
        if (auto* record = findRecord(d.labels, id))
            record->setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centred); };
    if (auto* record = findRecord(d.labels, SourcesPageIds::sourceTypeLabel))
        record->setup = [&pages](KZ::GUILabel& l) {
            l.setJustification(juce::Justification::centred);
            l.setFont(pages.editor.font.withHeight(12.0f));
        };
}

// The positioning mode button ------------------------------------------------------------

void attachSourceType(KZ::GUIDescription& d, MainPageContext& pages)
{
    // The button flips the positioning mode, and its state callback shows the matching knobs and
    // writes the caption. The mode itself lives in the panner manager; the callback remembers only
    // which caption it wrote last.
    auto* record = findRecord(d.buttons, SourcesPageIds::sourceTypeButton);
    if (record == nullptr)
        return;
    record->setup = [&pages](KZ::GUIButton& b) {
        b.setHint({ 90, -20, 340, 120 }, "hlabels",
                  { "Switch between panning either the room related or",
                    "the listener related sources. It will activate/deactivate",
                    "the sources in the sources list on the left accordingly.",
                    "You can change the relation of a source by clicking",
                    "on the gear button in the source list or in the",
                    "batch setup window opened by clicking on Sources Setup." },
                  {});
        auto& editor = pages.editor;
        auto& panner = pages.processor.getPannerManager();
        // The two groups lie on the same places of the strip, so one has to be hidden when the
        // other is shown. Of the plates only azimuth's and X's are swapped: elevation and distance
        // sit on the Y and Z plates, which serve both modes and are therefore in neither group.
        const auto spherical = findAll(editor,
                                       { SourcesPageIds::sourceazimuthLabel, SourcesPageIds::sourceazimuthSlider,
                                         SourcesPageIds::sourceelevationLabel, SourcesPageIds::sourceelevationSlider,
                                         SourcesPageIds::sourcedistanceLabel, SourcesPageIds::sourcedistanceSlider,
                                         SourcesPageIds::sourceAziBackImage });
        const auto room =
            findAll(editor,
                    { SourcesPageIds::sourceXLabel, SourcesPageIds::sourceXSlider, SourcesPageIds::sourceYLabel,
                      SourcesPageIds::sourceYSlider, SourcesPageIds::sourceZLabel, SourcesPageIds::sourceZSlider,
                      SourcesPageIds::sourceXBackImage });
        auto* caption = editor.find<KZ::GUILabel>(SourcesPageIds::sourceTypeLabel);
        b.clicked.connect(&b, [&pages, &panner](const juce::MouseEvent&) {
            // The mode changes before the sources view updates its automation controls, so that
            // the update finds the new mode.
            panner.setListenerRelated(! panner.isListenerRelated());
            if (pages.sourcesView != nullptr)
                pages.sourcesView->updateAutomationControls();
            // The selection may still hold sources of the mode just left, whose rows the list no
            // longer lets the user select.
            panner.clearSelection(true);
        });
        // Not a toggle: the source serves for the groups it shows.
        b.setStateCallback([&editor, &panner, spherical, room, caption, shownRelated = -1]() mutable {
            const bool related = panner.isListenerRelated();
            // The listener has a room position only.
            const bool listener = panner.isListenerSelected();
            const bool visible = pageShown(editor);
            // On a shown page exactly one group is visible, because the second condition negates
            // the first. In listener related mode with a source selected, the spherical knobs
            // show; once the listener is selected, related && ! listener turns false and the room
            // knobs take over. On a hidden page both groups are hidden.
            for (auto* e : spherical)
                show(e, related && ! listener && visible);
            for (auto* e : room)
                show(e, (! related || listener) && visible);
            // shownRelated starts at -1, which matches neither 0 nor 1, so the first call writes
            // the caption. Later calls write it only when the mode has changed, although the
            // callback runs far more often.
            if (caption != nullptr && shownRelated != (related ? 1 : 0))
            {
                caption->setText({ related ? "Listener Related" : "Room Related" }, true);
                shownRelated = related ? 1 : 0;
            }
            return related;
        });
    };
}

// The source list's buttons ------------------------------------------------------------------

void attachListButtons(KZ::GUIDescription& d, MainPageContext& pages)
{
    if (auto* add = findRecord(d.buttons, SourcesPageIds::sourceAddButton))
        add->setup = [&pages](KZ::GUIButton& b) {
            b.setHint({ 0, 20, 210, 100 }, "hlabels",
                      { "Adds a source to the list.", "Sources are logical groups of one", "or more objects. For example a",
                        "stereo synth pad would be one", "source with two objects." },
                      {});
            b.clicked.connect(&b, [&pages](const juce::MouseEvent&) {
                // The limit applies to the objects of all sources together, not to the number of
                // sources, so a few large sources can use it up.
                auto& sources = pages.processor.getSourcesManager();
                // At the object limit nothing is added and the user is told why.
                if (sources.getTotalNumObjects() >= SourcesManager::maxObjects)
                {
                    if (pages.sourcesSetup != nullptr)
                        pages.sourcesSetup->showMaxObjectsDialog();
                    // Also reached when there is no setup window to show the message, so the limit
                    // holds in that case too.
                    return;
                }
                SourceDefaults::addSource(sources);
                // Shows the new source's row at once. Without a list the source is added all the
                // same.
                if (pages.sourcesList != nullptr)
                    pages.sourcesList->refreshList();
            });
        };
    if (auto* remove = findRecord(d.buttons, SourcesPageIds::sourceRemButton))
        remove->setup = [&pages](KZ::GUIButton& b) {
            b.setHint({ -20, 20, 120, 40 }, "hlabels", { "Deletes selected", "sources. Be careful!" }, {});
            // The dialog asks first, and never removes the last source.
            b.clicked.connect(&b, [&pages](const juce::MouseEvent&) {
                if (pages.sourceDeleteDialog != nullptr)
                    pages.sourceDeleteDialog->showDeleteDialog();
            });
        };
    if (auto* setup = findRecord(d.buttons, SourcesPageIds::sourceSetupButton))
        setup->setup = [&pages](KZ::GUIButton& b) {
            b.setHint({ -20, 20, 140, 80 }, "hlabels",
                      { "Opens the window for", "batch source setup.", "Use it for rapid setup",
                        "of multiple sources." },
                      {});
            b.triggerOnMouseUp();
            b.clicked.connect(&b, [&pages](const juce::MouseEvent&) {
                if (pages.sourcesSetup != nullptr)
                    pages.sourcesSetup->show();
            });
        };
    if (auto* listener = findRecord(d.buttons, SourcesPageIds::selectListenerButton))
        listener->setup = [&pages](KZ::GUIButton& b) {
            b.setHint({ 50, -30, 100, 40 }, "hlabels", { "Select listener", "for panning." }, {});
            auto& editor = pages.editor;
            auto& panner = pages.processor.getPannerManager();
            // The click only passes its state to the panner manager. The state callback reads it
            // back from there, so the button also goes out when a selection made elsewhere
            // replaces the listener.
            b.toggledByClick.connect(&b, [&panner](bool on, const juce::MouseEvent&) { panner.setListenerSelected(on); });
            // The groups share the strip's three lowest places: dry/wet with yaw, spread with
            // pitch, volume with roll. The dry/wet and spread plates are left out because yaw's
            // and pitch's plates cover them. Volume's and roll's plates lie at the same depth, two
            // pixels apart, so both of those are switched.
            const auto levels = findAll(editor,
                                        { SourcesPageIds::sourcedrywetLabel, SourcesPageIds::sourcedrywetSlider,
                                          SourcesPageIds::sourceVolumeLabel, SourcesPageIds::sourceVolumeSlider,
                                          SourcesPageIds::sourceVolumeBackImage, SourcesPageIds::sourcespreadLabel,
                                          SourcesPageIds::sourcespreadSlider });
            const auto orientation = findAll(editor,
                                             { SourcesPageIds::listenerAziLabel, SourcesPageIds::listenerAziSlider,
                                               SourcesPageIds::listenerEleLabel, SourcesPageIds::listenerEleSlider,
                                               SourcesPageIds::listenerRollLabel, SourcesPageIds::listenerRollSlider,
                                               SourcesPageIds::sourcelAziBackImage, SourcesPageIds::sourcelEleBackImage,
                                               SourcesPageIds::sourcelRollBackImage });
            // The orientation knobs take the level knobs' places while the listener alone is selected, however it was.
            b.setStateCallback([&editor, &panner, levels, orientation] {
                const bool listener = panner.isListenerSelected();
                const bool visible = pageShown(editor);
                for (auto* e : levels)
                    show(e, visible && ! listener);
                for (auto* e : orientation)
                    show(e, visible && listener);
                return listener;
            });
        };
}

// The panner's views and the automation write mode -----------------------------------------------

void attachViewButtons(KZ::GUIDescription& d, MainPageContext& pages)
{
    // One view button with the view it selects. The setup functions capture copies, because the
    // array ends with this function.
    struct View
    {
        const char* id;
        PannerManager::PannerView view;
        Rect hintArea;
        Lines hint;
    };
    const View views[] = {
        { SourcesPageIds::pannerView3dButton,
          PannerManager::view3D,
          { -75, -100, 230, 110 },
          { "Show the 3D view on your scene.", "Drag it with your mouse to rotate.", "Move by holding shift key while",
            "dragging. Use mouse wheel to zoom.", "Alt or Option + Click resets the view.",
            "This is just a view without editing." } },
        { SourcesPageIds::pannerViewTopButton,
          PannerManager::viewTop,
          { -75, -50, 200, 60 },
          { "Shows the top view on your", "scene. Select objects or the", "listener to move them around." } },
        { SourcesPageIds::pannerViewSideButton,
          PannerManager::viewSide,
          { -75, -50, 200, 60 },
          { "Shows the side view on your", "scene. Select objects or the", "listener to move them around." } },
        { SourcesPageIds::pannerViewMapButton,
          PannerManager::viewMap,
          { -100, -110, 250, 120 },
          { "Shows the map view of your objects.", "It works like a world map with azimuth",
            "on the horizontal and elevation on the", "vertical axis. You can select but not move",
            "the objects. In this view you can", "also see the current speaker layout." } },
    };
    for (const auto& v : views)
        if (auto* record = findRecord(d.buttons, v.id))
            record->setup = [&pages, v](KZ::GUIButton& b) {
                b.setHint(v.hintArea, "hlabels", v.hint, {});
                auto& panner = pages.processor.getPannerManager();
                // The lit state is a comparison with the manager's current view, so the four
                // buttons act as a radio group: setting one view puts the others out, whoever set
                // it.
                b.setStateCallback([&panner, view = v.view] { return panner.getPannerView() == view; });
                // The reported on or off state is ignored, because a view is not switched off but
                // replaced by another.
                b.toggledByClick.connect(&b, [&pages, &panner, view = v.view](bool, const juce::MouseEvent&) {
                    // The lit view stays as it is; another one hides the map's speakers.
                    if (panner.getPannerView() == view)
                        return;
                    if (pages.panner != nullptr)
                    {
                        // The flag and the background's clipping view have to agree, so they are
                        // changed together here and in the speakers button's handler. This also
                        // runs on the way to the map, which therefore opens with its speakers
                        // hidden.
                        pages.panner->speakersVisible = false;
                        pages.panner->getBackground().buildClippingView(false);
                    }
                    panner.setPannerView(view);
                    // The orientation itself has not changed. The call comes after setPannerView,
                    // so its handling already finds the new view.
                    pages.processor.getSourcesManager().listenerOrientationChanged();
                });
            };

    if (auto* record = findRecord(d.buttons, SourcesPageIds::pannerViewMapSpeakersButton))
        record->setup = [&pages](KZ::GUIButton& b) {
            b.setHint({ -200, -10, 320, 20 }, "hlabels", { "Shows/hides the currently selected speaker layout." }, {});
            auto& editor = pages.editor;
            auto* map = editor.find<KZ::GUIButton>(SourcesPageIds::pannerViewMapButton);
            b.toggledByClick.connect(&b, [&pages](bool on, const juce::MouseEvent&) {
                if (pages.panner == nullptr)
                    return;
                pages.panner->speakersVisible = on;
                pages.panner->getBackground().buildClippingView(on);
            });
            // Shown in the map view only.
            b.setStateCallback([&pages, &editor, &b, map] {
                // The map button's lit state tells whether the map is the current view. Without a
                // map button the speakers button stays hidden.
                const bool mapShown = map != nullptr && map->isShownOn();
                // This call also brings the button back, so the callback has to keep running while
                // the button is hidden.
                show(&b, mapShown && pageShown(editor));
                return pages.panner != nullptr && pages.panner->speakersVisible;
            });
        };

    if (auto* record = findRecord(d.buttons, SourcesPageIds::pannerAutomationModeButton))
        record->setup = [&pages](KZ::GUIButton& b) {
            b.setHint({ -20, -90, 200, 100 }, "hlabels",
                      { "Enables writing of automation", "by using the panner, knobs and", "mute/solo buttons. In the",
                        "selection box on the left", "you can select the lane for", "which to write automation." },
                      {});
            // The sources view follows the button's clicks itself.
            b.setStateCallback([&pages] { return pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode(); });
        };

    if (auto* record = findRecord(d.buttons, SourcesPageIds::sourceAutoParamsButton))
        record->setup = [&pages](KZ::GUIButton& b) {
            // The lane the sources page writes in automation mode, if one is chosen.
            b.clicked.connect(&pages.editor, [&pages](const juce::MouseEvent&) {
                // A negative lane means that none is chosen. In that case, outside automation
                // write mode, or without a view or a menu, the click does nothing.
                if (pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode()
                    && pages.sourcesView->getSelectedLane() >= 0 && pages.automationMenu != nullptr)
                    pages.automationMenu->showValueDialog(pages.sourcesView->getSelectedLane());
            });
            b.setHint({ 0, -120, 220, 130 }, "hlabels",
                      { "Opens a window to adjust the", "actually automated value(s) of",
                        "the selected automation lane.", "This is especially useful when",
                        "automating various objects or", "sources through one lane.",
                        "For details see automation tutorial." },
                      {});
        };

    if (auto* record = findRecord(d.comboBoxes, SourcesPageIds::pannerAutomationModeComboBox))
    {
        // The sources view follows the choice itself; the box shows only in automation write mode.
        record->selectedIndex = [&pages] {
            // This function is asked for the selected item but serves as the box's visibility
            // switch as well. It gets no box as an argument, which is why the element is looked up
            // by id.
            const bool on = pages.sourcesView != nullptr && pages.sourcesView->isAutomationMode();
            show(pages.editor.findElement(SourcesPageIds::pannerAutomationModeComboBox), on);
            // The view needs no second null test, since "on" is true only when it exists. With -1
            // no item is selected.
            return on ? pages.sourcesView->getSelectedLaneItem() : -1;
        };
        record->setup = [](KZ::GUIComboBox& box) {
            auto& c = box.comboBox;
            // The box paints neither ground nor outline of its own, so the three frame pictures
            // that the page's description places behind it stay visible.
            for (const int id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                                  juce::ComboBox::focusedOutlineColourId })
                c.setColour(id, juce::Colour(0x00000000));
            c.setColour(juce::ComboBox::textColourId, juce::Colour(0xff68d0ff));
            c.setColour(juce::ComboBox::arrowColourId, juce::Colour(0xff68d0ff));
        };
    }
}
} // namespace

// The page's records must be appended before this call: each pass searches by id and silently
// passes over what it does not find. The passes touch different records, so their order does not
// matter.
void attach(KZ::GUIDescription& description, MainPageContext& pages)
{
    attachKnobs(description, pages);
    attachSourceType(description, pages);
    attachListButtons(description, pages);
    attachViewButtons(description, pages);
}
} // namespace SourcesPageControls

/*
 * Gives the main frame's buttons their actions by storing setup functions in description records,
 * which run when the buttons are set up. The two page buttons swap the sources and reverb
 * viewports; the others step through presets, open the preset and options menus or open the about
 * window. Which page is showing is not stored here: it is read from the visibility of the
 * viewports. The callbacks hold the editor by reference, so it must outlive them.
 */
#include "plugin/editor/shell/MainFrameActions.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

namespace MainFrameActions
{
namespace
{
using KZ::DescriptionBuilding::findRecord;

void show(PluginEditor& editor, const char* id, bool visible)
{
    if (auto* element = editor.findElement(id))
    {
        // Input is switched along with visibility, so a page that is hidden here also stops taking
        // clicks. Ids that aren't found are ignored.
        element->setInteractive(visible);
        element->setVisible(visible, 0);
    }
}

bool isShown(PluginEditor& editor, const char* id)
{
    auto* element = editor.findElement(id);
    return element != nullptr && element->isVisible();
}

// The other page's button goes off without telling its own listeners, then
// says so to whoever follows its state.
void switchOff(PluginEditor& editor, const char* id)
{
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(id)))
    {
        button->setToggleState(false);
        button->toggleChanged(false);
    }
}

void redraw(PluginEditor& editor)
{
    // Without a view or an OpenGL context the repaint request is skipped, but the editor's frame
    // update still runs at once.
    if (auto* view = editor.getMainView())
        if (auto* context = view->getGLContext())
            context->triggerRepaint();
    editor.frameTick();
}

void pageButton(KZ::GUIDescription& description, PluginEditor& editor, const char* id, const char* viewport,
                void (*showPage)(PluginEditor&))
{
    if (auto* record = findRecord(description.buttons, id))
        record->setup = [&editor, viewport, showPage](KZ::GUIButton& button) {
            // The button is lit while its viewport is visible, so it also follows page changes
            // made elsewhere, such as the switch to the reverb page when Classic mode starts.
            button.setStateCallback([&editor, viewport] { return isShown(editor, viewport); });
            button.toggledByClick.connect(&editor, [&editor, showPage](bool on, const juce::MouseEvent&) {
                // Clicking the lit button reports off and is ignored; otherwise neither page would
                // be left showing.
                if (on)
                    showPage(editor);
            });
        };
}
} // namespace

void showSourcesPage(PluginEditor& editor)
{
    switchOff(editor, MainFrameIds::reverbParamWindowButton);
    show(editor, SourcesPageIds::sourcesPanningViewport, true);
    show(editor, ReverbPageIds::reverbParametersViewport, false);
    // The page comes back as its automation write mode left it.
    const bool automation = editor.sourcesView != nullptr && editor.sourcesView->isAutomationMode();
    // The listener button and the two automation controls are alternatives. A missing sources view
    // counts as automation off, which shows the listener button.
    show(editor, SourcesPageIds::selectListenerButton, ! automation);
    show(editor, SourcesPageIds::sourceAutoParamsButton, automation);
    show(editor, SourcesPageIds::pannerAutomationModeComboBox, automation);
    redraw(editor);
}

void showReverbPage(PluginEditor& editor)
{
    redraw(editor);
    switchOff(editor, MainFrameIds::sourceHandlingWindowButton);
    show(editor, SourcesPageIds::sourcesPanningViewport, false);
    show(editor, ReverbPageIds::reverbParametersViewport, true);
    // Called once the viewport is visible, since it shows separator lines drawn by OpenGL, which
    // would appear over the other page if theirs were still hidden.
    editor.onReverbPageShown();
    // The map's speakers are off when the sources page shows again.
    if (editor.panner != nullptr)
    {
        // The flag is cleared before the background's clipping view is rebuilt without speakers,
        // so map and flag agree on the next visit.
        editor.panner->speakersVisible = false;
        editor.panner->getBackground().buildClippingView(false);
    }
}

// Needs a description that already holds the buttons: findRecord yields null for an id it can't
// find, and that button is left without an action.
void attach(KZ::GUIDescription& description, PluginEditor& editor)
{
    pageButton(description, editor, MainFrameIds::sourceHandlingWindowButton, SourcesPageIds::sourcesPanningViewport,
               showSourcesPage);
    pageButton(description, editor, MainFrameIds::reverbParamWindowButton, ReverbPageIds::reverbParametersViewport,
               showReverbPage);

    // One pass per direction: false wires the previous button, true the next one. The flag is
    // captured by value, so each button keeps its own.
    for (const bool forward : { false, true })
        if (auto* record = findRecord(description.buttons,
                                      forward ? MainFrameIds::presetNextButton : MainFrameIds::presetPreviousButton))
            record->setup = [&editor, forward](KZ::GUIButton& button) {
                button.clicked.connect(&editor, [&editor, forward](const juce::MouseEvent&) {
                    editor.getProcessor().getReverbManager().stepPreset(forward);
                });
            };

    if (auto* record = findRecord(description.buttons, MainFrameIds::presetButton))
        record->setup = [&editor](KZ::GUIButton& button) {
            button.setFont(editor.font.withHeight(14.0f));
            // The last slot is the text when on; the others share the toolkit's text colour.
            for (int slot = 0; slot < 5; ++slot)
                button.setColour(slot, slot == 4 ? KZ::Palette::accent : juce::Colour(0xff9fb4c0));
            button.clicked.connect(&editor, [&editor](const juce::MouseEvent&) {
                editor.getPresetWidget().openPresetMenu();
            });
        };

    // Both buttons open the same window.
    for (const char* about : { MainFrameIds::aboutWindowButton, MainFrameIds::aboutWindow2Button })
        if (auto* record = findRecord(description.buttons, about))
            record->setup = [&editor](KZ::GUIButton& button) {
                button.clicked.connect(&editor, [&editor](const juce::MouseEvent&) { editor.openAboutWindow(); });
            };

    if (auto* record = findRecord(description.buttons, MainFrameIds::presetOptionsButton))
        record->setup = [&editor](KZ::GUIButton& button) {
            // Makes this button act on release instead of on press, so the options menu opens when
            // the mouse button is let go.
            button.triggerOnMouseUp();
            button.clicked.connect(&editor, [&editor](const juce::MouseEvent&) {
                editor.getPresetWidget().openOptionsMenu();
            });
        };
}
} // namespace MainFrameActions

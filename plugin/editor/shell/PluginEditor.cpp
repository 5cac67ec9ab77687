/*
 * Puts the main editor together. The description's constructor gathers the frame, the two pages
 * and the button actions; the editor's constructor then makes the page objects, and wireElements
 * ties them to the elements once these exist. The page objects find one another through raw
 * pointers in the shared page context, filled in as the objects are made, while the editor keeps
 * the ownership. After that, onFrame carries the polled work: a pending restore first, then the
 * parts that follow the audio, the snapshots, the layout and the source models.
 */
#include "plugin/editor/shell/PluginEditor.h"

#include "framework/core/PresetHandler.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIViewport.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainFrameDescription.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/panner/SourcesPage.h"
#include "plugin/editor/reverb/ReverbPage.h"
#include "plugin/editor/shell/MainFrameActions.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

// The three builders add their records first and attach runs last, because it sets its actions on
// records that must already be there.
MainGUIDescription::MainGUIDescription(PluginEditor& editor)
{
    MainFrame::buildMainFrameDescription(
        *this, editor,
        MainGUIResources::isFixedSizeHost(juce::PluginHostType().type, juce::PluginHostType::getHostPath()),
        MainPictures::get);
    buildSourcesPage(*this, editor.getPages());
    buildReverbPage(*this, editor.getPages());
    MainFrameActions::attach(*this, editor);
}

PluginEditor::PluginEditor(PluginProcessor& processor)
    : PluginEditorBase(processor), pages { *this, processor }, helpOverlays(*this, processor), presetWidget(*this, processor), snapshotList(*this, processor),
      errorPopup(*this, processor), classicModeDialog(*this, processor)
{
    setComponentID("PluginEditor");
    sourcesView = std::make_unique<SourcesView>(processor, *this);
    // Each pointer is stored right after its object is made, so a constructor that takes the page
    // context can count only on the objects above it: the automation menu finds the sources view
    // there, but not yet the panner. Moving a block changes what later constructors see.
    pages.sourcesView = sourcesView.get();
    // Any mode change ends the panner's automation write mode first.
    classicModeDialog.stopAutomationWrite = [this] {
        if (sourcesView != nullptr)
            sourcesView->setAutomationMode(false);
    };
    automationMenu = std::make_unique<AutomationMenu>(pages);
    pages.automationMenu = automationMenu.get();
    panner = std::make_unique<Panner>(pages);
    pages.panner = panner.get();
    pages.snapshotList = &snapshotList;
    speakerSetup = std::make_unique<SpeakerSetup>(*this, processor);
    pages.speakerSetup = speakerSetup.get();
    meterDisplay = std::make_unique<MeterDisplay>(*this, processor);
    pages.meterDisplay = meterDisplay.get();
    pages.classicModeDialog = &classicModeDialog;
    sourceSetupDialog = std::make_unique<SourceSetupDialog>(*this, processor);
    pages.sourceSetupDialog = sourceSetupDialog.get();
    sourceDeleteDialog = std::make_unique<SourceDeleteDialog>(*this, processor);
    pages.sourceDeleteDialog = sourceDeleteDialog.get();
    // Back in Object mode: an open setup dialog re-reads its source's count, the list follows.
    classicModeDialog.refreshSourceSetup = [this] {
        // With no valid open dialog getSource returns -1. The call with 0 then finds no dialog
        // source to change and just refreshes the sources list and its first row.
        const int open = sourceSetupDialog->getSource();
        open >= 0 ? sourceSetupDialog->refreshObjectCount(open) : sourceSetupDialog->applyObjectCount(0);
    };
    sourcesSetup = std::make_unique<SourcesSetup>(*this, processor);
    pages.sourcesSetup = sourcesSetup.get();
}

PluginEditor::~PluginEditor() { closeEditor(); }

void PluginEditor::wireElements()
{
    for (const char* hidden : { OutputGroupIds::noAudioLabel, ReverbPageIds::linerev3Drawing })
        if (auto* element = findElement(hidden))
            element->setVisible(false, 0);
    // The lower panel's groups show by their tab alone, not with their parent.
    for (const char* group :
         { ReverbPageIds::revExpertGroup, ReverbPageIds::sourceRenderingGroup, AutomationGroupIds::automationGroup,
           OutputGroupIds::routingGroup, ReverbPageIds::specFadersGroup, AutomationGroupIds::snapshotsGroup })
        if (auto* element = findElement(group))
            element->ignoreParentVisibility = true;
    // The markers' viewport lies over the panner to clip what it draws: its
    // canvas lets the panner and its markers below take the mouse.
    if (auto* markers = dynamic_cast<KZ::GUIViewport*>(findElement(SourcesPageIds::pannerClippingViewport)))
        markers->getCanvas().setInterceptsMouseClicks(false, true);
    if (auto* reverbPage = findElement(ReverbPageIds::reverbParametersViewport))
    {
        reverbPage->setInteractive(false);
        reverbPage->setVisible(false, 0);
    }
    // The list is made here and not in the constructor, so sourcesList stays null until the
    // elements exist; onFrame tests for that.
    sourcesList = std::make_unique<SourcesList>(pages);
    pages.sourcesList = sourcesList.get();
    connectReverbPage(pages);
    if (auto* snapshots = dynamic_cast<KZ::GUIListBox*>(findElement(AutomationGroupIds::snapshotsList)))
        snapshots->setModel(&snapshotList);
    automationMenu->connect();
    presetWidget.setPresetName(KZ::PresetHandler::presetNameOf(getProcessor().getReverbManager().getPresetName()));
    connectReactions();
    panner->connectElements();
    speakerSetup->connectElements();
    meterDisplay->connectElements();
    helpOverlays.show(false);
    // Last: warnings raised while no editor was open come up now.
    errorPopup.connect();
}

void PluginEditor::openAboutWindow()
{
    // The old window is destroyed before the new one is built. The assignment alone would do it
    // the other way round, with both alive for a moment.
    aboutWindow.reset();
    aboutWindow = std::make_unique<AboutWindow>(
        *this, [this] { aboutWindow.reset(); },
        [this] {
            helpOverlays.show(true);
            // This callback belongs to the window that the reset destroys, so the reset waits for
            // a later message. The SafePointer makes that message do nothing if the editor has
            // gone in the meantime.
            juce::MessageManager::callAsync([editor = juce::Component::SafePointer<PluginEditor>(this)] {
                if (editor != nullptr)
                    editor->aboutWindow.reset();
            });
        });
}

void PluginEditor::showAutomationValueDialog()
{
    // A negative lane means that none is selected, so there is no value to ask for.
    if (sourcesView->isAutomationMode() && sourcesView->getSelectedLane() >= 0)
        automationMenu->showValueDialog(sourcesView->getSelectedLane());
}

void PluginEditor::onFrame(double, double, double)
{
    if (stateRestorePending)
    {
        // Cleared before the rebuild, so a restore flagged while it runs is kept for the next
        // frame. The rebuild comes before the followers below, which then read the restored state.
        stateRestorePending = false;
        onStateRestored();
    }
    followAudio();
    snapshotList.followSelection();
    helpOverlays.followLayout();
    if (sourcesList != nullptr)
        sourcesList->followModels();
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}

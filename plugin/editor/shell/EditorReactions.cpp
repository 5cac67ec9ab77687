// How the editor follows the models: the mode, a restored state, the panner
// selection and the MPEG-H link.
#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
void show(PluginEditor& editor, const char* id, bool visible)
{
    if (auto* element = editor.findElement(id))
        element->setVisible(visible, 0);
}

bool isShown(PluginEditor& editor, const char* id)
{
    auto* element = editor.findElement(id);
    return element != nullptr && element->isVisible();
}

// Takes clicks or not; a button is dimmed to half while it does not.
void activate(PluginEditor& editor, const char* id, bool active, bool dim)
{
    auto* element = editor.findElement(id);
    if (element == nullptr)
        return;
    element->setInteractive(active);
    if (dim)
        if (auto* button = dynamic_cast<KZ::GUIButton*>(element))
            button->setAlpha(active ? 1.0f : 0.5f);
}

void layout(PluginEditor& editor, const char* id)
{
    if (auto* element = editor.findElement(id))
        element->layout();
}
} // namespace

void PluginEditor::connectReactions()
{
    auto& processor = getProcessor();
    auto& panner = processor.getPannerManager();
    auto& mpegh = processor.getMpeghManager();

    // At the next frame: the restore holds the audio until its last receiver returns.
    processor.getStateHandler().afterRestore.connect(this, [this] { stateRestorePending = true; });
    sourcesView->connectElements();
    processor.getAutomationManager().lanesChanged.connect(this, [this] { sourcesView->updateAutomationControls(); });
    panner.selectionChanged.connect(this, [this, &panner] { sourcesView->updateSliders(! panner.getSelection().empty()); });
    sourcesView->updateAutomationControls();
    processor.auxModeChanged.connect(this, [this](bool classic) { onModeChanged(classic); });
    sourcesView->updateSliders(! panner.getSelection().empty());
    onModeChanged(processor.getMode());
    mpegh.registeredChanged.connect(this, [this](bool linked) { onLinkStateChanged(linked); });
    mpegh.connectedChanged.connect(this, [this](bool connected) { onInstanceConnectedChanged(connected); });
    // Second on the selection: the sources view has enabled the sliders first.
    panner.selectionChanged.connect(this, [this] { onPannerSelectionChanged(); });
    if (auto* field = find<KZ::GUITextField>(OutputGroupIds::instanceNameMeterpageTextField))
        field->setText(mpegh.getInstanceName());
    // The editor, and every other receiver of the link's signals, starts from
    // the link's current state.
    mpegh.registeredChanged(mpegh.isRegistered());
    mpegh.connectedChanged(mpegh.isConnected() && mpegh.isRegistered());
    show(*this, SourcesPageIds::sourceAutoParamsButton, sourcesView->isAutomationMode());
}

void PluginEditor::onModeChanged(bool classic)
{
    activate(*this, MainFrameIds::sourceHandlingWindowButton, ! classic, true);
    for (const char* id : { "slider_directfalloff", "slider_tailbalance", "slider_distspread", "slider_distspreadcurve" })
        if (auto* slider = find<KZ::GUISlider>(id))
            slider->setEnabledState(! classic, ! classic, 1.0f);
    for (const char* id : { "label_directfalloff", "label_tailbalance", "label_distspread", "label_distspreadcurve" })
        if (auto* label = find<KZ::GUILabel>(id))
            label->setTextColour(classic ? KZ::Palette::raised : KZ::Palette::accent);
    // Classic mode has no sources page to show; going back to Object mode stays where it is.
    if (classic && isShown(*this, SourcesPageIds::sourcesPanningViewport))
    {
        show(*this, SourcesPageIds::sourcesPanningViewport, false);
        show(*this, ReverbPageIds::reverbParametersViewport, true);
    }
    // Shown only on their page: drawn by OpenGL, a line shown while its page
    // is hidden would be drawn over the other page.
    const bool page = isShown(*this, ReverbPageIds::reverbParametersViewport);
    show(*this, ReverbPageIds::linerev3Drawing, page && ! classic);
    show(*this, ReverbPageIds::linerev3cDrawing, page && classic);
}

void PluginEditor::onReverbPageShown()
{
    auto& processor = getProcessor();
    const bool linked = processor.getMpeghManager().isRegistered();
    const bool classic = processor.getMode();
    for (const char* id : { OutputGroupIds::instanceNameMeterpageTextField, ReverbPageIds::linerev4Drawing,
                            OutputGroupIds::instanceNameMeterpageLabel, "textField_InstanceName_1",
                            "textField_InstanceName_2", "textField_InstanceName_3" })
        show(*this, id, linked);
    for (const char* id :
         { OutputGroupIds::informatMeterpageLabel, OutputGroupIds::inspeakersetupSelectormeterpageTextLabel,
           OutputGroupIds::inspeakersetupSelectormeterpageTextImage,
           OutputGroupIds::inspeakerSetupSelectorMeterpageButton })
        show(*this, id, classic);
    show(*this, ReverbPageIds::linerev3Drawing, ! classic);
    show(*this, ReverbPageIds::linerev3cDrawing, classic);
}

void PluginEditor::onStateRestored()
{
    // Whole new sources: every marker again.
    panner->updateSourceObjects();
    panner->applyView();
    if (auto* list = find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
        list->updateContent();
    frameTick();
    // Each page passes through one hide-and-show, so its elements take the restored values.
    const bool sourcesShown = isShown(*this, SourcesPageIds::sourcesPanningViewport);
    show(*this, SourcesPageIds::sourcesPanningViewport, ! sourcesShown);
    show(*this, SourcesPageIds::sourcesPanningViewport, sourcesShown);
    show(*this, ReverbPageIds::reverbParametersViewport, sourcesShown);
    show(*this, ReverbPageIds::reverbParametersViewport, ! sourcesShown);
}

void PluginEditor::onPannerSelectionChanged()
{
    for (const char* id : SourcesView::sliderIds)
        if (auto* slider = find<KZ::GUISlider>(id))
            slider->refreshFromSource();
}

void PluginEditor::onLinkStateChanged(bool linked)
{
    const bool page = isShown(*this, ReverbPageIds::reverbParametersViewport);
    layout(*this, OutputGroupIds::outputMeter);
    layout(*this, OutputGroupIds::outputBinMeter);
    const bool visible = linked && page;
    show(*this, OutputGroupIds::instanceNameMeterpageTextField, visible);
    show(*this, OutputGroupIds::instanceNameMeterpageLabel, visible);
    for (const char* id : { OutputGroupIds::instanceNameMeterpageLabel, OutputGroupIds::instanceNameMeterpageTextField,
                            "textField_InstanceName_1", "textField_InstanceName_2", "textField_InstanceName_3" })
        layout(*this, id);
    show(*this, ReverbPageIds::linerev4Drawing, visible);
    for (const char* id : { "textField_InstanceName_1", "textField_InstanceName_2", "textField_InstanceName_3" })
        show(*this, id, visible);
}

// While the MPEG-H program holds the instance it chose the speaker layout, so
// nothing that picks the output format, the mode or the layout takes input.
void PluginEditor::onInstanceConnectedChanged(bool connected)
{
    const bool free = ! connected;
    for (const char* id : { OutputGroupIds::speakerSetupSelectorMeterpageButton,
                            OutputGroupIds::speakerSetupSelectorButton, OutputGroupIds::bmodeMeterpageComboBox })
        activate(*this, id, free, false);
    for (const char* id : { OutputGroupIds::speakersetupLoadButton, OutputGroupIds::speakersetupSaveButton,
                            OutputGroupIds::speakersetupOpenfolderButton })
        activate(*this, id, free, true);
    if (auto* list = find<KZ::GUIListBox>(OutputGroupIds::speakerLayoutEditorList))
        list->setRowsInteractive(free, true);
    for (const char* id :
         { OutputGroupIds::speakersetupAddchannelButton, OutputGroupIds::speakersetupRemovechannelButton })
        activate(*this, id, free, true);
    if (auto* field = find<KZ::GUITextField>(OutputGroupIds::speakersetupChannelamountTextField))
        field->setEnabled(free, true, 1.0f);
    activate(*this, OutputGroupIds::modeMeterpageComboBox, free, false);
}

void PluginEditor::followAudio()
{
    // The audio thread raises the flag at every block; a lost raise only
    // delays the label by a frame.
    const bool audio = getProcessor().blockProcessed.exchange(false);
    framesWithoutAudio = audio ? 0 : std::min(framesWithoutAudio + 1, framesUntilNoAudio);
    const bool meters = isShown(*this, OutputGroupIds::reverbMeterDisplayGroup);
    const bool silent = framesWithoutAudio == framesUntilNoAudio;
    for (const char* id : { OutputGroupIds::outputMeter, OutputGroupIds::outputBinMeter })
        if (isShown(*this, id) != (meters && ! silent))
            show(*this, id, meters && ! silent);
    if (isShown(*this, OutputGroupIds::noAudioLabel) != (meters && silent))
        show(*this, OutputGroupIds::noAudioLabel, meters && silent);
}

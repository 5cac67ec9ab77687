/*
 * Asks for confirmation and then removes the selected sources from the model. The window is built
 * from element records under one fixed id, and that id also tells whether it is already open. OK
 * leads to the removal and Cancel just closes; both close through a posted message, so the button
 * whose click is being handled is not destroyed under its own handler.
 */
#include "plugin/editor/sources/SourceDeleteDialog.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

using WidgetDialogs::fixed;

// Keeps references to the editor and the processor, so both must outlive this object.
SourceDeleteDialog::SourceDeleteDialog(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p)
{
}

SourceDeleteDialog::~SourceDeleteDialog()
{
    *alive = false;
}

void SourceDeleteDialog::showDeleteDialog()
{
    // A dialog that is already up stays as it is, since a second one would use the same element
    // ids.
    if (processor.getSourcesManager().getNumSources() <= 1 || editor.findElement(dialogId) != nullptr)
        return;
    if (WidgetDialogs::open(editor, dialogId, { 400, 150 }, juce::Colour(0xf2090b0d), "Delete Source") == nullptr)
        return;

    KZ::LabelDescription label;
    label.id = "label_sourceDelete";
    label.parent = dialogId;
    label.layout = fixed({ 20, 40, 360, 40 });
    label.depth = 1;
    label.lines = { "Are you sure that you want to delete the selected sources?" };
    label.textColour = juce::Colour(0x8066ccff);
    label.setup = [this](KZ::GUILabel& l) {
        l.setJustification(juce::Justification::centred);
        l.setFont(editor.font.withHeight(14.0f));
    };
    editor.createElementAndLayout<KZ::GUILabel>(label);

    // The widgets' own OK and Cancel pictures, so every dialog's buttons look alike.
    for (const bool ok : { true, false })
    {
        KZ::ButtonDescription button;
        button.id = ok ? "button_okD" : "button_cancelD";
        button.parent = dialogId;
        // The two buttons sit centred in the 400 wide window: OK covers 140 to 190 and Cancel 210
        // to 260, which leaves 140 free on either side.
        button.layout = fixed({ ok ? 140 : 210, 110, 50, 20 });
        button.depth = 503;
        button.frameCount = 1;
        button.textures = { { "gui", (ok ? WidgetPictures::classicOk : WidgetPictures::classicCancel).region, 1 } };
        button.setup = [this, ok](KZ::GUIButton& b) {
            b.clicked.connect(this, [this, ok](const juce::MouseEvent&) { ok ? deleteSelectedSources() : close(); });
        };
        editor.createElementAndLayout<KZ::GUIButton>(button);
    }
}

void SourceDeleteDialog::deleteSelectedSources()
{
    // This just posts the closing, so the window still exists while the sources are removed below.
    close();
    auto& sources = processor.getSourcesManager();
    auto& panner = processor.getPannerManager();
    // Downwards, so the rows still to visit keep their indices; the count is
    // read at every step, so the last source stays.
    for (int n = sources.getNumSources() - 1; n >= 0; --n)
        if (sources.getNumSources() > 1 && panner.isSourceFullySelected(n))
            sources.removeSource(n);
    const auto& selection = panner.getSelection();
    // Judged after the removal, on what is left of the selection.
    const bool listenerAlone = selection.size() == 1 && panner.isListenerSelected();
    if (! listenerAlone)
    {
        panner.clearSelection(true);
    }
    if (auto* list = dynamic_cast<KZ::GUIListBox*>(editor.findElement(SourcesPageIds::sourcesList)))
        list->updateContent();
}

void SourceDeleteDialog::close()
{
    // The message may run after this object has gone, so it captures no this: the shared flag, the
    // safe pointer and the static id are enough.
    juce::Component::SafePointer<KZ::PluginEditorCommons> owner(&editor);
    juce::MessageManager::callAsync([owner, flag = alive] {
        if (*flag && owner != nullptr && ! owner->isClosed())
            owner->removeElement(dialogId, false);
    });
}

/*
 * Switches the processor between its two modes, asking for confirmation only on the way into
 * classic mode. show() either leaves classic mode at once or opens a dialog whose buttons lead to
 * proceed() or cancel(). Both end in closeLater(), which removes the dialog from the message loop.
 */
#include "plugin/editor/widgets/ClassicModeDialog.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
constexpr const char* dialogId = WidgetIds::auxmodeonWindow;

using WidgetDialogs::fixed;
} // namespace

ClassicModeDialog::ClassicModeDialog(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p)
{
}

// A queued closeLater() call shares this flag. Clearing it tells that call to do nothing, and the
// shared pointer keeps the flag itself valid until then.
ClassicModeDialog::~ClassicModeDialog()
{
    *alive = false;
}

void ClassicModeDialog::show(bool toClassic)
{
    // Runs for either direction, before any mode change; the callback is optional.
    if (stopAutomationWrite)
        stopAutomationWrite();
    if (! toClassic)
    {
        // The mode is set before the refresh so that the refreshed setup sees the new one.
        processor.setMode(false);
        if (refreshSourceSetup)
            refreshSourceSetup();
        return;
    }
    // A second request while one is open would leave two dialogs under one id.
    if (editor.findElement(dialogId) != nullptr)
        return;

    auto* dialog = WidgetDialogs::open(editor, dialogId, { 500, 200 }, juce::Colour(0xf2090b0d), "Classic Mode");
    if (dialog == nullptr)
        return;
    dialog->onClose.connect(this, [this] { resyncModeSelector(); });

    KZ::LabelDescription label;
    label.id = WidgetIds::auxmodeLabel;
    label.parent = dialogId;
    label.layout = fixed({ 20, 20, 460, 100 });
    label.lines = { "Switching to CLASSIC mode changes the sources to match", "the selected output format.",
                    "Not usable automation lanes will be removed.",
                    "Your output channel format might change due to number of input channels.", "Proceed?" };
    label.textColour = KZ::Palette::accent;
    label.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centred); };
    editor.createElementAndLayout<KZ::GUILabel>(label);

    // Two passes make OK at x 190 and Cancel at 260, 10 pixels apart. `ok` is captured by value
    // because the handlers outlive the loop.
    for (const bool ok : { true, false })
    {
        KZ::ButtonDescription button;
        button.id = ok ? WidgetIds::okButton : WidgetIds::cancelButton;
        button.parent = dialogId;
        button.layout = fixed({ ok ? 190 : 260, 150, 60, 20 });
        button.depth = 20;
        button.textures = { { "gui", (ok ? WidgetPictures::classicOk : WidgetPictures::classicCancel).region, 1 } };
        button.frameCount = 1;
        button.setup = [this, ok](KZ::GUIButton& b) {
            b.clicked.connect(this, [this, ok](const juce::MouseEvent&) { ok ? proceed() : cancel(); });
        };
        editor.createElementAndLayout<KZ::GUIButton>(button);
    }
}

void ClassicModeDialog::proceed()
{
    // closeLater() only queues the removal, so the dialog still exists while the list below is
    // updated.
    processor.setMode(true);
    closeLater();
    // The cast yields null when the list is absent or of another type, and the update is skipped.
    if (auto* list = dynamic_cast<KZ::GUIListBox*>(editor.findElement(SourcesPageIds::sourcesList)))
    {
        list->updateContent();
        list->setVisible(true, 0);
        list->setVisible(false, 0);
    }
}

void ClassicModeDialog::cancel()
{
    closeLater();
}

void ClassicModeDialog::closeLater()
{
    // After the click handler has returned: the buttons go with the dialog.
    juce::Component::SafePointer<KZ::PluginEditorCommons> owner(&editor);
    // The checks run in order: this object still lives, the editor still exists, and only then is
    // the editor asked whether it has closed.
    juce::MessageManager::callAsync([owner, flag = alive] {
        if (*flag && owner != nullptr && ! owner->isClosed())
            owner->removeElement(dialogId, false);
    });
}

void ClassicModeDialog::resyncModeSelector()
{
    // Does nothing if the selector does not currently exist.
    if (auto* selector = dynamic_cast<KZ::GUIComboBox*>(editor.findElement(OutputGroupIds::modeMeterpageComboBox)))
        selector->requestRefresh(false);
}

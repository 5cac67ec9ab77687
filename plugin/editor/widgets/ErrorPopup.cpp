/*
 * Turns the processor's pending warnings into one dialog at a time. A change signal, a pending
 * warning at connect() or a closed dialog leads to show(), which builds the dialog from the first
 * entry and remembers its id. Dismissing or closing posts that id with no lines, which removes the
 * entry. Posted calls hold their own copy of the alive flag, since they can run after the popup is
 * destroyed.
 */
#include "plugin/editor/widgets/ErrorPopup.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
constexpr const char* dialogId = WidgetIds::errorDialog;

using WidgetDialogs::fixed;
} // namespace

ErrorPopup::ErrorPopup(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p) {}

ErrorPopup::~ErrorPopup()
{
    *alive = false;
}

void ErrorPopup::connect()
{
    processor.warningsChanged.connect(this, [this](const juce::String&) { show(); });
    // Warnings posted before the connection send no new signal, so they are looked for once here.
    if (! processor.getWarnings().empty())
        show();
}

void ErrorPopup::show()
{
    // A warning that arrives while the dialog is up stays with the processor until the dialog has
    // closed.
    if (dynamic_cast<KZ::GUIDialogWindow*>(editor.findElement(dialogId)) != nullptr)
        return;
    const auto& warnings = processor.getWarnings();
    if (warnings.empty() || editor.isClosed())
        return;

    auto* dialog = WidgetDialogs::open(editor, dialogId, { 500, 200 }, juce::Colour(0xf2090b0d), "ERROR");
    if (dialog == nullptr)
        return;
    dialog->onClose.connect(this, [this] { onDialogClosed(); });

    const auto& first = *warnings.begin();
    // Copied, because another warning may have become the first by the time this one is dismissed.
    errorId = first.first;

    KZ::LabelDescription label;
    label.id = WidgetIds::errorLabel;
    label.parent = dialogId;
    label.layout = fixed({ 20, 40, 460, 100 });
    label.depth = 1;
    label.lines = first.second;
    label.textColour = juce::Colour(0x8066ccff);
    label.setup = [font = editor.font](KZ::GUILabel& l) {
        l.setJustification(juce::Justification::centred);
        l.setFont(font.withHeight(14.0f));
    };
    editor.createElementAndLayout<KZ::GUILabel>(label);

    KZ::ButtonDescription button;
    button.id = WidgetIds::closeErrorButton;
    button.parent = dialogId;
    // Centred in the 500 wide dialog: (500 - 80) / 2 = 210.
    button.layout = fixed({ 210, 160, 80, 20 });
    button.depth = 503;
    button.frameCount = 1;
    button.setup = [this](KZ::GUIButton& b) {
        b.getInnerButton().setButtonText("OK");
        b.setLabelText({ "OK" });
        // Posted: the click handler must return before its button goes.
        b.clicked.connect(this, [this](const juce::MouseEvent&) {
            juce::MessageManager::callAsync([this, flag = alive] {
                if (*flag)
                    dismiss();
            });
        });
    };
    editor.createElementAndLayout<KZ::GUIButton>(button);

    // A button without a label picture draws no caption of its own in a dialog.
    KZ::LabelDescription caption;
    caption.id = "label_closeError_caption";
    caption.parent = WidgetIds::closeErrorButton;
    caption.layout = fixed({ 0, 0, 80, 20 });
    caption.depth = 504;
    caption.lines = { "OK" };
    caption.textColour = KZ::Palette::accent;
    caption.setup = [font = editor.font](KZ::GUILabel& l) {
        l.setJustification(juce::Justification::centred);
        l.setFont(font.withHeight(14.0f));
        // The caption covers the whole button, so it must let clicks through to it.
        l.labelComponent.setInterceptsMouseClicks(false, false);
    };
    editor.createElementAndLayout<KZ::GUILabel>(caption);
}

void ErrorPopup::dismiss()
{
    processor.postWarning(errorId, {});
    editor.removeElement(dialogId, false);
}

void ErrorPopup::onDialogClosed()
{
    // errorId still names the closed dialog's warning: show() changes it only after opening
    // another.
    processor.postWarning(errorId, {});
    // Removing a warning announces nothing: bring up the next one here, once
    // the closing dialog has left the element map.
    juce::MessageManager::callAsync([this, flag = alive] {
        if (*flag && ! editor.isClosed())
            show();
    });
}

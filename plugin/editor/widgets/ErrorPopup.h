#pragma once

#include "framework/core/Signals.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;

// Shows the processor's pending warnings one at a time in "dialog_error" and
// removes the shown one when the user dismisses it; then the next pending one
// comes up, so no warning waits for an unrelated event. Message thread only.
class ErrorPopup : public KZ::Receiver
{
public:
    ErrorPopup(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~ErrorPopup() override;

    // Connects to the processor's warnings and shows what is pending.
    void connect();
    // Opens the dialog for the first pending warning unless one is open.
    void show();
    // "OK": removes the shown warning and closes the dialog.
    void dismiss();

    const juce::String& getErrorId() const noexcept { return errorId; }

private:
    void onDialogClosed();

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    juce::String errorId;
    // Lets a posted dismissal or follow-up notice that the popup is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

#pragma once

#include "framework/core/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KZ
{
class GUIDialogWindow;
class PluginEditorCommons;
} // namespace KZ

// The product information window the frame's wordmark and "About" button
// open: wordmark, credits, maker line and version, and a way back into the
// tour of the help overlays. Its elements are the editor's; the window makes
// them and removes its dialog when it goes. Message thread.
class AboutWindow : public KZ::Receiver
{
public:
    // `closed` runs later, on the message loop, once the user closed the
    // window (the owner then deletes it); `showTour` reopens the help overlays.
    AboutWindow(KZ::PluginEditorCommons& editor, std::function<void()> closed, std::function<void()> showTour);
    ~AboutWindow() override;

    KZ::GUIDialogWindow* getDialog() const noexcept { return dialog.get(); }

    static constexpr const char* dialogId = "dialogWindow_about";

private:
    KZ::PluginEditorCommons& editor;
    juce::WeakReference<KZ::GUIDialogWindow> dialog;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

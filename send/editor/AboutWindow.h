#pragma once

#include "framework/core/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KZ
{
class GUIDialogWindow;
class GUITextField;
} // namespace KZ

namespace Pellis
{
class PluginEditor;

// The About window: logo, credits, maker line and version, and the send's
// global settings (the default gain; the sample delay in AAX builds only).
// Its elements are the editor's; the window creates them and removes its
// dialog when it goes. Message thread.
class AboutWindow : public KZ::Receiver
{
public:
    explicit AboutWindow(PluginEditor& editor);
    ~AboutWindow() override;

    KZ::GUIDialogWindow* getDialog() const noexcept { return dialog.get(); }
    int getSerial() const noexcept { return serial; }

    // What the default-gain and delay fields store for a typed text: its
    // leading integer (fractions dropped, 0 without digits).
    static int typedInteger(const juce::String& text);

private:
    void addDefaultGainField();
    void addDelayField();
    // A field of the settings rows: shows `shown`, hands a committed integer to `store`.
    void addSettingField(const char* id, int y, std::function<juce::String()> shown, std::function<void(int)> store);

    PluginEditor* editor;
    const int serial;
    juce::WeakReference<KZ::GUIDialogWindow> dialog;
};
} // namespace Pellis

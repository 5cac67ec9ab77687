#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIElement.h"

namespace KZ
{
// A modal dialog: its content component (where its children go) is shown in a
// toolkit dialog window on the desktop, centred over the editor. Closing the
// window removes this element and its children from the editor; removing the
// element closes the window. The window follows the editor's: the window
// manager keeps it above that window only, it hides while the editor is off
// the screen (the host hid or minimised its window) and comes back with it.
// Never drawn through OpenGL, nor is anything in it.
class GUIDialogWindow : public GUIElement, private juce::Timer
{
public:
    GUIDialogWindow(const DialogWindowDescription& description, PluginEditorCommons* editor);
    ~GUIDialogWindow() override;

    // Opens the window; does nothing while it is open.
    void show();

    juce::Rectangle<int> getBounds() const override;
    // The content waits, on no component, until show puts it in the window.
    void attachToParent() override;
    void layout() override { laidOut = true; }
    // Keeps the dialog above the plug-in window and hidden while the editor is.
    void frameTick() override;
    juce::Component* getContentComponent() override { return &contentComponent; }
    void initialise() override {}
    void fade(bool, int) override {}
    bool isOwnWindow() const override { return true; }

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component& component) override;

    juce::DialogWindow* getWindow() const noexcept { return window; }
    // While the editor is off the screen the window is taken off it too.
    bool isHiddenWithEditor() const noexcept { return hiddenWithEditor; }

    // How often an open dialog looks at the editor's window; frames stop while it is hidden.
    static constexpr int followIntervalMs = 100;

    // Emitted once, when the element is destroyed.
    Sender<> onClose;

private:
    void timerCallback() override { followEditor(); }
    void followEditor();

    juce::Component contentComponent;
    juce::DialogWindow* window = nullptr;
    juce::DialogWindow::LaunchOptions launchOptions;
    juce::Colour backgroundColour { 0xffff0000 };
    bool hiddenWithEditor = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(GUIDialogWindow)
};
} // namespace KZ

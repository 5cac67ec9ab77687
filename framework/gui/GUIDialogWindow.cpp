#include "framework/gui/GUIDialogWindow.h"

#include "framework/gui/NativeWindow.h"
#include "framework/gui/PluginEditorCommons.h"

namespace KZ
{
GUIDialogWindow::GUIDialogWindow(const DialogWindowDescription& record, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(record))
{
    launchOptions.dialogTitle = record.title;
    launchOptions.escapeKeyTriggersCloseButton = record.escapeKeyTriggersCloseButton;
    launchOptions.useNativeTitleBar = record.useNativeTitleBar;
    launchOptions.resizable = record.resizable;
    launchOptions.useBottomRightCornerResizer = record.useBottomRightCornerResizer;
    launchOptions.content.setNonOwned(&contentComponent);
    backgroundColour = record.backgroundColour;
    contentComponent.setBounds(computeBounds(0));
    components.push_back(&contentComponent);
}

GUIDialogWindow::~GUIDialogWindow()
{
    if (window != nullptr)
    {
        // Removed while open: close the window without a second removal.
        window->removeComponentListener(this);
        auto* open = window;
        window = nullptr;
        delete open;
    }
    onClose();
}

juce::Rectangle<int> GUIDialogWindow::getBounds() const
{
    return window != nullptr ? window->getBounds() : contentComponent.getBounds();
}

void GUIDialogWindow::attachToParent()
{
    GUIElement::attachToParent();
    if (window == nullptr)
        if (auto* holder = contentComponent.getParentComponent())
            holder->removeChildComponent(&contentComponent);
}

void GUIDialogWindow::show()
{
    if (window != nullptr)
        return;
    launchOptions.content.setNonOwned(&contentComponent);
    launchOptions.componentToCentreAround = editor;
    launchOptions.dialogBackgroundColour = backgroundColour;
    window = launchOptions.launchAsync();
    if (window == nullptr)
        return;
    window->setColour(juce::ResizableWindow::backgroundColourId, backgroundColour);
    window->addComponentListener(this);
    if (auto* gui = editor->getGUIDescription())
        if (gui->lookAndFeel != nullptr)
            window->setLookAndFeel(gui->lookAndFeel.get());
    // Above the editor's window, not above every other window.
    window->setAlwaysOnTop(false);
    NativeWindow::keepAbove(*window, *editor);
    hiddenWithEditor = false;
    window->toFront(true);
    startTimer(followIntervalMs);
    followEditor();
}

void GUIDialogWindow::frameTick() { followEditor(); }

void GUIDialogWindow::followEditor()
{
    if (window == nullptr)
    {
        stopTimer();
        return;
    }
    // Shown and hidden on the desktop only: the window's own visibility is
    // its modal state's, which a hidden window would end.
    if (window->getPeer() == nullptr)
        return;
    if (! NativeWindow::isShowingOnScreen(*editor))
    {
        // Again whenever the toolkit put it back (it raises modal windows on focus changes).
        hiddenWithEditor = true;
        if (NativeWindow::isShowingOnScreen(*window))
            NativeWindow::setOnScreen(*window, false);
        return;
    }
    if (hiddenWithEditor)
    {
        hiddenWithEditor = false;
        // The editor may have come back in another window.
        NativeWindow::keepAbove(*window, *editor);
        NativeWindow::setOnScreen(*window, true);
        window->toFront(false);
    }
    auto* plugInWindow = editor->getParentComponent();
    if (plugInWindow == nullptr || ! plugInWindow->isOnDesktop() || ! window->isOnDesktop())
        return;
    // The desktop lists its windows back to front; restack only when the order is wrong.
    auto& desktop = juce::Desktop::getInstance();
    int plugInIndex = -1, dialogIndex = -1;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (desktop.getComponent(i) == plugInWindow)
            plugInIndex = i;
        else if (desktop.getComponent(i) == window)
            dialogIndex = i;
    }
    // Raising the dialog moves it to the list's front, so each wrong order is
    // mended once; every dialog of the editor ends above it.
    if (plugInIndex > dialogIndex)
        window->toFront(false);
    // A dialog opened from another stays above its opener.
    NativeWindow::stackModalWindows();
}

void GUIDialogWindow::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (&component == window && wasResized)
        editor->resized();
}

void GUIDialogWindow::componentBeingDeleted(juce::Component& component)
{
    if (&component != window)
        return;
    window->removeComponentListener(this);
    window = nullptr;
    stopTimer();
    // Later, outside the window's deletion: remove this very element (not a
    // newer dialog of the same id), and only while it and its editor live.
    juce::Component::SafePointer<PluginEditorCommons> owner(editor);
    juce::WeakReference<GUIDialogWindow> self(this);
    juce::MessageManager::callAsync([owner, self] {
        if (owner == nullptr || self == nullptr || owner->isClosed())
            return;
        owner->removeElement(*self.get());
    });
}
} // namespace KZ

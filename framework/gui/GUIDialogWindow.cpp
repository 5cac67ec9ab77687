#include "framework/gui/GUIDialogWindow.h"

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
    restackedOrder = { -1, -1 };
    window = launchOptions.launchAsync();
    if (window == nullptr)
        return;
    window->setColour(juce::ResizableWindow::backgroundColourId, backgroundColour);
    window->addComponentListener(this);
    if (auto* gui = editor->getGUIDescription())
        if (gui->lookAndFeel != nullptr)
            window->setLookAndFeel(gui->lookAndFeel.get());
    window->toFront(true);
}

void GUIDialogWindow::frameTick()
{
    if (window == nullptr)
        return;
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
    // Restacking does not reorder that list, so the same order is restacked once.
    const juce::Point<int> order(plugInIndex, dialogIndex);
    if (plugInIndex > dialogIndex && order != restackedOrder)
    {
        restackedOrder = order;
        plugInWindow->toBehind(window);
    }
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

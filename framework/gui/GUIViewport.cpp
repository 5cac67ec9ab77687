#include "framework/gui/GUIViewport.h"

#include "framework/gui/PluginEditorCommons.h"

#include <algorithm>

namespace KZ
{
void GUIViewport::MyViewport::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    if (! owner.alive)
        return;
    // Descendants on the OpenGL surface follow the scroll before anyone hears of it.
    owner.updateInstances(false);
    owner.visibleAreaMoved(newVisibleArea);
}

GUIViewport::GUIViewport(const ViewportDescription& record, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(record)),
      viewport(*this),
      leftMargin(record.margins[0]),
      topMargin(record.margins[1]),
      rightMargin(record.margins[2]),
      bottomMargin(record.margins[3]),
      keepContentAtMargins(record.trimToContent)
{
    viewport.setInterceptsMouseClicks(false, true);
    canvas.setInterceptsMouseClicks(true, true);
    canvas.setWantsKeyboardFocus(true);
    if (auto* gui = owner != nullptr ? owner->getGUIDescription() : nullptr)
        if (gui->lookAndFeel != nullptr && &viewport.getLookAndFeel() != gui->lookAndFeel.get())
            viewport.setLookAndFeel(gui->lookAndFeel.get());
    components.push_back(&viewport);
    viewport.addComponentListener(this);
    viewport.setViewedComponent(&canvas, false);
    canvas.addComponentListener(this);
    setScrollBarsShown(record.showHorizontalScrollBar, record.showVerticalScrollBar);
    alive = true;
}

GUIViewport::~GUIViewport()
{
    alive = false;
    canvas.removeComponentListener(this);
    viewport.removeComponentListener(this);
    viewport.setViewedComponent(nullptr, false);
    viewport.setLookAndFeel(nullptr);
}

void GUIViewport::setScrollBarsShown(bool horizontal, bool vertical)
{
    horizontalEnabled = horizontal;
    verticalEnabled = vertical;
    viewport.setScrollBarsShown(vertical, horizontal, vertical, horizontal);
}

void GUIViewport::layout()
{
    viewport.setBounds(computeBounds(0));
    laidOut = true;
}

void GUIViewport::frameTick()
{
    const int barThickness = viewport.getScrollBarThickness();
    const int minimumWidth = viewport.getWidth() - (verticalEnabled ? barThickness : 0);
    const int minimumHeight = viewport.getHeight() - (horizontalEnabled ? barThickness : 0);

    int minX = 100000, minY = 100000, maxRight = -100000, maxBottom = -100000;
    bool anyVisible = false;
    for (auto* child : canvas.getChildren())
    {
        if (! child->isVisible())
            continue;
        anyVisible = true;
        minX = std::min(minX, child->getX());
        minY = std::min(minY, child->getY());
        maxRight = std::max(maxRight, child->getRight());
        maxBottom = std::max(maxBottom, child->getBottom());
    }
    if (! anyVisible)
    {
        // Nothing to fit: the children stay where they are.
        canvas.setSize(std::max(0, minimumWidth), std::max(0, minimumHeight));
        return;
    }

    // Content is moved only when it lies left of or above its margin, or when it
    // is pinned to the margins; moving it every frame would let it walk away.
    const int moveX = (keepContentAtMargins || minX < leftMargin) ? leftMargin - minX : 0;
    const int moveY = (keepContentAtMargins || minY < topMargin) ? topMargin - minY : 0;
    const int contentWidth = maxRight + moveX + rightMargin;
    const int contentHeight = maxBottom + moveY + bottomMargin;
    // The bar's thickness comes off the viewport's size, never off the content.
    canvas.setSize(std::max({ 0, minimumWidth, contentWidth }), std::max({ 0, minimumHeight, contentHeight }));
    if (moveX != 0 || moveY != 0)
    {
        for (auto* child : canvas.getChildren())
            child->setTopLeftPosition(child->getPosition().translated(moveX, moveY));
        // Moved content takes its OpenGL instances with it.
        updateInstances(false);
    }
}

juce::Rectangle<int> GUIViewport::getClipArea()
{
    return { PluginEditorCommons::getXRelativeTo(editor, &viewport), PluginEditorCommons::getYRelativeTo(editor, &viewport),
             viewport.getWidth(), viewport.getHeight() };
}

void GUIViewport::componentVisibilityChanged(juce::Component& component)
{
    if (&component == &viewport)
        canvas.setVisible(viewport.isVisible());
    GUIElement::componentVisibilityChanged(component);
}
} // namespace KZ

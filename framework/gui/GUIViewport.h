#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIElement.h"

namespace KZ
{
// The scrolling container: a toolkit viewport whose content is a plain canvas
// holding the children's components. Every frame the canvas is fitted to its
// visible content (content that moved left of or above the origin comes back
// to it), descendants drawn through OpenGL are clipped to the viewport's
// window, and scrolling is reported through visibleAreaMoved.
class GUIViewport : public GUIElement
{
public:
    class MyViewport : public juce::Viewport
    {
    public:
        explicit MyViewport(GUIViewport& ownerElement) : owner(ownerElement) {}
        void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

    private:
        GUIViewport& owner;
    };

    class CanvasComponent : public juce::Component
    {
    public:
        void mouseDown(const juce::MouseEvent& event) override { canvasClicked(event); }
        void paint(juce::Graphics&) override {}

        // Clicks on the empty canvas; clicks on children go to the children.
        Sender<const juce::MouseEvent&> canvasClicked;
    };

    GUIViewport(const ViewportDescription& description, PluginEditorCommons* editor);
    ~GUIViewport() override;

    juce::Rectangle<int> getBounds() const override { return viewport.getBounds(); }
    void layout() override;
    void frameTick() override;
    juce::Component* getContentComponent() override { return &canvas; }
    juce::Rectangle<int> getClipArea() override;
    void initialise() override {}
    void fade(bool, int) override {}
    void componentVisibilityChanged(juce::Component& component) override;

    // Each bar shows when needed, and scrolling without it is allowed only in a
    // direction whose bar is enabled.
    void setScrollBarsShown(bool horizontal, bool vertical);
    void setViewPosition(juce::Point<int> position) { viewport.setViewPosition(position); }

    MyViewport& getViewport() noexcept { return viewport; }
    CanvasComponent& getCanvas() noexcept { return canvas; }

    // The new visible area, in canvas coordinates, after the descendants have followed it.
    Sender<const juce::Rectangle<int>&> visibleAreaMoved;

private:
    MyViewport viewport;
    CanvasComponent canvas;
    int leftMargin;
    int topMargin;
    int rightMargin;
    int bottomMargin;
    bool keepContentAtMargins;
    bool horizontalEnabled = false;
    bool verticalEnabled = false;
    // Toolkit callbacks during construction and destruction find no element.
    bool alive = false;
};
} // namespace KZ

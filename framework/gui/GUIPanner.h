#pragma once

#include "framework/gui/GUIElement.h"

#include <vector>

namespace KZ
{
// What a panner view hands the panner element: its own component and its
// objects' components, all owned by the view, and its per-frame update.
class GUIPannerDataSource
{
public:
    virtual ~GUIPannerDataSource() = default;
    virtual juce::Component* getPannerComponent() = 0;
    // In the view's order; null entries are skipped.
    virtual std::vector<juce::Component*> getObjectComponents() = 0;
    virtual void updatePanner() = 0;
};

// Puts a panner view's component into the element tree: lays it out, holds
// child elements, forwards resizes to the object components and runs the
// view's update at the next frame after refreshObjects or updateNow. The data
// source must outlive the element. Message thread only.
class GUIPanner : public GUIElement
{
public:
    GUIPanner(const PannerDescription& description, PluginEditorCommons* editor);
    ~GUIPanner() override;

    // Rebuilds the panner component's children from the data source and runs
    // its update before returning.
    void refreshObjects();
    void updateNow();

    juce::Rectangle<int> getBounds() const override;
    void layout() override;
    void frameTick() override;
    juce::Component* getContentComponent() override;
    void initialise() override {}
    void fade(bool, int) override {}
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    GUIPannerDataSource* getDataSource() const noexcept { return dataSource; }

private:
    GUIPannerDataSource* dataSource;
    bool needsUpdate = false;
};
} // namespace KZ

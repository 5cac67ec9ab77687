#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIElement.h"

#include <memory>

namespace KZ
{
class GUIViewport;

// Routes inputs to channels: a row per channel with its number and an
// editable name, a column per input, and in every row tick boxes of which at
// most one is chosen; an input chosen in one row is disabled in the others.
// It draws nothing itself: three viewports beside it, id + "v1" (input
// numbers, following the grid's horizontal scroll), "v2" (channel numbers and
// names, following its vertical scroll) and "v3" (the tick boxes, scrolling),
// hold content rebuilt from the description's callbacks. Signals carry
// 0-based indices; the numbers shown count from 1. Message thread only.
class GUIChannelAssignment : public GUIElement
{
public:
    GUIChannelAssignment(const ChannelAssignmentDescription& description, PluginEditorCommons* editor);
    ~GUIChannelAssignment() override;

    // Rebuilds every row and column from the callbacks.
    void rebuild();
    // Re-reads the names, the chosen and the free inputs at the next frame.
    void requestRefresh() noexcept { needsRefresh = true; }
    // Of the three viewports and their canvases.
    void setAlpha(float alpha);

    GUIViewport* getInputStrip() const;
    GUIViewport* getChannelStrip() const;
    GUIViewport* getTickArea() const;
    int getChannelCount() const noexcept { return channelCount; }
    int getInputCount() const noexcept { return inputCount; }

    juce::Rectangle<int> getBounds() const override { return computeBounds(0); }
    void parentAttached() override { rebuild(); }
    void layout() override;
    void frameTick() override;
    void setInteractive(bool interactive) override;
    void initialise() override;
    void fade(bool, int) override {}

    Sender<int, int> inputAssigned;
    Sender<int, const juce::String&> channelRenamed;

private:
    GUIViewport* findStrip(const char* suffix) const;

    ChannelAssignmentDescription settings;
    int inputCount = -1;
    int channelCount = -1;
    bool needsRefresh = false;
    bool rebuildPending = false;
    // What the rows' callbacks reach the grid through; cleared when it goes,
    // since its rows are elements of their own and may outlive it.
    std::shared_ptr<GUIChannelAssignment*> self;
};
} // namespace KZ

#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIElement.h"

#include <memory>

namespace KZ
{
class GUIViewport;

struct ChannelTickBoxesDescription : ElementDescription
{
    int count = 0;
    juce::int64 rowValue = 0;
    std::function<void(int)> onSelectionChanged;
};

// One grid line of mutually exclusive toggle boxes: at most one is ticked, and
// a click reports the ticked index or -1. Plain toolkit buttons painted by
// the look and feel, never OpenGL instances. The layout rule is asked once per
// box with the box's index.
class GUIChannelTickBoxes : public GUIElement, public juce::Button::Listener
{
public:
    GUIChannelTickBoxes(const ChannelTickBoxesDescription& description, PluginEditorCommons* editor);
    ~GUIChannelTickBoxes() override;

    // Ticks exactly box `index` (none for any other value) without reporting it.
    void setSelected(int index);
    // Disabled boxes show at alpha 0.25 and take no clicks; other indices do nothing.
    void setBoxEnabled(int index, bool enabled);
    int getNumBoxes() const noexcept { return static_cast<int>(boxes.size()); }
    juce::TextButton* getBox(int index) const;

    juce::Rectangle<int> getBounds() const override;
    void layout() override;
    void setInteractive(bool interactive) override;
    void initialise() override {}
    void fade(bool, int) override {}
    void buttonClicked(juce::Button* clicked) override;

    Sender<int> selectionChanged;
    const juce::int64 rowValue;

private:
    std::vector<std::unique_ptr<juce::TextButton>> boxes;
    int selectedIndex = -1;
};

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

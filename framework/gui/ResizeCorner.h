#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KZ
{
// The invisible drag handle in the editor's bottom-right corner. All of its
// square takes the mouse; dragging resizes the
// editor from the bounds it had at mouse-down, through the constrainer when
// there is one, and releasing lays the editor out again. Message thread only.
class ResizeCorner : public juce::Component
{
public:
    // `aspectRatio` (width / height) > 0 keeps that ratio while dragging.
    ResizeCorner(juce::Component& editor, juce::ComponentBoundsConstrainer* constrainer, double aspectRatio = 0.0);

    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    bool isDragging() const noexcept { return dragging; }

private:
    juce::Component& editor;
    juce::ComponentBoundsConstrainer* constrainer;
    double aspectRatio;
    juce::Rectangle<int> originalBounds;
    bool dragging = false;
};
} // namespace KZ

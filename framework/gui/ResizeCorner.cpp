#include "framework/gui/ResizeCorner.h"

#include <algorithm>

namespace KZ
{
ResizeCorner::ResizeCorner(juce::Component& editorComponent, juce::ComponentBoundsConstrainer* boundsConstrainer,
                           double ratio)
    : editor(editorComponent), constrainer(boundsConstrainer), aspectRatio(ratio)
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

bool ResizeCorner::hitTest(int x, int y)
{
    // The whole square: the grip drawn in it reaches into its upper left part,
    // and nothing else in the editor's corner takes the mouse.
    return getWidth() >= 1 && getHeight() >= 1 && x >= 0 && y >= 0 && x < getWidth() && y < getHeight();
}

void ResizeCorner::mouseDown(const juce::MouseEvent&)
{
    dragging = true;
    originalBounds = editor.getBounds();
    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void ResizeCorner::mouseDrag(const juce::MouseEvent& event)
{
    if (! dragging)
        return;
    const auto offset = event.position - event.mouseDownPosition;
    const int dx = juce::roundToInt(offset.x);
    const int dy = juce::roundToInt(offset.y);
    int width = std::max(0, originalBounds.getWidth() + dx);
    int height = std::max(0, originalBounds.getHeight() + dy);
    if (aspectRatio > 0.0)
    {
        const int u = std::max(dx, dy);
        width = std::max(0, originalBounds.getWidth() + u);
        height = static_cast<int>(static_cast<double>(width) / aspectRatio);
    }
    const auto bounds = originalBounds.withSize(width, height);
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent(&editor, bounds, false, false, true, true);
    else if (auto* positioner = editor.getPositioner())
        positioner->applyNewBounds(bounds);
    else
        editor.setBounds(bounds);
}

void ResizeCorner::mouseUp(const juce::MouseEvent&)
{
    if (constrainer != nullptr)
        constrainer->resizeEnd();
    dragging = false;
    // A full layout even when the size did not change.
    editor.resized();
}
} // namespace KZ

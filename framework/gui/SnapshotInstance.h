#pragma once

#include "framework/gui/GUIDescription.h"

namespace KZ
{
class GUIElement;
class OpenGLComponentTarget;
class PluginEditorCommons;

// The OpenGL picture of an element whose toolkit component stays live for
// input: one instance of the component target its first texture names,
// showing the component's snapshot (text fields, labels, combo boxes).
class SnapshotInstance
{
public:
    // Finds the target and adds the instance (once), its area twice the
    // control's size as the texture gives it, shared when areaName is set.
    // False, and logged, when the target is missing: the element then lets
    // the toolkit draw it.
    bool create(PluginEditorCommons& editor, const ElementDescription& description, const juce::String& areaName);
    // Pushes the placement (editor coordinates) when it, `pending` or `force`
    // asks for it; repacks the atlas when the scale outgrew it. Returns true
    // when the render scale changed, so the caller renders its snapshot again.
    bool place(PluginEditorCommons& editor, const juce::Rectangle<int>& placed, float& renderScale, bool& pending,
               bool force);
    bool placedAt(const juce::Rectangle<int>& placed) const noexcept { return placed == lastBounds; }

    OpenGLComponentTarget* target = nullptr;
    int id = -1;

private:
    juce::Rectangle<int> lastBounds { -1, -1, -1, -1 };
};
} // namespace KZ

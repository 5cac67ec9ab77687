#pragma once

#include "framework/gui/GUIDescription.h"

namespace juce
{
class TextEditor;
}
namespace KZ
{
class GUIDialogWindow;
class PluginEditorCommons;
} // namespace KZ

// What the widgets' run-time dialogs share.
namespace WidgetDialogs
{
// A layout rule that always gives r.
KZ::LayoutRule fixed(juce::Rectangle<int> r);

// Creates the dialog window element (on the editor, Escape closes it, no
// native title bar, fixed size) and opens it; null when it was not created.
KZ::GUIDialogWindow* open(KZ::PluginEditorCommons& editor, const juce::String& id, juce::Point<int> size,
                          juce::Colour background, const juce::String& title);
// A text field drawn on the picture behind it: no ground or outline of its own, text in `colour`.
void showOnlyText(juce::TextEditor& field, juce::Colour colour);
} // namespace WidgetDialogs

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
// Makes a record's set-up run `more` after what it did already: a dialog's
// behaviour adds its reactions to the set-up its description gives.
template <typename Element>
void addToSetup(std::function<void(Element&)>& setup, std::function<void(Element&)> more)
{
    setup = [first = std::move(setup), more = std::move(more)](Element& element) {
        if (first)
            first(element);
        more(element);
    };
}
// A text field drawn on the picture behind it: no ground or outline of its own, text in `colour`.
void showOnlyText(juce::TextEditor& field, juce::Colour colour);
} // namespace WidgetDialogs

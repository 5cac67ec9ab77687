/*
 * Supplies what the run-time dialogs share: a constant layout rule, a window that is created and
 * shown in one call, and a text field reduced to its letters.
 */
#include "plugin/editor/widgets/WidgetDialogs.h"

#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/PluginEditorCommons.h"

namespace WidgetDialogs
{
KZ::LayoutRule fixed(juce::Rectangle<int> r)
{
    // Captured by value, as the rule can be called after this function has returned.
    return [r](int, const std::vector<const KZ::AlignerReference*>&) { return r; };
}

KZ::GUIDialogWindow* open(KZ::PluginEditorCommons& editor, const juce::String& id, juce::Point<int> size,
                          juce::Colour background, const juce::String& title)
{
    KZ::DialogWindowDescription window;
    window.id = id;
    window.layout = fixed({ 0, 0, size.x, size.y });
    window.backgroundColour = background;
    window.title = title;
    auto* dialog = editor.createElementAndLayout<KZ::GUIDialogWindow>(window);
    if (dialog != nullptr)
        dialog->show();
    return dialog;
}
void showOnlyText(juce::TextEditor& field, juce::Colour colour)
{
    field.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::textColourId, colour);
    // setColour affects only text entered from now on; this recolours what the field already
    // holds.
    field.applyColourToAllText(colour);
}
} // namespace WidgetDialogs

/*
 * Helpers that give the format selectors and text fields their look and keep a label on the output
 * layout's name. outputLayoutName works out the name on request, while followOutputLayoutName only
 * reacts to later signals, so a label needs its first text from elsewhere.
 */
#include "plugin/editor/output/OutputRecords.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "plugin/editor/output/OutputGroupsDescription.h"
#include "plugin/processor/OutputChannelLayoutManager.h"

namespace OutputRecords
{
void drawChevron(KZ::GUIImage& image)
{
    juce::Image picture(juce::Image::ARGB, 40, 40, true);
    {
        // The inner scope ends the Graphics, and with it the drawing, before the picture is handed
        // over.
        juce::Graphics g(picture);
        juce::Path chevron;
        chevron.startNewSubPath(13.0f, 18.0f);
        chevron.lineTo(20.0f, 23.0f);
        chevron.lineTo(27.0f, 18.0f);
        g.setColour(OutputGroupsDescription::textColour);
        g.strokePath(chevron, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    image.setImage(picture, "blabels");
}

void setUpSelectorButton(KZ::GUIButton& button, bool captionColoured)
{
    // On the selectors' 50 x 40 cut this leaves a border of 6 on every side: 6 + 38 + 6 and 6 + 28
    // + 6.
    button.setNinePatchCentre({ 6, 6, 38, 28 });
    for (int slot = 0; slot < 6; ++slot)
        button.setColour(slot, juce::Colours::transparentBlack);
    // Must follow the loop, which would make slot 3 transparent again.
    if (captionColoured)
        button.setColour(3, OutputGroupsDescription::captionColour);
    button.setLabelJustification(juce::Justification::centredLeft);
}

juce::String outputLayoutName(OutputChannelLayoutManager& output)
{
    // Changed in the layout editor: no longer the file it came from.
    if (output.isLayoutEdited())
        return customLayoutName;
    auto* handler = output.getPresetHandler();
    // No handler and an empty preset name both fall back to the default file's name.
    const auto name = handler != nullptr ? handler->getCurrentPresetName() : juce::String();
    return name.isNotEmpty() ? name : KZ::PresetHandler::presetNameOf(OutputChannelLayoutManager::defaultPresetFile);
}

// The connections hold the label by reference, so it must outlive them or they must end with it.
// The text is set before changed runs, and changed may be empty.
void followOutputLayoutName(KZ::GUILabel& label, OutputChannelLayoutManager& output, std::function<void()> changed)
{
    const auto follow = [&label, changed](const juce::String& layout, const juce::String&) {
        label.setText({ layout }, true);
        if (changed)
            changed();
    };
    if (auto* handler = output.getPresetHandler())
    {
        handler->presetLoaded.connect(&label, follow);
        handler->presetSaved.connect(&label, follow);
    }
    // Connected even without a preset handler; an edit passes the fixed custom name in place of a
    // file's.
    output.speakerLayoutEdited.connect(&label, [follow] { follow(customLayoutName, {}); });
}

void setFieldLook(KZ::GUITextField& field, juce::Justification justification)
{
    auto& e = field.textEditor;
    e.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    e.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    e.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    e.setColour(juce::TextEditor::textColourId, OutputGroupsDescription::textColour);
    // The colour set above applies to text added later; text already in the editor needs this
    // call.
    e.applyColourToAllText(OutputGroupsDescription::textColour);
    e.setJustification(justification);
}
} // namespace OutputRecords

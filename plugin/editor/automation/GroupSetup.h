#pragma once

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDescription.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"

#include <functional>

// Set-up of the groups' buttons on the records just appended.
namespace GroupSetup
{
// A panel that "painter0" alone draws, in `colour` over what lies beneath:
// the painter blends by the colour's own alpha, so a translucent tint stays one.
inline void tintPanel(KZ::PluginEditorCommons& editor, const juce::String& id, juce::Colour colour)
{
    if (auto* drawing = dynamic_cast<KZ::GUIDrawing*>(editor.findElement(id));
        drawing != nullptr && drawing->getGLElement() != nullptr)
        drawing->getGLElement()->setInstanceColour(colour, drawing->getInstanceId());
}

// A momentary button with its hover hint that runs `action` when clicked.
inline void onClick(KZ::GUIDescription& description, const juce::String& id, MainPageContext& pages,
                    juce::Rectangle<int> hintArea, std::vector<juce::String> hintLines,
                    std::function<void(MainPageContext&)> action)
{
    if (auto* record = KZ::DescriptionBuilding::findRecord(description.buttons, id))
        record->setup = [&pages, hintArea, hintLines, action](KZ::GUIButton& button) {
            button.clicked.connect(&pages.editor, [&pages, action](const juce::MouseEvent&) { action(pages); });
            button.setHint(hintArea, "hlabels", hintLines, {});
        };
}
} // namespace GroupSetup

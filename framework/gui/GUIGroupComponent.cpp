/*
 * Wraps a toolkit group box as an element: the constructor gives it look-and-feel, title and title
 * position and enters it in the element's component list, and layout() later places it. The
 * destructor first undoes the links that reach beyond the box.
 */
#include "framework/gui/GUIGroupComponent.h"

#include "framework/gui/PluginEditorCommons.h"

namespace KZ
{
GUIGroupComponent::GUIGroupComponent(const GroupDescription& record, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(record)), textPosition(record.style), text(record.text)
{
    groupComponent.setInterceptsMouseClicks(true, true);
    if (auto* gui = owner != nullptr ? owner->getGUIDescription() : nullptr)
        if (gui->lookAndFeel != nullptr)
            groupComponent.setLookAndFeel(gui->lookAndFeel.get());
    const juce::Justification position(textPosition);
    if (groupComponent.getTextLabelPosition().getFlags() != position.getFlags())
        groupComponent.setTextLabelPosition(position);
    if (groupComponent.getText() != text)
        groupComponent.setText(text);
    groupComponent.addComponentListener(this);
    components.push_back(&groupComponent);
    groupComponent.setWantsKeyboardFocus(true);
}

GUIGroupComponent::~GUIGroupComponent()
{
    groupComponent.removeComponentListener(this);
    // The look-and-feel belongs to the editor's description, not to this element, so the box lets
    // go of the pointer before it is destroyed.
    groupComponent.setLookAndFeel(nullptr);
}

void GUIGroupComponent::layout()
{
    groupComponent.setBounds(computeBounds(0));
    laidOut = true;
}

void GUIGroupComponent::setInteractive(bool interactive)
{
    for (auto* child : children)
        child->setInteractive(interactive);
}
} // namespace KZ

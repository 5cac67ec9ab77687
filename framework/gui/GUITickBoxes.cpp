#include "framework/gui/GUITickBoxes.h"

#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"

namespace KZ
{
GUITickBoxes::GUITickBoxes(const TickBoxesDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), rowValue(d.rowValue)
{
    auto* lf = editor->getGUIDescription() != nullptr ? editor->getGUIDescription()->lookAndFeel.get() : nullptr;
    for (int i = 0; i < d.count; ++i)
    {
        auto& box = *boxes.emplace_back(std::make_unique<juce::TextButton>(juce::String()));
        box.setLookAndFeel(lf);
        box.addListener(this);
        box.setClickingTogglesState(true);
        box.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                              | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        // Grey 0xff808080 brightened by 0.4.
        box.setColour(juce::TextButton::textColourOffId, juce::Colour(0xffa4a4a4));
        box.setColour(juce::TextButton::textColourOnId, Palette::accent);
        box.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff24495c));
        box.setColour(juce::TextButton::buttonOnColourId, Palette::accent);
        components.push_back(&box);
    }
    if (d.onSelect)
        selectionChanged.connect(this, d.onSelect);
}

GUITickBoxes::~GUITickBoxes()
{
    disconnectAll();
    for (auto& box : boxes)
    {
        box->removeListener(this);
        box->setLookAndFeel(nullptr);
    }
    boxes.clear();
}

juce::TextButton* GUITickBoxes::getBox(int index) const
{
    return index >= 0 && index < getNumBoxes() ? boxes[static_cast<size_t>(index)].get() : nullptr;
}

juce::Rectangle<int> GUITickBoxes::getBounds() const
{
    return boxes.empty() ? juce::Rectangle<int>() : boxes.front()->getBounds();
}

void GUITickBoxes::setSelected(int index)
{
    for (int i = 0; i < getNumBoxes(); ++i)
        boxes[static_cast<size_t>(i)]->setToggleState(i == index, juce::dontSendNotification);
}

void GUITickBoxes::setBoxEnabled(int index, bool enabled)
{
    // Callers pass box indices; anything else changes nothing.
    if (auto* box = getBox(index))
    {
        box->setEnabled(enabled);
        box->setAlpha(enabled ? 1.0f : 0.25f);
    }
}

void GUITickBoxes::setInteractive(bool interactive)
{
    for (int i = 0; i < getNumBoxes(); ++i)
        setBoxEnabled(i, interactive);
}

void GUITickBoxes::layout()
{
    references = editor->resolveReferences(description->references);
    for (int i = 0; i < getNumBoxes(); ++i)
        boxes[static_cast<size_t>(i)]->setBounds(
            description->layout ? description->layout(i, references) : boxes[static_cast<size_t>(i)]->getBounds());
    laidOut = true;
}

void GUITickBoxes::buttonClicked(juce::Button* clicked)
{
    if (clicked == nullptr)
        return;
    if (clicked->getToggleState())
    {
        for (int i = 0; i < getNumBoxes(); ++i)
        {
            auto* box = boxes[static_cast<size_t>(i)].get();
            if (box == clicked)
                selectedIndex = i;
            else
                box->setToggleState(false, juce::dontSendNotification);
        }
    }
    else
    {
        selectedIndex = -1;
    }
    selectionChanged(selectedIndex);
}
} // namespace KZ

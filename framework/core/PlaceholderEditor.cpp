/*
 * Passes the window size from one editor to the next through the processor's editorBounds: the
 * destructor stores it and initialiseEditor reads it back.
 */
#include "framework/core/PlaceholderEditor.h"

#include "framework/core/PluginProcessorCommons.h"

namespace KZ
{
PlaceholderEditor::PlaceholderEditor(PluginProcessorCommons& processor, int width, int height)
    : juce::AudioProcessorEditor(processor), owner(processor), defaultWidth(width), defaultHeight(height)
{
}

PlaceholderEditor::~PlaceholderEditor()
{
    // The next editor opens at the size this one had.
    owner.editorBounds = { 0, 0, getWidth(), getHeight() };
}

void PlaceholderEditor::initialiseEditor()
{
    const auto& bounds = owner.editorBounds;
    // Width is zero until an editor has stored its size, so the first one takes the defaults;
    // after one closes at 600 by 400, the next opens at that.
    if (bounds.getWidth() != 0)
        setSize(bounds.getWidth(), bounds.getHeight());
    else
        setSize(defaultWidth, defaultHeight);
}

void PlaceholderEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1c1f24));
    g.setColour(juce::Colours::white);
    g.setFont(20.0f);
    g.drawText(owner.getName(), getLocalBounds(), juce::Justification::centred);
}
} // namespace KZ

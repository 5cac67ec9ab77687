#include "send/editor/PluginEditor.h"

#include "send/PluginProcessor.h"

namespace Pellis
{
namespace
{
constexpr int defaultWidth = 400;
constexpr int defaultHeight = 240;
} // namespace

PluginEditor::PluginEditor(PluginProcessor& processor)
    : juce::AudioProcessorEditor(processor), owner(processor)
{
}

PluginEditor::~PluginEditor()
{
    // The next editor opens at the size this one had.
    owner.editorBounds = { 0, 0, getWidth(), getHeight() };
}

void PluginEditor::initialiseEditor()
{
    const auto& bounds = owner.editorBounds;
    if (bounds.getWidth() != 0)
        setSize(bounds.getWidth(), bounds.getHeight());
    else
        setSize(defaultWidth, defaultHeight);
}

void PluginEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1c1f24));
    g.setColour(juce::Colours::white);
    g.setFont(20.0f);
    g.drawText(owner.getName(), getLocalBounds(), juce::Justification::centred);
}
} // namespace Pellis

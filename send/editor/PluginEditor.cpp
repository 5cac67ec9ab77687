#include "send/editor/PluginEditor.h"

#include "send/PluginProcessor.h"

namespace Pellis
{
PluginEditor::PluginEditor(PluginProcessor& processor) : KZ::PlaceholderEditor(processor, 400, 240)
{
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}
} // namespace Pellis

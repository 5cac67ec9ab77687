#include "plugin/editor/shell/PluginEditor.h"

#include "plugin/processor/PluginProcessor.h"

PluginEditor::PluginEditor(PluginProcessor& processor) : KZ::PlaceholderEditor(processor, 800, 500)
{
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}

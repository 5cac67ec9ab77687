#include "plugin/editor/shell/PluginEditor.h"

#include "plugin/processor/PluginProcessor.h"

MainGUIDescription::MainGUIDescription(PluginEditor& editor)
{
    MainGUIResources::build(*this, editor,
                            MainGUIResources::isFixedSizeHost(juce::PluginHostType().type,
                                                              juce::PluginHostType::getHostPath()));
}

PluginEditor::PluginEditor(PluginProcessor& processor) : PluginEditorBase(processor)
{
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}

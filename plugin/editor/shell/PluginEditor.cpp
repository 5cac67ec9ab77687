#include "plugin/editor/shell/PluginEditor.h"

#include "plugin/processor/PluginProcessor.h"

MainGUIDescription::MainGUIDescription(PluginEditor&)
{
    sizeSettings = std::make_unique<KZ::EditorSizeDescription>();
    sizeSettings->sizes = { { 0, 0, defaultWidth, defaultHeight }, { 0, 0, maximumWidth, maximumHeight } };
    sizeSettings->useOpenGL = true;
}

PluginEditor::PluginEditor(PluginProcessor& processor) : PluginEditorBase(processor)
{
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}

#include "plugin/editor/shell/PluginEditor.h"

#include "plugin/editor/frame/MainFrameDescription.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/processor/PluginProcessor.h"

MainGUIDescription::MainGUIDescription(PluginEditor& editor)
{
    MainFrame::buildMainFrameDescription(
        *this, editor,
        MainGUIResources::isFixedSizeHost(juce::PluginHostType().type, juce::PluginHostType::getHostPath()),
        MainPictures::get);
}

PluginEditor::PluginEditor(PluginProcessor& processor) : PluginEditorBase(processor)
{
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}

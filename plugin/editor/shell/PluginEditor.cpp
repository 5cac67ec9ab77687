#include "plugin/editor/shell/PluginEditor.h"

#include "plugin/editor/frame/MainFrameDescription.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/shell/MainFrameActions.h"
#include "plugin/processor/PluginProcessor.h"

MainGUIDescription::MainGUIDescription(PluginEditor& editor)
{
    MainFrame::buildMainFrameDescription(
        *this, editor,
        MainGUIResources::isFixedSizeHost(juce::PluginHostType().type, juce::PluginHostType::getHostPath()),
        MainPictures::get);
    MainFrameActions::attach(*this, editor);
}

PluginEditor::PluginEditor(PluginProcessor& processor) : PluginEditorBase(processor)
{
    setComponentID("PluginEditor");
    sourcesView = std::make_unique<SourcesView>(processor, *this);
}

void PluginEditor::wireElements()
{
    if (auto* reverbPage = findElement("viewport_reverbParameters"))
    {
        reverbPage->setInteractive(false);
        reverbPage->setVisible(false, 0);
    }
    connectReactions();
}

juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor)
{
    return KZ::makePluginEditor<PluginEditor>(processor);
}

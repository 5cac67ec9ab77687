#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// Stands in for the main editor until the editor shell exists.
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginEditor(PluginProcessor& processor);
    ~PluginEditor() override;

    // Called by the processor right after construction.
    void initialiseEditor();

    void paint(juce::Graphics& g) override;

private:
    PluginProcessor& owner;
};

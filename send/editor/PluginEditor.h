#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Pellis
{
class PluginProcessor;

// Stands in for the send editor until it exists.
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
} // namespace Pellis

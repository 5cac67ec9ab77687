#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace KZ
{
class PluginProcessorCommons;

// A plain editor that shows the product's name, for products whose real
// editor is not there yet. It opens at the size the last one closed with.
class PlaceholderEditor : public juce::AudioProcessorEditor
{
public:
    PlaceholderEditor(PluginProcessorCommons& processor, int defaultWidth, int defaultHeight);
    ~PlaceholderEditor() override;

    // Called by the processor right after construction.
    void initialiseEditor();

    void paint(juce::Graphics& g) override;

private:
    PluginProcessorCommons& owner;
    const int defaultWidth;
    const int defaultHeight;
};
} // namespace KZ

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Pellis
{
class PluginProcessor;

// Makes the send editor for the host; defined by send/editor, which the
// plug-in links, so that the processor itself knows no editor.
juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor);
} // namespace Pellis

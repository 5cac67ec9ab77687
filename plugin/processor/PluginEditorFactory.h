#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// Makes the main editor for the host; defined by the editor shell, which the
// plug-in links, so that the processor itself knows no editor.
juce::AudioProcessorEditor* createPluginEditor(PluginProcessor& processor);

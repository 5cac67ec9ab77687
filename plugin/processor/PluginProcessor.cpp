#include "plugin/processor/PluginProcessor.h"

#include "plugin/editor/shell/PluginEditor.h"

PluginProcessor::PluginProcessor()
    : PluginProcessorBase(makeBusesProperties(), productName)
{
}

PluginProcessor::~PluginProcessor() = default;

juce::AudioProcessor::BusesProperties PluginProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // Any bus format the kernel's channel tables can hold; the kernel cannot
    // run without an input or an output.
    const int inputs = layouts.getMainInputChannels();
    const int outputs = layouts.getMainOutputChannels();
    return inputs >= 1 && outputs >= 1 && inputs <= KZ::AudioKernelCommons::maxChannels
           && outputs <= KZ::AudioKernelCommons::maxChannels;
}

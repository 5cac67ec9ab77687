#include "send/PluginProcessor.h"

namespace Pellis
{
namespace
{
// Any channel the toolkit names (not a discrete one).
bool holdsNamedChannel(const juce::AudioChannelSet& set)
{
    for (const auto type : set.getChannelTypes())
        if (type != juce::AudioChannelSet::unknown && type < juce::AudioChannelSet::discreteChannel0)
            return true;
    return false;
}
} // namespace

PluginProcessor::PluginProcessor() : PluginProcessor(Link::sendChannelOfProcess()) {}

PluginProcessor::PluginProcessor(Link::ChannelConfig channel)
    : PluginProcessorBase(makeBusesProperties(), productName, *this), connection(*this, channel)
{
    // Looked up here rather than on the first block, which must not allocate.
    getKernel().setGainParameter(findParameter("gain"));
    startStateTimer();
}

PluginProcessor::~PluginProcessor()
{
    stopStateTimer();
}

juce::AudioProcessor::BusesProperties PluginProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // The send streams its input channels, one object each: without an input
    // it would register and send nothing, and the kernel's tables hold 256.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    const int inputs = input.size();
    const int outputs = output.size();
    if (inputs < 1 || outputs < 1 || inputs > AudioKernel::maxChannels || outputs > AudioKernel::maxChannels)
        return false;
    if (wrapperType == wrapperType_AAX)
        return holdsNamedChannel(input) && holdsNamedChannel(output);
    return true;
}

KZ::AudioParameter* PluginProcessor::findParameter(const juce::String& identifier) const
{
    for (auto* parameter : getParameters())
        if (auto* own = dynamic_cast<KZ::AudioParameter*>(parameter); own != nullptr && own->getId() == identifier)
            return own;
    return nullptr;
}
} // namespace Pellis

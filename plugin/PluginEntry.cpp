/*
 * Makes the PluginProcessor that JUCE's plugin wrapper then owns.
 */
#include "plugin/processor/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}

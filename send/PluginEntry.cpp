/*
 * Gives the host a newly allocated processor, which the host then owns.
 */
#include "send/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Pellis::PluginProcessor();
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One discrete input bus and one discrete output bus; 0 channels is a disabled bus.
inline juce::AudioProcessor::BusesLayout discreteLayout(int in, int out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in > 0 ? juce::AudioChannelSet::discreteChannels(in) : juce::AudioChannelSet::disabled());
    l.outputBuses.add(out > 0 ? juce::AudioChannelSet::discreteChannels(out) : juce::AudioChannelSet::disabled());
    return l;
}

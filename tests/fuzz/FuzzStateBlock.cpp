// A host hands the plug-in any bytes as its state: restore them on a live
// instance, process a block, save again. Nothing may crash or leak.
#include "TestIsolation.h"
#include "plugin/processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestSupport::isolateFromTheMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Kept for the life of the process: destroyed at exit they would outlive JUCE's own statics.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInitialiser;
    static auto& processor = *new PluginProcessor();
    static bool prepared = [] {
        processor.prepareToPlay(48000.0, 256);
        return true;
    }();
    (void) prepared;

    processor.setStateInformation(data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    return 0;
}

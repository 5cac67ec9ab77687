// Speaker layout files from disk: any text, parsed and handed to the output
// layout as the preset handler would.
#include "TestIsolation.h"
#include "framework/core/UntrustedXml.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "tests/support/ModelTestProcessor.h"
#include "tests/support/StoreEngine.h"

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
    static auto& processor = *new ModelTestProcessor();
    static auto& engine = *new StoreEngine();
    static auto& layout = *new OutputChannelLayoutManager(processor, engine);
    // As the preset handler reads a file.
    auto xml = KZ::parseUntrustedXml(reinterpret_cast<const char*>(data), size);
    if (xml != nullptr)
        layout.restoreFromPreset(*xml);
    return 0;
}

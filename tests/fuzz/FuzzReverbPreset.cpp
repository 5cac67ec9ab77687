// Reverb preset files from disk: any text, parsed and handed to the reverb
// manager as its preset handler would; every control must stay in range.
#include "TestIsolation.h"
#include "framework/core/UntrustedXml.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/support/ModelTestProcessor.h"
#include "tests/support/StoreEngine.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
void checkInRange(const AutomatableParameter* p)
{
    if (p == nullptr)
        return;
    const float v = p->getRawValue();
    if (! std::isfinite(v) || v < 0.0f || v > 1.0f)
        __builtin_trap();
}
} // namespace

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
    static auto& automation = *new AutomationManager(processor);
    static auto* reverb = [] {
        auto* manager = new ReverbManager(std::make_unique<StoreEngine>(), &processor);
        manager->createReverbParameters(automation);
        return manager;
    }();
    auto xml = KZ::parseUntrustedXml(reinterpret_cast<const char*>(data), size);
    if (xml == nullptr)
        return 0;
    reverb->restoreFromPreset(*xml);
    for (const auto& group : automation.getGroups())
        for (const auto& row : group.rows)
            for (const auto* p : row)
                checkInRange(p);
    // What was taken in must write out again.
    const auto written = reverb->createPresetXml();
    (void) written;
    return 0;
}

// Speaker layout files from disk: any text, parsed and handed to the output
// layout as the preset handler would.
#include "framework/core/UntrustedXml.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace
{
struct SilentEngine : QRT3DReverb
{
    double store[4096] = {};
    void reset() override {}
    void setSamplingFrequency(double) override {}
    double getSamplingFrequency() override { return 48000.0; }
    void setListenerParameter(int, double) override {}
    double getListenerParameter(int) override { return 0; }
    void setSourceParameter(int, int, double) override {}
    double getSourceParameter(int, int) override { return 0; }
    void setReverbTime(int, double) override {}
    double getReverbTime(int) override { return 1; }
    void setSpectralBand(int, int, double) override {}
    double getSpectralBand(int, int) override { return 0; }
    void setSpeakerParameter(int s, int k, double v) override { put(getSpeakerParameterIndex(k, s), v); }
    double getSpeakerParameter(int s, int k) override { return get(getSpeakerParameterIndex(k, s)); }
    void setRoomParameter(int i, double v) override { put(getRoomParameterIndex(i), v); }
    double getRoomParameter(int i) override { return get(getRoomParameterIndex(i)); }
    void setParameter(int i, double v) override { put(i, v); }
    double getParameter(int i) override { return get(i); }
    void process(int, const float*, float*, float*) override {}
    void setUpdateInterval(int) override {}
    void setup(int, int) override {}
    std::vector<float> getLineDirections() override { return {}; }
    void noOperation() override {}
    void put(int i, double v) { if (i >= 0 && i < 4096) store[i] = v; }
    double get(int i) const { return i >= 0 && i < 4096 ? store[i] : 0.0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Kept for the life of the process: destroyed at exit they would outlive JUCE's own statics.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInitialiser;
    static auto& processor = *new PluginProcessor();
    static auto& engine = *new SilentEngine();
    static auto& layout = *new OutputChannelLayoutManager(processor, engine);
    // As the preset handler reads a file.
    auto xml = KZ::parseUntrustedXml(reinterpret_cast<const char*>(data), size);
    if (xml != nullptr)
        layout.restoreFromPreset(*xml);
    return 0;
}

// The output stage per second of audio at 48 kHz, in blocks of 512: a
// 12-speaker layout in speaker output, and binaural with equalisation.
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Only the parameter store matters to the output stage.
struct StoreEngine : QRT3DReverb
{
    void reset() override {}
    void restart() override {}
    void setSamplingFrequency(double) override {}
    double getSamplingFrequency() override { return 48000.0; }
    void setListenerParameter(int i, double v) override { setParameter(getListenerParameterIndex(i), v); }
    double getListenerParameter(int i) override { return getParameter(getListenerParameterIndex(i)); }
    void setSourceParameter(int s, int k, double v) override { setParameter(getSourceParameterIndex(k, s), v); }
    double getSourceParameter(int s, int k) override { return getParameter(getSourceParameterIndex(k, s)); }
    void setReverbTime(int b, double v) override { setParameter(getSpectralBandParameterIndex(0, b, true), v); }
    double getReverbTime(int b) override { return getParameter(getSpectralBandParameterIndex(0, b, true)); }
    void setSpectralBand(int b, int d, double v) override { setParameter(getSpectralBandParameterIndex(d, b, false), v); }
    double getSpectralBand(int b, int d) override { return getParameter(getSpectralBandParameterIndex(d, b, false)); }
    void setSpeakerParameter(int s, int k, double v) override { setParameter(getSpeakerParameterIndex(k, s), v); }
    double getSpeakerParameter(int s, int k) override { return getParameter(getSpeakerParameterIndex(k, s)); }
    void setRoomParameter(int i, double v) override { setParameter(getRoomParameterIndex(i), v); }
    double getRoomParameter(int i) override { return getParameter(getRoomParameterIndex(i)); }
    void setParameter(int i, double v) override
    {
        if (i >= 0 && i < int(store.size()))
            store[size_t(i)] = v;
    }
    double getParameter(int i) override { return i >= 0 && i < int(store.size()) ? store[size_t(i)] : 0.0; }
    void process(int, const float*, float*, float*) override {}
    void setUpdateInterval(int) override {}
    void setup(int, int) override {}
    std::vector<float> getLineDirections() override { return {}; }
    void noOperation() override {}

    std::vector<double> store = std::vector<double>(4096, 0.0);
};

void BM_OutputStage(benchmark::State& state)
{
    // Per run, as in PluginBench: a function-static one shuts JUCE down after
    // the program's other statics are gone, which crashed the program at exit.
    juce::ScopedJuceInitialiser_GUI juce;
    const int mode = static_cast<int>(state.range(0));
    const int numSpeakers = static_cast<int>(state.range(1));
    constexpr int block = 512;

    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, block);
    StoreEngine engine;
    OutputChannelLayoutManager manager(processor, engine);
    manager.createParameters();
    manager.setNumSpeakers(numSpeakers);
    for (int i = 0; i < numSpeakers; ++i)
        manager.setSpeakerAzimuth(i, -180.0f + 360.0f * static_cast<float>(i) / static_cast<float>(numSpeakers));
    manager.setOutputFormat(mode);

    AlignedRingBuffer wet(256 * 8192, 0.0f);
    std::vector<float> signal(static_cast<size_t>(numSpeakers) * block);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.1f * static_cast<float>((i * 7919) % 201) / 100.0f - 0.1f;
    for (auto _ : state)
    {
        // What the engine would have left: one channel per active speaker.
        std::copy(signal.begin(), signal.end(), wet.data());
        manager.renderOutputStage(wet, block);
        benchmark::DoNotOptimize(wet.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(block) / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}
// (mode, speakers): 12 speakers in speaker output; binaural with each equalisation set.
BENCHMARK(BM_OutputStage)->Args({ 0, 12 })->Args({ 2, 12 })->Args({ 3, 12 })->Args({ 1, 12 });
} // namespace

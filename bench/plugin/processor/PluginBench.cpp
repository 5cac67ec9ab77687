// The whole main plug-in per second of audio at 48 kHz in 512-sample blocks:
// send intake, object stage, engine, output stage and hand-back, driven through
// the processor below the plug-in format (so buses may pass 16 channels).
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
juce::AudioProcessor::BusesLayout discrete(int in, int out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::discreteChannels(in));
    layout.outputBuses.add(juce::AudioChannelSet::discreteChannels(out));
    return layout;
}

struct Scene
{
    const char* layout; // nullptr: the default stereo layout
    int sources;        // 0: the default scene
    int outputMode;     // 0 speakers, 1 binaural
};

const Scene scenes[] = {
    { nullptr, 0, 0 },
    { "09 - 7.1.4.xml", 16, 0 },
    { nullptr, 16, 1 },
    { "09 - 7.1.4.xml", 64, 0 },
    { "11 - 22.2.xml", 256, 0 },
};

void BM_WholePlugin(benchmark::State& state)
{
    const auto& scene = scenes[state.range(0)];
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor p;
    const int inputs = std::max(2, scene.sources);
    auto& output = p.getOutputChannelLayoutManager();
    if (scene.layout != nullptr)
        output.loadSpeakerLayout(juce::File(TESSARIL_SPEAKER_SETUPS_DIR).getChildFile(scene.layout));
    const int outputs = scene.outputMode > 0 ? 2 : std::max(2, static_cast<int>(output.getSpeakers().size()));
    p.setBusesLayout(discrete(inputs, outputs));
    output.setOutputFormat(scene.outputMode);
    auto& sources = p.getSourcesManager();
    if (scene.sources > 0)
    {
        // One object per source, each on its own input.
        sources.setNumObjects(0, 1);
        while (sources.getNumSources() < scene.sources)
            sources.addSource();
        for (int s = 0; s < scene.sources; ++s)
        {
            sources.setObjectInputChannel(s, 0, s);
            sources.setObjectPositionXY(s, 0, static_cast<float>(s % 16) / 16.0f, static_cast<float>(s / 16) / 16.0f);
        }
    }
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(std::max(inputs, outputs), 512);
    juce::Random random(3);
    juce::MidiBuffer midi;
    // The engine applies its start-up build in the first blocks.
    for (int b = 0; b < 20; ++b)
        p.processBlock(buffer, midi);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < inputs; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, random.nextFloat() - 0.5f);
        state.ResumeTiming();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(juce::String(scene.sources == 0 ? 1 : scene.sources).toStdString() + " sources to "
                   + (scene.outputMode > 0 ? std::string("binaural")
                                           : std::to_string(output.getSpeakers().size()) + " speakers"));
    state.counters["audio_s_per_s"] =
        benchmark::Counter(512.0 / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WholePlugin)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The road around the engine alone, with its set-up held (every chunk silence):
// the processor's and the kernel's way from the host's inputs to its outputs,
// for 2 and 24 output channels.
void BM_RoadAroundTheEngine(benchmark::State& state)
{
    const int outputs = static_cast<int>(state.range(0));
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor p;
    p.setBusesLayout(discrete(2, outputs));
    p.prepareToPlay(48000.0, 512);
    p.getKernel().engineReady = false;
    juce::AudioBuffer<float> buffer(outputs, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
        p.processBlock(buffer, midi);
    for (auto _ : state)
    {
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(std::to_string(outputs) + " outputs");
    state.counters["audio_s_per_s"] =
        benchmark::Counter(512.0 / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RoadAroundTheEngine)->Arg(2)->Arg(24)->Unit(benchmark::kMicrosecond);
} // namespace

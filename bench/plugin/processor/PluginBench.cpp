// The whole main plug-in per second of audio at 48 kHz in 512-sample blocks:
// send intake, object stage, engine, output stage and hand-back, driven through
// the processor below the plug-in format (so buses may pass 16 channels).
// core_percent is the audio thread's CPU time in percent of one core.
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "reverb/engine/QRT3DReverbImpl.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSamples = 512;
constexpr double sampleRate = 48000.0;

juce::AudioProcessor::BusesLayout discrete(int in, int out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::discreteChannels(in));
    layout.outputBuses.add(juce::AudioChannelSet::discreteChannels(out));
    return layout;
}

struct Scene
{
    const char* layout;  // nullptr: the default stereo layout
    int sources;         // 0: the default scene
    int outputMode;      // 0 speakers, 1 binaural
    bool defaultPreset;  // the preset a new instance loads (64 lines)
    int spiralSpeakers;  // > 0: that many speakers spread over the sphere
};

const Scene scenes[] = {
    { nullptr, 0, 0, false, 0 },
    { "09 - 7.1.4.xml", 16, 0, false, 0 },
    { nullptr, 16, 1, false, 0 },
    { "09 - 7.1.4.xml", 64, 0, false, 0 },
    { "11 - 22.2.xml", 256, 0, false, 0 },
    { nullptr, 16, 1, true, 0 },
    { "09 - 7.1.4.xml", 16, 0, true, 0 },
    { nullptr, 256, 0, true, 256 },
};

juce::File defaultPresetFile()
{
    return juce::File(TESSARIL_REVERB_PRESETS_DIR).getChildFile(ReverbManager::factoryFolder).getChildFile("halls - Large Nice.xml");
}

// Builds the scene and plays it until the engine has taken its build over.
void setUpScene(PluginProcessor& p, const Scene& scene, int& inputs, int& outputs)
{
    inputs = std::max(2, scene.sources);
    auto& output = p.getOutputChannelLayoutManager();
    if (scene.layout != nullptr)
        output.loadSpeakerLayout(juce::File(TESSARIL_SPEAKER_SETUPS_DIR).getChildFile(scene.layout));
    if (scene.spiralSpeakers > 0)
    {
        output.setNumSpeakers(scene.spiralSpeakers);
        const double goldenAngle = 137.50776405003785;
        for (int k = 0; k < scene.spiralSpeakers; ++k)
        {
            const double z = 1.0 - (k + 0.5) * 2.0 / scene.spiralSpeakers;
            output.setSpeakerAzimuth(k, static_cast<float>(std::fmod(k * goldenAngle, 360.0) - 180.0));
            output.setSpeakerElevation(k, static_cast<float>(std::asin(z) * 180.0 / M_PI));
        }
    }
    outputs = scene.outputMode > 0 ? 2 : std::max(2, static_cast<int>(output.getSpeakers().size()));
    p.setBusesLayout(discrete(inputs, outputs));
    output.setOutputFormat(scene.outputMode);
    if (scene.defaultPreset)
        p.getReverbManager().loadPreset(defaultPresetFile());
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
    p.prepareToPlay(sampleRate, blockSamples);
}

std::string labelOf(const PluginProcessor& p, const Scene& scene)
{
    auto& engine = const_cast<PluginProcessor&>(p).getReverbManager().getEngine();
    const int lines = static_cast<int>(engine.getRoomParameter(14));
    const int speakers = static_cast<int>(const_cast<PluginProcessor&>(p).getOutputChannelLayoutManager().getSpeakers().size());
    return std::to_string(scene.sources == 0 ? 1 : scene.sources) + " sources to "
           + (scene.outputMode > 0 ? std::string("binaural") : std::to_string(speakers) + " speakers") + ", "
           + std::to_string(lines) + " lines" + (scene.defaultPreset ? ", default preset" : "");
}

void reportCore(benchmark::State& state)
{
    const double audioSeconds = blockSamples / sampleRate;
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["core_percent"] = benchmark::Counter(
        audioSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WholePlugin(benchmark::State& state)
{
    const auto& scene = scenes[state.range(0)];
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor p;
    int inputs = 0, outputs = 0;
    setUpScene(p, scene, inputs, outputs);
    juce::AudioBuffer<float> buffer(std::max(inputs, outputs), blockSamples);
    juce::Random random(3);
    juce::MidiBuffer midi;
    // The engine applies its start-up build in the first blocks.
    for (int b = 0; b < 20; ++b)
        p.processBlock(buffer, midi);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < inputs; ++ch)
            for (int i = 0; i < blockSamples; ++i)
                buffer.setSample(ch, i, random.nextFloat() - 0.5f);
        state.ResumeTiming();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetLabel(labelOf(p, scene));
    reportCore(state);
}
BENCHMARK(BM_WholePlugin)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Silent input after a burst, once the tail has died away (30 s of audio):
// what an instance on a quiet track costs.
void BM_WholePluginIdle(benchmark::State& state)
{
    const auto& scene = scenes[state.range(0)];
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor p;
    int inputs = 0, outputs = 0;
    setUpScene(p, scene, inputs, outputs);
    juce::AudioBuffer<float> buffer(std::max(inputs, outputs), blockSamples);
    juce::Random random(3);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
    {
        for (int ch = 0; ch < inputs; ++ch)
            for (int i = 0; i < blockSamples; ++i)
                buffer.setSample(ch, i, random.nextFloat() - 0.5f);
        p.processBlock(buffer, midi);
    }
    const int tailBlocks = static_cast<int>(30.0 * sampleRate / blockSamples);
    for (int b = 0; b < tailBlocks; ++b)
    {
        buffer.clear();
        p.processBlock(buffer, midi);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.clear();
        state.ResumeTiming();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    auto* engine = dynamic_cast<QRT3DReverbImpl*>(&p.getReverbManager().getEngine());
    state.SetLabel(labelOf(p, scene) + (engine != nullptr && engine->isIdle() ? ", engine idle" : ", engine running"));
    reportCore(state);
}
BENCHMARK(BM_WholePluginIdle)->Arg(5)->Arg(7)->Unit(benchmark::kMicrosecond);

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
    reportCore(state);
}
BENCHMARK(BM_RoadAroundTheEngine)->Arg(2)->Arg(24)->Unit(benchmark::kMicrosecond);
} // namespace

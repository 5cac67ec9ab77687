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
#include <cstdlib>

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

// The scenes of the bundle bench (tessaril-host bench), from the same saved
// states and with the bus layouts that host asks for, so that the two figures
// compare: what the plug-in format and the host road add is the difference.
struct StateScene
{
    const char* file;
    int inputs, outputs;
};

const StateScene stateScenes[] = {
    { "default.state", 2, 2 },
    { "16-sources-binaural-7.1.4.state", 16, 2 },
    { "16-sources-7.1.4.state", 16, 12 },
    { "16-sources-of-16-objects-9.1.6.state", 16, 16 },
};

// As the test host names a bus of that many channels.
juce::AudioChannelSet hostLayoutFor(int channels)
{
    switch (channels)
    {
        case 12: return juce::AudioChannelSet::create7point1point4();
        case 16: return juce::AudioChannelSet::create9point1point6();
        default: return juce::AudioChannelSet::canonicalChannelSet(channels);
    }
}

// The factory layouts and presets in a program folder of the run's own, as
// the saved states name their speaker layout by file.
struct FactoryProgramFolder
{
    FactoryProgramFolder()
    {
        const auto common = folder.getFile().getChildFile("Common Files/Morvane Audio");
        const std::pair<juce::File, const char*> copies[] = {
            { juce::File(TESSARIL_SPEAKER_SETUPS_DIR), "Common/Speaker Setups" },
            { juce::File(TESSARIL_REVERB_PRESETS_DIR).getChildFile(ReverbManager::factoryFolder),
              "Tessaril/Presets/Factory Presets" },
        };
        for (const auto& [from, to] : copies)
        {
            const auto target = common.getChildFile(to);
            target.createDirectory();
            for (const auto& file : from.findChildFiles(juce::File::findFiles, false, "*.xml"))
                file.copyFileTo(target.getChildFile(file.getFileName()));
        }
        ::setenv("TESSARIL_PROGRAM_FOLDER", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~FactoryProgramFolder() { folder.getFile().deleteRecursively(); }

    juce::TemporaryFile folder;
};

// The plug-in's own block inside a host's saved state.
juce::MemoryBlock componentStateOf(const juce::File& file)
{
    juce::MemoryBlock host, inner;
    file.loadFileAsData(host);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(host.getData(), static_cast<int>(host.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            inner.fromBase64Encoding(component->getAllSubText());
    return inner;
}

void BM_WholePluginFromState(benchmark::State& state)
{
    const auto& scene = stateScenes[state.range(0)];
    juce::ScopedJuceInitialiser_GUI juce;
    const FactoryProgramFolder program;
    PluginProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(hostLayoutFor(scene.inputs));
    layout.outputBuses.add(hostLayoutFor(scene.outputs));
    if (! p.setBusesLayout(layout))
    {
        state.SkipWithError("layout refused");
        return;
    }
    const auto saved = componentStateOf(juce::File(TESSARIL_BENCH_STATES_DIR).getChildFile(scene.file));
    p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    p.prepareToPlay(sampleRate, blockSamples);
    const int channels = std::max(scene.inputs, scene.outputs);
    juce::AudioBuffer<float> buffer(channels, blockSamples);
    juce::Random random(3);
    juce::MidiBuffer midi;
    const auto fill = [&] {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSamples; ++i)
                buffer.setSample(ch, i, ch < scene.inputs ? 0.25f * (2.0f * random.nextFloat() - 1.0f) : 0.0f);
    };
    // As the bundle bench: two seconds before the timing starts.
    for (int b = 0; b < static_cast<int>(2.0 * sampleRate / blockSamples); ++b)
    {
        fill();
        p.processBlock(buffer, midi);
    }
    float peak = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        state.PauseTiming();
        for (int ch = 0; ch < scene.outputs; ++ch)
            peak = std::max(peak, buffer.getMagnitude(ch, 0, blockSamples));
        state.ResumeTiming();
    }
    state.SetLabel(std::string(scene.file) + ", output peak " + std::to_string(peak));
    reportCore(state);
}
BENCHMARK(BM_WholePluginFromState)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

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

// The sources page with 256 objects in each panner view: per frame the render
// thread's time (interval between frame ends, with glFinish so the
// rasteriser's work is inside it) and the message thread's (one frame tick,
// the panner's update of every marker included), with the objects still and
// with every object moved before each frame.
#include "bench/support/DisplayBenchMain.h"
#include "bench/support/EditorFrameTiming.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int objects = 256;

// Every object on a ring around the room's centre, turned by `phase`.
void placeObjects(SourcesManager& sources, float phase)
{
    for (int o = 0; o < sources.getNumObjects(0); ++o)
    {
        const float a = phase + 6.2831853f * static_cast<float>(o) / static_cast<float>(objects);
        const float r = 0.15f + 0.3f * static_cast<float>(o % 16) / 16.0f;
        sources.setObjectPositionXY(0, o, 0.5f + r * std::cos(a), 0.5f + r * std::sin(a));
    }
}

void pannerFrame(benchmark::State& state)
{
    const auto pannerView = static_cast<PannerManager::PannerView>(state.range(0));
    const bool messageThread = state.range(1) != 0;
    const bool moving = state.range(2) != 0;
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto& sources = processor.getSourcesManager();
    while (sources.getNumSources() > 1)
        sources.removeSource(sources.getNumSources() - 1);
    if (sources.getNumSources() == 0)
        sources.addSource();
    sources.setNumObjects(0, objects);
    placeObjects(sources, 0.0f);
    processor.getPannerManager().setPannerView(pannerView);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<PluginEditor*>(editor.get());
    DisplayTesting::BorderlessWindow window(*editor);
    auto* view = ours != nullptr ? ours->getMainView() : nullptr;
    if (view == nullptr || ! DisplayTesting::settle(*view))
    {
        state.SkipWithError("the editor drew no frame");
        return;
    }
    ours->getHelpOverlays().close();
    if (sources.getNumObjects(0) != objects)
    {
        state.SkipWithError("the source did not take 256 objects");
        return;
    }
    float phase = 0.0f;
    timeEditorFrames(state, *ours, *view, messageThread, [&] {
        if (moving)
            placeObjects(sources, phase += 0.01f);
    });
    state.counters["objects"] = sources.getNumObjects(0);
    window.clearContentComponent();
    editor.reset();
    processor.releaseResources();
}
} // namespace

BENCHMARK(pannerFrame)
    ->ArgNames({ "view", "messageThread", "moving" })
    ->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 1 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}

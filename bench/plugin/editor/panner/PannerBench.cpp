// The sources page with 256 objects in each panner view: per frame the render
// thread's time (interval between frame ends, with glFinish so the
// rasteriser's work is inside it) and the message thread's (one frame tick,
// the panner's update of every marker included), with the objects still and
// with every object moved before each frame.
#include "bench/support/DisplayBenchMain.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <mutex>

namespace
{
using Clock = std::chrono::steady_clock;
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
    const auto view = static_cast<PannerManager::PannerView>(state.range(0));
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
    processor.getPannerManager().setPannerView(view);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<PluginEditor*>(editor.get());
    DisplayTesting::BorderlessWindow window(*editor);
    auto* view3 = ours != nullptr ? ours->getMainView() : nullptr;
    if (view3 == nullptr || ! DisplayTesting::pumpUntil([&] { return view3->framesRendered.load() >= 10; }))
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
    std::mutex lock;
    double lastInterval = 0.0;
    auto last = Clock::now();
    view3->setFrameCallback([&] {
        juce::gl::glFinish();
        const auto now = Clock::now();
        const std::lock_guard<std::mutex> guard(lock);
        lastInterval = std::chrono::duration<double>(now - last).count();
        last = now;
    });
    float phase = 0.0f;
    for (auto _ : state)
    {
        if (moving)
            placeObjects(sources, phase += 0.01f);
        if (messageThread)
        {
            const auto start = Clock::now();
            ours->frameTick();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            continue;
        }
        const int before = view3->framesRendered.load();
        DisplayTesting::pumpUntil([&] { return view3->framesRendered.load() > before; });
        const std::lock_guard<std::mutex> guard(lock);
        state.SetIterationTime(lastInterval);
    }
    view3->setFrameCallback({});
    state.counters["objects"] = sources.getNumObjects(0);
    state.counters["glErrors"] = view3->glErrors.load();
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

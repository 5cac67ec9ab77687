// Message-thread time of one drag step of 256 selected objects while a
// stand-in audio thread holds the kernel lock for 1 ms blocks, as the real
// kernel does for a whole block. Arg 0: one lock per object (each object set
// through the source model on its own); arg 1: the panner manager's group
// edit, one lock for all of them.
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
void BM_DragOf256Objects(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor p;
    auto& sources = p.getSourcesManager();
    auto& panner = p.getPannerManager();
    sources.setNumObjects(0, 256);
    for (int o = 0; o < 256; ++o)
        sources.setObjectPositionX(0, o, 0.5f);
    panner.selectSource(0);

    std::atomic<bool> running { true };
    std::thread audio([&] {
        while (running.load())
        {
            {
                const std::lock_guard<std::mutex> block(p.getKernel().getLock());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::yield();
        }
    });

    const bool grouped = state.range(0) == 1;
    float delta = 0.001f;
    for (auto _ : state)
    {
        delta = -delta;
        if (grouped)
            panner.moveSelectionX(delta);
        else
            for (int o = 0; o < 256; ++o)
                sources.setObjectPositionX(0, o, sources.getObjectPositionValue1(0, o, false, true) + delta);
    }
    running.store(false);
    audio.join();
    state.SetLabel(grouped ? "one lock per edit" : "one lock per object");
}
} // namespace

BENCHMARK(BM_DragOf256Objects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

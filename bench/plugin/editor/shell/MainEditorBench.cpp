// The main editor on the display: the time from the host's request to the
// first drawn frame, one whole round of a host opening and closing it, and
// per frame at the smallest and the largest window the render thread's time
// (interval between frame ends, with glFinish so the rasteriser's work is
// inside it) and the message thread's (one frame tick: the editor's own frame
// work and every element's), and one step of a window being resized.
#include "bench/support/DisplayBenchMain.h"
#include "bench/support/EditorFrameTiming.h"
#include "bench/support/EditorOpenClose.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
void editorOpen(benchmark::State& state)
{
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    timeEditorOpening<PluginEditor>(state, processor, false);
    processor.releaseResources();
}

// What a host that opens and closes the editor pays each time.
void editorOpenClose(benchmark::State& state)
{
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    timeEditorOpening<PluginEditor>(state, processor, true);
    processor.releaseResources();
}

void editorFrame(benchmark::State& state)
{
    const bool largest = state.range(0) != 0;
    const bool messageThread = state.range(1) != 0;
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<PluginEditor*>(editor.get());
    DisplayTesting::BorderlessWindow window(*editor);
    if (largest)
        editor->setSize(MainGUIDescription::maximumWidth, MainGUIDescription::maximumHeight);
    auto* view = ours != nullptr ? ours->getMainView() : nullptr;
    if (view == nullptr || ! DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= 10; }))
    {
        state.SkipWithError("the editor drew no frame");
        return;
    }
    timeEditorFrames(state, *ours, *view, messageThread);
    state.counters["width"] = editor->getWidth();
    window.clearContentComponent();
    editor.reset();
    processor.releaseResources();
}

// One step of a window being dragged larger and smaller, as the message thread
// pays it: the new size laid out and the next frame tick. Wide steps keep the
// height and so the zoom; zooming steps grow both sides, so every step draws
// the content at a new scale.
void editorResizeStep(benchmark::State& state)
{
    const bool zooming = state.range(0) != 0;
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<PluginEditor*>(editor.get());
    DisplayTesting::BorderlessWindow window(*editor);
    auto* view = ours != nullptr ? ours->getMainView() : nullptr;
    if (view == nullptr || ! DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= 10; }))
    {
        state.SkipWithError("the editor drew no frame");
        return;
    }
    ours->getHelpOverlays().close();
    int step = 0;
    for (auto _ : state)
    {
        const int k = step % 40 < 20 ? step % 40 : 40 - step % 40;
        ++step;
        const int w = zooming ? 2000 + 5 * k : 1500 + 5 * k;
        const int h = zooming ? 1000 + 3 * k : 807;
        const auto start = std::chrono::steady_clock::now();
        editor->setSize(w, h);
        ours->frameTick();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    state.counters["zoom"] = ours->getContentZoom();
    window.clearContentComponent();
    editor.reset();
    processor.releaseResources();
}
} // namespace

BENCHMARK(editorOpen)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(editorOpenClose)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(editorFrame)
    ->ArgNames({ "largest", "messageThread" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 1 })
    ->UseManualTime()
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(editorResizeStep)->ArgName("zooming")->Arg(0)->Arg(1)->UseManualTime()->Iterations(80)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}

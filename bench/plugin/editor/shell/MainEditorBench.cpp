// The main editor on the display: the time from the host's request to the
// first drawn frame, one whole round of a host opening and closing it, and
// per frame at the smallest and the largest window the render thread's time
// (interval between frame ends, with glFinish so the rasteriser's work is
// inside it) and the message thread's (one frame tick: the editor's own frame
// work and every element's).
#include "bench/support/DisplayBenchMain.h"
#include "bench/support/EditorFrameTiming.h"
#include "bench/support/EditorOpenClose.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>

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

int main(int argc, char** argv)
{
    return runDisplayBenchmarks(argc, argv);
}

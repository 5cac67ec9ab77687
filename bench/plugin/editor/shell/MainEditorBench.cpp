// The main editor on the display: the time from the host's request to the
// first drawn frame (also with 256 objects), one whole round of a host
// opening and closing it, and per frame at the smallest and the largest
// window the render thread's time (interval between frame ends, with glFinish
// so the rasteriser's work is inside it) and the message thread's (one frame
// tick: the editor's own frame work and every element's), one step of a
// window being resized; and what the open editor costs the process at rest,
// with a knob turned once a second and with its window hidden by the host.
#include "bench/support/DisplayBenchMain.h"
#include "bench/support/EditorFrameTiming.h"
#include "bench/support/EditorIdle.h"
#include "bench/support/EditorOpenClose.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/editor/widgets/HelpOverlays.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
void editorOpen(benchmark::State& state)
{
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    timeEditorOpening<PluginEditor>(state, processor, false);
    processor.releaseResources();
}

// The editor's opening in ratio to a trivial JUCE OpenGL window of its size:
// 0 the editor as the first window of its process, 1 the trivial window as
// the first, 2 both warm, one after the other in each iteration. With `tour`
// the first-start tour shows (a new user's); else it was closed before.
void editorOpenAgainstTrivial(benchmark::State& state)
{
    {
        juce::PropertiesFile settings(HelpOverlays::globalSettingsFile(), HelpOverlays::settingsOptions());
        settings.setValue(HelpOverlays::settingsKey, state.range(1) != 0);
        settings.saveIfNeeded();
    }
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const juce::Rectangle<int> size(MainGUIDescription::defaultWidth, MainGUIDescription::defaultHeight);
    const auto kind = state.range(0);
    timeEditorOpeningAgainstTrivial<PluginEditor>(state, processor, size, kind < 2, kind == 1);
    processor.releaseResources();
}

// The same with one source of 256 objects: 0 the editor as the first window
// of its process, 2 both warm.
void editorOpen256Objects(benchmark::State& state)
{
    {
        juce::PropertiesFile settings(HelpOverlays::globalSettingsFile(), HelpOverlays::settingsOptions());
        settings.setValue(HelpOverlays::settingsKey, false);
        settings.saveIfNeeded();
    }
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto& sources = processor.getSourcesManager();
    sources.setNumObjects(0, 256);
    if (sources.getNumObjects(0) != 256)
    {
        state.SkipWithError("the source did not take 256 objects");
        return;
    }
    const juce::Rectangle<int> size(MainGUIDescription::defaultWidth, MainGUIDescription::defaultHeight);
    timeEditorOpeningAgainstTrivial<PluginEditor>(state, processor, size, state.range(0) < 2, false);
    state.counters["objects"] = sources.getNumObjects(0);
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
    if (view == nullptr || ! DisplayTesting::settle(*view))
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

// Scene (EditorIdle::Scene) at the default size or the largest.
void editorIdle(benchmark::State& state)
{
    const auto scene = static_cast<EditorIdle::Scene>(state.range(0));
    const bool largest = state.range(1) != 0;
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const juce::Rectangle<int> size = largest ? juce::Rectangle<int>(MainGUIDescription::maximumWidth,
                                                                     MainGUIDescription::maximumHeight)
                                              : juce::Rectangle<int>();
    // The first-run tour would cover the page and its knob; the knob turns
    // the selected source.
    EditorIdle::measure<PluginEditor>(state, processor, scene, size, SourcesPageIds::sourceXSlider,
                                      [&processor](PluginEditor& editor) {
                                          editor.getHelpOverlays().close();
                                          processor.getPannerManager().selectSource(0);
                                      });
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
    if (view == nullptr || ! DisplayTesting::settle(*view))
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

BENCHMARK(editorIdle)
    ->ArgNames({ "scene", "largest" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 3, 0 })
    ->Args({ 1, 1 })
    ->Args({ 2, 1 })
    ->Args({ 3, 1 })
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(editorOpenAgainstTrivial)
    ->ArgNames({ "first", "tour" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 0, 1 })
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(editorOpenAgainstTrivial)
    ->ArgNames({ "warm", "tour" })
    ->Args({ 2, 0 })
    ->Args({ 2, 1 })
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(editorOpen256Objects)
    ->ArgName("first")
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(editorOpen256Objects)
    ->ArgName("warm")
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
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
    // The editor keeps its settings (the tour's "shown" mark) under the home folder: a folder of this run's own.
    return runDisplayBenchmarksInOwnHome(argc, argv, "tessaril-editor-bench");
}

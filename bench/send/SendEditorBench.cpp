// The send editor on the display (run under xvfb-run here): one whole round of
// a host opening it, seeing its first frame and closing it again; and what the
// open editor costs the process at rest, with its knob turned once a second
// and with its window hidden by the host.
#include "bench/support/DisplayBenchMain.h"
#include "bench/support/EditorIdle.h"
#include "bench/support/EditorOpenClose.h"
#include "send/PluginProcessor.h"
#include "send/editor/PluginEditor.h"
#include "send/editor/SendEditorIds.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace
{
void sendEditorOpenClose(benchmark::State& state)
{
    // A channel no main plug-in listens on (port 1, a magic of this process's own).
    Pellis::PluginProcessor processor({ 0x51000000u | (static_cast<std::uint32_t>(::getpid()) & 0xffffffu), 1 });
    processor.setRateAndBufferSizeDetails(48000.0, 480);
    processor.prepareToPlay(48000.0, 480);
    timeEditorOpening<Pellis::PluginEditor>(state, processor, true);
    processor.releaseResources();
}

// The editor's opening in ratio to a trivial JUCE OpenGL window of its size:
// 0 the editor as the first window of its process, 1 the trivial window as
// the first, 2 both warm, one after the other in each iteration.
void sendEditorOpenAgainstTrivial(benchmark::State& state)
{
    Pellis::PluginProcessor processor({ 0x51000000u | (static_cast<std::uint32_t>(::getpid()) & 0xffffffu), 1 });
    processor.setRateAndBufferSizeDetails(48000.0, 480);
    processor.prepareToPlay(48000.0, 480);
    const auto kind = state.range(0);
    timeEditorOpeningAgainstTrivial<Pellis::PluginEditor>(state, processor, { 500, 300 }, kind < 2, kind == 1);
    processor.releaseResources();
}

// Scene (EditorIdle::Scene) at the editor's one size.
void sendEditorIdle(benchmark::State& state)
{
    Pellis::PluginProcessor processor({ 0x51000000u | (static_cast<std::uint32_t>(::getpid()) & 0xffffffu), 1 });
    processor.setRateAndBufferSizeDetails(48000.0, 480);
    processor.prepareToPlay(48000.0, 480);
    EditorIdle::measure<Pellis::PluginEditor>(state, processor, static_cast<EditorIdle::Scene>(state.range(0)), {},
                                              SendEditorIds::gainSlider);
    processor.releaseResources();
}
} // namespace

BENCHMARK(sendEditorOpenAgainstTrivial)->ArgName("first")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sendEditorOpenAgainstTrivial)->ArgName("warm")->Arg(2)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(sendEditorIdle)->ArgName("scene")->DenseRange(0, 3)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(sendEditorOpenClose)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The send keeps its settings under the home folder: a folder of this run's own.
    return runDisplayBenchmarksInOwnHome(argc, argv, "tessaril-send-editor-bench");
}

// The send editor on the display (run under xvfb-run here): one whole round of
// a host opening it, seeing its first frame and closing it again.
#include "bench/support/DisplayBenchMain.h"
#include "bench/support/EditorOpenClose.h"
#include "send/PluginProcessor.h"
#include "send/editor/PluginEditor.h"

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
} // namespace

BENCHMARK(sendEditorOpenClose)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The send keeps its settings under the home folder: a folder of this run's own.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("tessaril-send-editor-bench-" + juce::String(::getpid()));
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);
    const int result = runDisplayBenchmarks(argc, argv);
    home.deleteRecursively();
    return result;
}

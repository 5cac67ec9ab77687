// The binaural equalisation convolver, per second of audio at 48 kHz.
#include "plugin/processor/PartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void BM_PartitionedConvolver(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    std::vector<float> h(static_cast<size_t>(length), 0.0f);
    // No tap is zero, so the whole length carries signal: the taps run 1, -0.25, -0.167 and so on,
    // with 0.125 at i = 7.
    for (int i = 0; i < length; ++i)
        h[static_cast<size_t>(i)] = (i % 7 == 0 ? 1.0f : -0.5f) / static_cast<float>(1 + i);
    PartitionedConvolver convolver;
    convolver.setImpulseResponse(h.data(), length);
    std::vector<float> io(static_cast<size_t>(block), 0.25f);
    for (auto _ : state)
    {
        convolver.process(io.data(), io.data(), block);
        benchmark::DoNotOptimize(io.data());
    }
    // The library multiplies this by the iterations and divides by the elapsed time: a 512-sample
    // block is 10.67 ms of audio, so 0.1067 ms per iteration reads as 100.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(block) / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}
// Pairs are (length, block); the two 65536 runs differ only in block size.
BENCHMARK(BM_PartitionedConvolver)->Args({ 2048, 512 })->Args({ 16384, 512 })->Args({ 65536, 64 })->Args({ 65536, 512 });
} // namespace

BENCHMARK_MAIN();

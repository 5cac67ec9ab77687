// Framework costs on the audio thread, reported per second of audio at 48 kHz.
#include "platform/AlignedRingBuffer.h"
#include "platform/GainRamp.h"
#include "platform/VectorMath.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Times three building blocks of the audio path: a delay line on a ring buffer, a gain ramp
// stepped sample by sample, and a vector product. Buffers are made before the loops, and the
// results share one scale, seconds of audio per second of computing.
constexpr int sampleRate = 48000;

void reportPerSecond(benchmark::State& state, int samplesPerIteration)
{
    state.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(samplesPerIteration) / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DryDelayLine(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    AlignedRingBuffer line(8192, 0.0f);
    std::vector<float> io(static_cast<size_t>(block), 0.5f);
    for (auto _ : state)
    {
        // Set before the write, so the read starts 480 samples (10 ms) behind the new block and
        // ends 480 short of the new write position, at any block length.
        line.setReadPosition(line.getWritePosition() - 480);
        line.write(io.data(), block);
        line.read(io.data(), block, false);
        benchmark::DoNotOptimize(io.data());
    }
    reportPerSecond(state, block);
}
BENCHMARK(BM_DryDelayLine)->Arg(64)->Arg(512)->Arg(4096);

void BM_GainRampPerSample(benchmark::State& state)
{
    GainRamp ramp;
    ramp.setSampleRate(static_cast<float>(sampleRate));
    std::vector<float> gains(4096);
    bool up = true;
    for (auto _ : state)
    {
        // The target alternates between 1 and 0, so each pass gives the ramp a new way to go.
        ramp.setTarget(up ? 1.0f : 0.0f, 0.2f);
        up = ! up;
        for (int i = 0; i < 4096; ++i)
            gains[static_cast<size_t>(i)] = ramp.next(true);
        benchmark::DoNotOptimize(gains.data());
    }
    reportPerSecond(state, 4096);
}
BENCHMARK(BM_GainRampPerSample);

void BM_OutputGainProduct(benchmark::State& state)
{
    std::vector<float> in(4096, 0.25f), gains(4096, 0.5f), out(4096);
    for (auto _ : state)
    {
        // The product goes to a third buffer, so both inputs keep their values for the next
        // iteration.
        Platform::multiply(in.data(), gains.data(), out.data(), 4096);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerSecond(state, 4096);
}
BENCHMARK(BM_OutputGainProduct);
} // namespace

BENCHMARK_MAIN();

// Costs of the reverb engine's blocks on the audio thread, per second of audio
// at 48 kHz, and the matrix product's throughput per kernel.
#include "reverb/engine/QRTConvolutionArray.h"
#include "reverb/engine/QRTMatrixMixer.h"
#include "reverb/engine/QRTMultiTapDelaySet.h"
#include "reverb/engine/QRTPhaseModulator.h"

#include "platform/MatrixMultiply.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;

std::vector<float> signal(std::size_t count)
{
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = std::sin(0.001f * static_cast<float>(i * 7 % 10007));
    return v;
}

void reportPerSample(benchmark::State& state, int samplesPerIteration)
{
    state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(samplesPerIteration) / sampleRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_sample"] = benchmark::Counter(
        samplesPerIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void reportFlops(benchmark::State& state, double flopsPerIteration)
{
    state.counters["GFLOP_per_s"]
        = benchmark::Counter(flopsPerIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// The mixer at 256 channels in and out, 256-sample chunks; arg 1 = crossfading.
// A crossfade lasts one chunk, as in the engine: each iteration fades to the
// other of two matrices (the change itself is left out of the timing).
void BM_MatrixMixer256(benchmark::State& state)
{
    constexpr int channels = 256, chunk = 256;
    const bool fading = state.range(0) != 0;
    QRTMatrixMixer mixer;
    QRTFloatMatrix a, b, x, y;
    a.resize(channels, channels);
    a.setData(signal(a.data.size()));
    b = a;
    for (auto& v : b.data)
        v = -v;
    x.resize(chunk, channels);
    x.setData(signal(x.data.size()));
    y.resize(chunk, channels);
    mixer.setCrossfade(fading ? 1 : 0, fading ? chunk : 1);
    mixer.setMatrix(a);
    bool toB = true;
    for (auto _ : state)
    {
        if (fading)
        {
            state.PauseTiming();
            mixer.setMatrix(toB ? b : a);
            toB = ! toB;
            state.ResumeTiming();
        }
        mixer.apply(x, y);
        benchmark::DoNotOptimize(y.data.data());
    }
    reportPerSample(state, chunk);
    reportFlops(state, (fading ? 2.0 : 1.0) * 2.0 * chunk * channels * channels);
    state.SetLabel(Platform::getMatrixKernelName(Platform::bestMatrixKernel()));
}
BENCHMARK(BM_MatrixMixer256)->Arg(0)->Arg(1);

// The engine's dense mixers on 256-sample chunks: inputs x outputs of the
// feedback matrix (64 x 64) and of the wet and dry matrices (64 x 12, 16 x 12).
void BM_EngineMixer(benchmark::State& state)
{
    constexpr int chunk = 256;
    const int inputs = static_cast<int>(state.range(0)), outputs = static_cast<int>(state.range(1));
    QRTMatrixMixer mixer;
    QRTFloatMatrix m, x, y;
    m.resize(inputs, outputs);
    m.setData(signal(m.data.size()));
    x.resize(chunk, inputs);
    x.setData(signal(x.data.size()));
    y.resize(chunk, outputs);
    mixer.setCrossfade(0, 1);
    mixer.setMatrix(m);
    for (auto _ : state)
    {
        mixer.apply(x, y);
        benchmark::DoNotOptimize(y.data.data());
    }
    reportPerSample(state, chunk);
    reportFlops(state, 2.0 * chunk * inputs * outputs);
}
BENCHMARK(BM_EngineMixer)->Args({ 64, 64 })->Args({ 64, 12 })->Args({ 16, 12 });

// The product alone, 256 x 256 x 256, per kernel (0 baseline, 1 AVX2+FMA).
void BM_MatrixProduct256(benchmark::State& state)
{
    constexpr int n = 256;
    const auto kernel = state.range(0) == 0 ? Platform::MatrixKernel::baseline : Platform::MatrixKernel::avx2Fma;
    if (! Platform::isMatrixKernelSupported(kernel))
    {
        state.SkipWithError("kernel not supported by this processor");
        return;
    }
    const auto a = signal(n * n), b = signal(n * n);
    std::vector<float> c(n * n);
    Platform::MatrixMultiplier multiplier;
    multiplier.prepare(n, n, n, kernel);
    for (auto _ : state)
    {
        multiplier.multiply(n, n, n, a.data(), n, b.data(), n, c.data(), n);
        benchmark::DoNotOptimize(c.data());
    }
    reportPerSample(state, n);
    reportFlops(state, 2.0 * n * n * n);
    state.SetLabel(Platform::getMatrixKernelName(kernel));
}
BENCHMARK(BM_MatrixProduct256)->Arg(0)->Arg(1);

// The textbook loop, for comparison.
void BM_NaiveMatrixProduct256(benchmark::State& state)
{
    constexpr int n = 256;
    const auto a = signal(n * n), b = signal(n * n);
    std::vector<float> c(n * n);
    for (auto _ : state)
    {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                float sum = 0.0f;
                for (int p = 0; p < n; ++p)
                    sum += a[static_cast<std::size_t>(i + p * n)] * b[static_cast<std::size_t>(p + j * n)];
                c[static_cast<std::size_t>(i + j * n)] = sum;
            }
        benchmark::DoNotOptimize(c.data());
    }
    reportPerSample(state, n);
    reportFlops(state, 2.0 * n * n * n);
}
BENCHMARK(BM_NaiveMatrixProduct256);

// 64 lines, response length arg 0, chunk length arg 1.
void BM_ConvolutionArray64(benchmark::State& state)
{
    constexpr int lines = 64;
    const int taps = static_cast<int>(state.range(0)), chunk = static_cast<int>(state.range(1));
    QRTConvolutionArray array;
    array.setFilters(taps, { lines }, signal(static_cast<std::size_t>(lines * taps)));
    auto io = signal(static_cast<std::size_t>(lines * chunk));
    for (auto _ : state)
    {
        array.process(io.data(), io.data(), chunk);
        benchmark::DoNotOptimize(io.data());
    }
    reportPerSample(state, chunk);
}
BENCHMARK(BM_ConvolutionArray64)->Args({ 256, 256 })->Args({ 1024, 256 })->Args({ 256, 16 });

// 64 feedback lines with 16 reflection taps each, gliding tap 0, crossfaded taps.
void BM_FeedbackLines64(benchmark::State& state)
{
    constexpr int lines = 64, taps = 16, chunk = 256;
    QRTMultiTapDelaySet set;
    set.resize(lines);
    std::vector<int> lineDelays(lines), delays(lines * taps);
    std::vector<float> gains(lines * taps, 0.1f);
    for (int i = 0; i < lines; ++i)
        lineDelays[static_cast<std::size_t>(i)] = 1000 + 13 * i;
    for (int i = 0; i < lines * taps; ++i)
        delays[static_cast<std::size_t>(i)] = 100 + 3 * i;
    set.prepareWithTaps(chunk, lineDelays, taps, delays, gains);
    set.setModes(3, 1, 256);
    const auto in = signal(static_cast<std::size_t>(taps * chunk));
    std::vector<float> out(static_cast<std::size_t>(lines * chunk));
    for (auto _ : state)
    {
        set.writeReflectionTaps(in.data(), chunk, taps);
        set.readAll(out.data(), chunk);
        set.writeTap0(out.data(), chunk);
        set.advance(chunk);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerSample(state, chunk);
}
BENCHMARK(BM_FeedbackLines64);

// The reflection taps alone in the engine's shape at 64 lines and 64 sources:
// each line's 64 taps of a 256-sample chunk land in a window of 1000 to 1600
// samples of its ring, so about a dozen taps cover each sample there. Arg:
// the taps' write mode (0 jump, 1 crossfade; no tap changes, so both take
// the plain write). Reports the time per 8-sample update besides the rate.
void BM_ReflectionTaps64(benchmark::State& state)
{
    constexpr int lines = 64, taps = 64, chunk = 256;
    QRTMultiTapDelaySet set;
    set.resize(lines);
    std::vector<int> lineDelays(lines), delays(lines * taps);
    std::vector<float> gains(lines * taps);
    for (int i = 0; i < lines; ++i)
    {
        lineDelays[static_cast<std::size_t>(i)] = 3000 + 17 * i;
        const int lowest = 700 + 37 * i, window = 1000 + (i * 131) % 600 - chunk;
        for (int j = 0; j < taps; ++j)
        {
            const auto t = static_cast<std::size_t>(i * taps + j);
            delays[t] = lowest + (j * 389 + i * 53) % window;
            gains[t] = 0.01f * static_cast<float>((i + 3 * j) % 19) - 0.09f;
        }
    }
    set.setModes(0, static_cast<int>(state.range(0)), 256);
    set.prepareWithTaps(chunk, lineDelays, taps, delays, gains);
    const auto in = signal(static_cast<std::size_t>(taps * chunk));
    std::vector<float> out(static_cast<std::size_t>(lines * chunk));
    for (auto _ : state)
    {
        set.writeReflectionTaps(in.data(), chunk, taps);
        set.readAll(out.data(), chunk);
        set.advance(chunk);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerSample(state, chunk);
    state.counters["ns_per_update"] = benchmark::Counter(
        lines * taps * chunk / 8 * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReflectionTaps64)->ArgName("mode")->Arg(0)->Arg(1);

// 64 lines, law arg 0.
void BM_PhaseModulator64(benchmark::State& state)
{
    constexpr int lines = 64, chunk = 256;
    QRTPhaseModulator modulator;
    modulator.setup(lines, 0.0005f, 0.5f, static_cast<int>(state.range(0)));
    auto io = signal(static_cast<std::size_t>(lines * chunk));
    for (auto _ : state)
    {
        modulator.process(io.data(), io.data(), chunk);
        benchmark::DoNotOptimize(io.data());
    }
    reportPerSample(state, chunk);
}
BENCHMARK(BM_PhaseModulator64)->Arg(1)->Arg(3);
} // namespace

BENCHMARK_MAIN();

// The whole engine at 48 kHz in 512-sample blocks with the plug-in's update
// interval (64): CPU share of one core per second of audio, with one source
// moving (a new position every block) or all still. core_percent is the
// audio thread's own CPU time; all_threads_percent adds the build thread's.
#include "reverb/engine/QRT3DReverbImpl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSamples = 512;

// CPU time of the calling thread alone (the benchmark runs on Linux only).
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

// Layouts larger than the default 22 speakers: a spiral of nearly even
// directions over the sphere, so the triangulation has real points.
void spreadSpeakers(QRT3DReverb& engine, int speakers)
{
    if (speakers <= 22)
        return;
    const double goldenAngle = 137.50776405003785;
    for (int k = 0; k < speakers; ++k)
    {
        const double z = 1.0 - (k + 0.5) * 2.0 / speakers;
        const double elevation = std::asin(z) * 180.0 / M_PI;
        const double azimuth = std::fmod(k * goldenAngle, 360.0) - 180.0;
        engine.setSpeakerParameter(k, 0, azimuth);
        engine.setSpeakerParameter(k, 1, elevation);
    }
}

void BM_Engine(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const int sources = static_cast<int>(state.range(1));
    const int speakers = static_cast<int>(state.range(2));
    const bool moving = state.range(3) != 0;

    QRT3DReverbImpl engine;
    engine.setUpdateInterval(64);
    engine.setup(1, 256);
    engine.setRoomParameter(14, lines);
    engine.setRoomParameter(29, sources);
    engine.setRoomParameter(30, speakers);
    spreadSpeakers(engine, speakers);

    std::vector<float> in(static_cast<std::size_t>(sources) * blockSamples);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 0.1f * std::sin(0.001f * static_cast<float>(i * 7 % 10007));
    std::vector<float> out(static_cast<std::size_t>(speakers) * blockSamples);
    std::vector<float> out2(static_cast<std::size_t>(speakers) * blockSamples);
    for (int b = 0; b < 8; ++b)
        engine.process(blockSamples, in.data(), out.data(), out2.data());

    engine.waitUntilBuilt();
    for (int b = 0; b < 8; ++b)
        engine.process(blockSamples, in.data(), out.data(), out2.data());

    long block = 0;
    const std::clock_t processStart = std::clock();
    for (auto _ : state)
    {
        if (moving)
        {
            // A slow circle of source 0 around the middle of the room.
            const double phase = 0.002 * static_cast<double>(block++);
            engine.setSourceParameter(0, 0, 0.5 + 0.3 * std::cos(phase));
            engine.setSourceParameter(0, 1, 0.5 + 0.3 * std::sin(phase));
        }
        engine.process(blockSamples, in.data(), out.data(), out2.data());
        benchmark::DoNotOptimize(out2.data());
    }

    const double processSeconds = static_cast<double>(std::clock() - processStart) / CLOCKS_PER_SEC;

    const double audioSeconds = static_cast<double>(blockSamples) / sampleRate;
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    // Seconds of CPU per second of audio, in percent of one core (the
    // benchmark's CPU time is the audio thread's).
    state.counters["core_percent"] = benchmark::Counter(
        audioSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["all_threads_percent"]
        = 100.0 * processSeconds / (audioSeconds * static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
}

// One 512-sample block whose apply step meets a change that defeats a cache:
// 0 the feedback matrix's seed, 1 one speaker's direction (a new
// triangulation), 2 a reverberation time (new decay filters). In real time
// the block only takes the finished build over (the build thread's time is
// left out: the wait for it is paused); offline it builds itself. This is
// the time the audio thread is held once, not a steady cost; worst_ms is the
// longest such block in wall time, worst_cpu_ms in the thread's own CPU time
// (what is left when the machine's other load preempts the thread).
void BM_EngineBlockWithHeavyChange(benchmark::State& state)
{
    const int lines = 64, sources = 256, speakers = 256;
    const int change = static_cast<int>(state.range(0));
    const bool offline = state.range(1) != 0;
    QRT3DReverbImpl engine;
    engine.setNonRealtime(offline);
    engine.setUpdateInterval(64);
    engine.setup(1, 256);
    engine.setRoomParameter(14, lines);
    engine.setRoomParameter(29, sources);
    engine.setRoomParameter(30, speakers);
    spreadSpeakers(engine, speakers);
    engine.waitUntilBuilt();
    std::vector<float> in(static_cast<std::size_t>(sources) * blockSamples, 0.01f);
    std::vector<float> out(static_cast<std::size_t>(speakers) * blockSamples);
    std::vector<float> out2(static_cast<std::size_t>(speakers) * blockSamples);
    for (int b = 0; b < 4; ++b)
        engine.process(blockSamples, in.data(), out.data(), out2.data());

    long k = 0;
    double worstSeconds = 0.0, worstCpuSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++k;
        if (change == 0)
            engine.setRoomParameter(28, 1 + k % 12); // matrixSeed
        else if (change == 1)
            engine.setSpeakerParameter(0, 0, -170.0 + static_cast<double>(k % 2));
        else
            engine.setReverbTime(3, 1.0 + 0.1 * static_cast<double>(k % 2));
        engine.waitUntilBuilt();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        engine.process(blockSamples, in.data(), out.data(), out2.data());
        worstCpuSeconds = std::max(worstCpuSeconds, threadCpuSeconds() - cpuStart);
        worstSeconds = std::max(worstSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(out2.data());
    }
    state.counters["worst_ms"] = 1000.0 * worstSeconds;
    state.counters["worst_cpu_ms"] = 1000.0 * worstCpuSeconds;
}

void engineShapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "lines", "sources", "speakers", "moving" });
    for (int moving : { 1, 0 })
    {
        b->Args({ 8, 1, 2, moving });
        b->Args({ 16, 16, 12, moving });
        b->Args({ 64, 64, 64, moving });
        b->Args({ 64, 256, 256, moving });
    }
}
} // namespace

// On a shared machine the least disturbed of several runs is the figure:
// run with --benchmark_repetitions=N and read the "_min" rows.
double smallest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_Engine)->Apply(engineShapes)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
BENCHMARK(BM_EngineBlockWithHeavyChange)
    ->ArgNames({ "change", "offline" })
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest);

BENCHMARK_MAIN();

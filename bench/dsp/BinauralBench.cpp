// The binaural renderer's cost per second of audio at 48 kHz, by input
// channel count and block length, with the parameters the output stage sets.
// perInput:0 keeps every block on the direction form.
#include "dsp/BinauralConvolver.h"
#include "dsp/Implementation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Measures the binaural renderer as a whole, its convolver alone on a running stream, and that
// convolver again with a filter set-up in each iteration. The two streaming benchmarks call
// process before the timed loop, so first-call work stays out of the figures; the set-up benchmark
// times that work on purpose. The loops reuse the same input and output buffers, so memory
// allocation by the benchmark itself is not timed. The streaming results are reported as seconds
// of audio rendered per second of computing, and fixed random seeds give the convolver the same
// data in each run.
constexpr int sampleRate = 48000;

void BM_BinauralRenderer(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto lib = std::make_unique<Duvo::Implementation>();
    // Chosen before the first process call, so the untimed block below already runs with the
    // setting being measured.
    lib->allowPerInputForm(state.range(2) != 0);
    const float values[] = { 0, 1, 2, 5, -5, 1, 1, 0, 0, 3000, -18, 5000, -96, -6, 1 };
    // The position in the array is the parameter number, for example 3000 goes to parameter 9. The
    // bound of 15 has to match the number of values.
    for (int i = 0; i < 15; ++i)
        lib->setParameter(i, values[i]);
    lib->setIntSetting(sampleRate);

    // The inputs below hold raw pointers into these vectors, so they must not be resized or
    // destroyed while process is still being called.
    std::vector<std::vector<float>> audio(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block), 0.1f));
    std::vector<float> azimuths(static_cast<size_t>(channels)), elevations(static_cast<size_t>(channels), 0.0f);
    const float distance = 1.5f;
    std::vector<Duvo::InputChannel> inputs(static_cast<size_t>(channels));
    for (int i = 0; i < channels; ++i)
    {
        // Spreads the channels evenly over the circle. With 12 channels the step is 30 degrees and
        // the angles run from -180 to 150; +180 is not reached, so no two channels share a
        // direction.
        azimuths[static_cast<size_t>(i)] = -180.0f + 360.0f * static_cast<float>(i) / static_cast<float>(channels);
        auto& input = inputs[static_cast<size_t>(i)];
        input.mode = 1; // the output stage's mode: a glide per block
        input.audio = audio[static_cast<size_t>(i)].data();
        input.azimuth = &azimuths[static_cast<size_t>(i)];
        input.elevation = &elevations[static_cast<size_t>(i)];
        input.distance = &distance;
    }
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    lib->process(inputs, left.data(), right.data(), block); // table load and set-up
    // Neither the directions nor the audio change between iterations, so this is the cost of
    // sources that stand still.
    for (auto _ : state)
    {
        lib->process(inputs, left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // The library multiplies this value by the iterations and divides by the time taken. A
    // 512-sample block is 0.0107 s of audio, so an iteration of 0.1 ms reads as about 107 times
    // real time.
    state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(block) / sampleRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
}

// Must stay even: two neighbouring channels share one input buffer and only half as many buffers
// are made, so an odd count would index past the last one.
constexpr int convolverChannels = 64;
constexpr int convolverFilterLength = 2048;

std::vector<std::vector<float>> convolverFilters()
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    std::vector<std::vector<float>> filters(convolverChannels, std::vector<float>(convolverFilterLength));
    for (auto& f : filters)
        for (auto& v : f)
            v = uniform(generator);
    return filters;
}

// The convolver alone as the renderer drives it: 32 directions, both ears of
// each from one pointer, 2048-tap filters, chunks of up to 2048 samples; the
// stream may start with one chunk of `lead` samples (a host's odd first block).
void BM_BinauralConvolver(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const int lead = static_cast<int>(state.range(1));
    constexpr int channels = convolverChannels;
    constexpr int length = convolverFilterLength;
    // The pointer list only borrows these rows, so the filters stay in scope for the whole
    // benchmark.
    const auto filters = convolverFilters();
    std::vector<const float*> filterPointers;
    for (auto& f : filters)
        filterPointers.push_back(f.data());
    Duvo::BinauralConvolver convolver(channels);
    // Planning and set-up both come before the loop, so neither counts in the streaming cost.
    convolver.planFftSizes(length, 2 * length);
    convolver.setup(filterPointers.data(), length, length);

    std::mt19937 generator(8);
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    std::vector<std::vector<float>> audio(channels / 2, std::vector<float>(static_cast<size_t>(block)));
    for (auto& a : audio)
        for (auto& v : a)
            v = uniform(generator);
    std::vector<const float*> inputs(channels);
    // Integer division pairs the channels: 0 and 1 read buffer 0, 62 and 63 read buffer 31.
    for (int k = 0; k < channels; ++k)
        inputs[static_cast<size_t>(k)] = audio[static_cast<size_t>(k / 2)].data();
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    // The clamp keeps the first chunk within the output buffers, which hold one block. With a lead
    // of 37, the later 512-sample chunks start 37 samples off the multiples of 512.
    if (lead > 0)
        convolver.process(inputs.data(), left.data(), right.data(), std::min(lead, block));
    // With blocks of 512 this passes 4096 samples, twice the filter length, through the convolver
    // before timing starts.
    for (int i = 0; i < 8; ++i)
        convolver.process(inputs.data(), left.data(), right.data(), block);
    for (auto _ : state)
    {
        convolver.process(inputs.data(), left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(block) / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
// Six block lengths run without a lead, and 512 runs once more with one. 441 is the one length
// that is not a power of two.
BENCHMARK(BM_BinauralConvolver)
    ->ArgNames({ "block", "lead" })
    ->ArgsProduct({ { 64, 128, 256, 441, 512, 1024 }, { 0 } })
    ->Args({ 512, 37 });

// A table reload as the renderer's block sees it: set-up, then a 512-sample chunk.
void BM_BinauralConvolverSetup(benchmark::State& state)
{
    const auto filters = convolverFilters();
    std::vector<const float*> filterPointers;
    for (auto& f : filters)
        filterPointers.push_back(f.data());
    Duvo::BinauralConvolver convolver(convolverChannels);
    convolver.planFftSizes(convolverFilterLength, 2 * convolverFilterLength);
    constexpr int block = 512;
    std::vector<float> audio(block, 0.1f), left(block), right(block);
    std::vector<const float*> inputs(convolverChannels, audio.data());
    for (auto _ : state)
    {
        // The same convolver is set up again in each iteration, so from the second one on this
        // times replacing filters in an object that has already run.
        convolver.setup(filterPointers.data(), convolverFilterLength, convolverFilterLength);
        // Timed together with setup, so any work left over for the first chunk is counted too.
        convolver.process(inputs.data(), left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_BinauralConvolverSetup)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BinauralRenderer)
    ->ArgsProduct({ { 2, 12, 64 }, { 64, 512 }, { 0, 1 } })
    ->ArgNames({ "channels", "block", "perInput" });
} // namespace

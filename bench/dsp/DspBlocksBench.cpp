// DSP block costs on the audio thread, reported per second of audio at 48 kHz.
#include "dsp/Delay4pInterpolated.h"
#include "dsp/EqualiserChain.h"
#include "dsp/FftConvolutionSegment.h"
#include "dsp/ParametricEQBand.h"
#include "dsp/ShelvingFilter.h"
#include "platform/FlushToZero.h"
#include "platform/RealFft.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace
{
// Times single DSP blocks, from one filter band up to a convolution segment, on one thread. The
// benchmarks configure their block first, then process short buffers in a loop and tell
// reportPerSecond how many samples one iteration stood for, which puts different blocks on one
// scale. The ear benchmarks compare two ways of doing the same work on two channels; they refill
// their input from EarNoise before each pass and flush denormals to zero, so that the comparison
// rests on ordinary sample values.
constexpr int sampleRate = 48000;

// The sample count must be what one loop iteration handles: 512 samples count as 0.0107 s of
// audio. A higher result means a cheaper block.
void reportPerSecond(benchmark::State& state, int samplesPerIteration)
{
    state.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(samplesPerIteration) / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Block>
void filterBlock(benchmark::State& state, Block& block)
{
    // The caller has to set the sample rate and parameters first, as this helper only runs the
    // block.
    std::vector<float> io(512, 0.25f);
    // A list of one pointer, so the result is the cost of a single channel.
    float* channels[] = { io.data() };
    for (auto _ : state)
    {
        block.processInPlace(channels, 512);
        benchmark::DoNotOptimize(io.data());
    }
    reportPerSecond(state, 512);
}

void BM_ParametricEQBand(benchmark::State& state)
{
    DUVOKZ::ParametricEQBand band;
    band.setSampleRate(sampleRate);
    band.setParameters({ 3292.0f, 0.82f, -5.6f }, true);
    filterBlock(state, band);
}
BENCHMARK(BM_ParametricEQBand);

void BM_ShelvingFilter(benchmark::State& state)
{
    DUVOKZ::ShelvingFilter shelf;
    shelf.setSampleRate(sampleRate);
    shelf.setParameters({ 200.0f, 4.0f, -90.0f, 0 }, true);
    filterBlock(state, shelf);
}
BENCHMARK(BM_ShelvingFilter);

// The renderer's ear equalisers: one filter per ear, the ears one after the
// other (pair:0) or both in one pass (pair:1).
// Two ears of noise, refilled before each pass: a steady input would leave
// the recursions in denormals.
struct EarNoise
{
    // The filters overwrite left and right in place, so the noise is kept apart as the unchanged
    // source for the next pass.
    std::vector<float> noise, left, right;

    EarNoise() : noise(512), left(512), right(512)
    {
        // The fixed seed gives both forms under comparison the same samples.
        std::mt19937 generator(3);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        for (auto& v : noise)
            v = uniform(generator);
    }
    // The right ear gets the noise backwards, so noise[0] lands in left[0] and right[511] and the
    // ears differ without a second generator. Both copies are timed, but equally in either form,
    // so they do not favour one.
    void refill()
    {
        std::copy(noise.begin(), noise.end(), left.begin());
        std::copy(noise.rbegin(), noise.rend(), right.begin());
    }
};

template <typename Block, typename Params>
void filterPair(benchmark::State& state, const Params& params)
{
    const bool pair = state.range(0) != 0;
    // A recursive filter carries state from block to block, so each ear needs an instance of its
    // own even though the parameters are the same.
    Block first, second;
    for (auto* block : { &first, &second })
    {
        block->setSampleRate(sampleRate);
        block->setParameters(params, true);
    }
    // As on the audio thread.
    const Platform::ScopedFlushToZero flushToZero;
    EarNoise ears;
    // refill copies into the existing storage and never resizes it, so these references and their
    // data pointers stay valid through the loop.
    auto& left = ears.left;
    auto& right = ears.right;
    for (auto _ : state)
    {
        ears.refill();
        if (pair)
        {
            Block::processPair(first, left.data(), second, right.data(), 512);
        }
        else
        {
            // processInPlace takes a list of channels; a separate one-entry list for each ear
            // keeps the two filter states apart.
            float* l[] = { left.data() };
            float* r[] = { right.data() };
            first.processInPlace(l, 512);
            second.processInPlace(r, 512);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportPerSecond(state, 512);
}

void BM_ParametricEQBandPair(benchmark::State& state)
{
    filterPair<DUVOKZ::ParametricEQBand>(state, DUVOKZ::ParametricEQBandParamType { 3292.0f, 0.82f, -5.6f });
}
BENCHMARK(BM_ParametricEQBandPair)->ArgName("pair")->Arg(0)->Arg(1);

void BM_ShelvingFilterPair(benchmark::State& state)
{
    filterPair<DUVOKZ::ShelvingFilter>(
        state, DUVOKZ::ShelvingFilterParamType { 50.0f, 2.0f, 3.0f, DUVOKZ::ShelvingFilterParamType::lowShelf });
}
BENCHMARK(BM_ShelvingFilterPair)->ArgName("pair")->Arg(0)->Arg(1);

// The renderer's output equaliser on both ears at rest: bands:1 is a band and
// the shelf (EQ modes 0 and 2), bands:4 the headphone band, the shelf and
// three more bands (mode 1 with the headphone band); single:0 is each filter
// pair's own pass, single:1 the whole chain in one pass.
void BM_EqualiserChain(benchmark::State& state)
{
    // At most 4, the number of entries in both the parameter table and the chain.
    const int numBands = static_cast<int>(state.range(0));
    const bool single = state.range(1) != 0;
    // Two filters for each of up to four places in the chain, stored side by side: place 1 uses
    // bands[2] for the left ear and bands[3] for the right.
    std::array<DUVOKZ::ParametricEQBand, 8> bands;
    std::array<DUVOKZ::ShelvingFilter, 2> shelves;
    const DUVOKZ::ParametricEQBandParamType bandParams[4] = { { 3292.0f, 0.82f, -5.6f },
                                                              { 70.0f, 1.0f / 12.0f, -6.0f },
                                                              { 108.0f, 1.0f / 12.0f, 8.0f },
                                                              { 141.0f, 1.0f / 12.0f, -8.0f } };
    // With one band the last three entries stay value-initialised; the calls below pass numBands
    // along with the array.
    std::array<DUVOKZ::EqualiserChain::EarBands, 4> chain {};
    for (int j = 0; j < numBands; ++j)
    {
        for (int ear = 0; ear < 2; ++ear)
        {
            auto& band = bands[static_cast<size_t>(2 * j + ear)];
            band.setSampleRate(sampleRate);
            // A single band takes entry 1 of the table, the 70 Hz one, while four bands take
            // entries 0 to 3 in order.
            band.setParameters(bandParams[numBands == 1 ? 1 : j], true);
        }
        // The chain holds pointers into the bands array, so that array has to outlive it and stay
        // where it is.
        chain[static_cast<size_t>(j)] = { &bands[static_cast<size_t>(2 * j)], &bands[static_cast<size_t>(2 * j + 1)] };
    }
    for (auto& shelf : shelves)
    {
        shelf.setSampleRate(sampleRate);
        shelf.setParameters({ 20.0f, 2.0f, 16.0f, DUVOKZ::ShelvingFilterParamType::lowShelf }, true);
    }
    // Gives 1 for one band and 2 for four. The minimum keeps it from exceeding the number of
    // bands.
    const int before = std::min(numBands, 2 - (numBands == 1 ? 1 : 0));
    const Platform::ScopedFlushToZero flushToZero;
    EarNoise ears;
    auto& left = ears.left;
    auto& right = ears.right;
    for (auto _ : state)
    {
        ears.refill();
        // Both forms get the same filters, order and buffers, so the difference between the two
        // results comes from the form alone.
        if (single)
            DUVOKZ::EqualiserChain::process(chain.data(), numBands, before, shelves[0], shelves[1], left.data(),
                                            right.data(), 512);
        else
            DUVOKZ::EqualiserChain::processByFilter(chain.data(), numBands, before, shelves[0], shelves[1], left.data(),
                                                    right.data(), 512);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportPerSecond(state, 512);
}
BENCHMARK(BM_EqualiserChain)->ArgNames({ "bands", "single" })->ArgsProduct({ { 1, 4 }, { 0, 1 } });

void BM_InterpolatedDelay(benchmark::State& state)
{
    DUVOKZ::Delay4pInterpolated delay(8192);
    delay.setSampleRate(sampleRate);
    std::vector<float> io(512, 0.25f);
    for (auto _ : state)
    {
        // The same buffer is source and destination, so the write has to take it in before the
        // read replaces it. The delayed output is then the input of the next pass.
        delay.write(io.data(), 512);
        delay.readLinear(io.data(), 512, 0.0123f);
        benchmark::DoNotOptimize(io.data());
    }
    reportPerSecond(state, 512);
}
BENCHMARK(BM_InterpolatedDelay);

// A forward and an inverse transform of size N: one convolution hop of N / 2 samples.
void BM_RealFftRoundTrip(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Platform::RealFft fft(n);
    // The spectrum has its own buffer: forward fills it from x, and inverse writes the samples
    // back to x for the next iteration.
    std::vector<float> x(static_cast<size_t>(n), 0.5f), perm(static_cast<size_t>(n));
    for (auto _ : state)
    {
        fft.forward(x.data(), perm.data());
        fft.inverse(perm.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
    // Only half the transform counts as new audio: a size of 4096 stands for 2048 samples, or
    // 0.043 s.
    reportPerSecond(state, n / 2);
}
BENCHMARK(BM_RealFftRoundTrip)->Arg(512)->Arg(4096)->Arg(16384);

void BM_FftConvolutionSegment(benchmark::State& state)
{
    // The response length varies while the block stays at 512, so the response goes from half a
    // block (256) to sixteen blocks (8192).
    const int length = static_cast<int>(state.range(0));
    std::vector<float> response(static_cast<size_t>(length), 0.001f);
    FftConvolutionSegment segment;
    segment.setup(response.data(), length);
    std::vector<float> io(512, 0.25f);
    for (auto _ : state)
    {
        segment.process(io.data(), io.data(), 512);
        benchmark::DoNotOptimize(io.data());
    }
    reportPerSecond(state, 512);
}
BENCHMARK(BM_FftConvolutionSegment)->Arg(256)->Arg(2048)->Arg(8192);
} // namespace

// Defines main, so a program can contain this line only once; benchmarks in a file without it,
// such as the renderer's, must be linked with one that has it.
BENCHMARK_MAIN();

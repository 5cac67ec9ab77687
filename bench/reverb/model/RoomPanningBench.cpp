// Room-model panning and filter design costs. The model rebuilds at control
// rate (every 64 samples at 48 kHz); audio_s_per_s tells how many seconds of
// audio per second the step would allow if it ran at every one of those
// updates. The caches keep the expensive steps out of unchanged rebuilds.
#include "reverb/model/FirBankDesign.h"
#include "reverb/model/LayoutTriangulation.h"
#include "reverb/model/RoomModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int controlIntervalSamples = 64;

void reportPerControlUpdate(benchmark::State& state)
{
    state.counters["audio_s_per_s"]
        = benchmark::Counter(static_cast<double>(controlIntervalSamples) / sampleRate,
                             benchmark::Counter::kIsIterationInvariantRate);
}

// Evenly spread over the sphere (golden-angle spiral), in degrees.
void sphereLayout(int count, std::vector<double>& azimuths, std::vector<double>& elevations)
{
    const double golden = 180.0 * (3.0 - std::sqrt(5.0));
    for (int k = 0; k < count; ++k)
    {
        const double z = 1.0 - (2.0 * k + 1.0) / count;
        elevations.push_back(std::asin(z) * 180.0 / 3.14159265358979323846);
        azimuths.push_back(std::fmod(golden * k, 360.0) - 180.0);
    }
}

std::unique_ptr<RoomModelWorkspace> makeWorkspace()
{
    auto space = std::make_unique<RoomModelWorkspace>();
    RoomModel::clearPersistentState(*space);
    RoomModel::initPersistentState(*space);
    return space;
}

void BM_TriangulateLayout(benchmark::State& state)
{
    std::vector<double> az, el;
    sphereLayout(static_cast<int>(state.range(0)), az, el);
    PanningLayout layout;
    RoomArray<double> triangles, spread;
    RoomArray<Matrix3x3> inverses;
    for (auto _ : state)
    {
        makePanningLayout(az.data(), el.data(), static_cast<std::int32_t>(az.size()), layout);
        triangulateLayout(layout, triangles, spread, inverses);
        benchmark::DoNotOptimize(spread.data());
    }
    reportPerControlUpdate(state);
}
BENCHMARK(BM_TriangulateLayout)->Arg(22)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The dry panning of every rebuild: 256 sources over 64 speakers.
void BM_SourcePanning(benchmark::State& state)
{
    std::vector<double> az, el;
    sphereLayout(64, az, el);
    PanningLayout layout;
    RoomArray<double> triangles, spread;
    RoomArray<Matrix3x3> inverses;
    makePanningLayout(az.data(), el.data(), 64, layout);
    triangulateLayout(layout, triangles, spread, inverses);

    constexpr std::int32_t sources = 256;
    RoomArray<double> directions, spreads;
    directions.setSize2D(sources, 2);
    spreads.setSize1D(sources);
    for (std::int32_t i = 0; i < sources; ++i)
    {
        directions(i, 0) = -180.0 + 360.0 * i / sources;
        directions(i, 1) = 60.0 * std::sin(0.1 * i);
        spreads[i] = static_cast<double>(state.range(0));
    }
    const double orientation[3] = { 10.0, 5.0, 0.0 };
    auto space = makeWorkspace();
    for (auto _ : state)
    {
        const auto counts = RoomModel::buildSourcePanning(orientation, directions, spreads, triangles, spread,
                                                          inverses, 2.0, *space);
        benchmark::DoNotOptimize(counts);
        benchmark::DoNotOptimize(space->scratch);
    }
    reportPerControlUpdate(state);
}
BENCHMARK(BM_SourcePanning)->Arg(0)->Arg(45)->Unit(benchmark::kMillisecond);

// A decay filter bank redesign for 64 lines (what a changed reverb time costs).
void BM_DecayFilterDesign(benchmark::State& state)
{
    constexpr std::int32_t lines = 64;
    RoomArray<double> directions, delaysMs, bank;
    directions.setSize2D(lines, 3);
    delaysMs.setSize1D(lines);
    for (std::int32_t l = 0; l < lines; ++l)
    {
        directions(l, 0) = -180.0 + 360.0 * l / lines;
        directions(l, 1) = 30.0 * std::cos(0.3 * l);
        directions(l, 2) = 0.0;
        delaysMs[l] = 20.0 + l;
    }
    auto space = makeWorkspace();
    double times[9] = { 2, 2, 1.9, 1.8, 1.7, 1.5, 1.2, 1.0, 0.8 };
    for (auto _ : state)
    {
        // A new time each pass defeats the cache.
        times[0] += 1e-9;
        RoomModel::buildDecayFilters(*space, times, 5.0, sampleRate, directions, delaysMs, bank);
        benchmark::DoNotOptimize(bank.data());
    }
    reportPerControlUpdate(state);
}
BENCHMARK(BM_DecayFilterDesign)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

// Packing time of a component target's repack, by the number of snapshot areas.
#include "framework/opengl/TextureAtlasPacking.h"

#include <benchmark/benchmark.h>

#include <random>

static void packAtlas(benchmark::State& state)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> width(40, 400), height(16, 60);
    std::vector<KZ::AtlasRect> areas(static_cast<size_t>(state.range(0)));
    for (auto& a : areas)
        a = { 0, 0, width(random), height(random) };
    for (auto _ : state)
    {
        auto copy = areas;
        benchmark::DoNotOptimize(KZ::packTextureAtlas(copy, {}));
    }
}
BENCHMARK(packAtlas)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

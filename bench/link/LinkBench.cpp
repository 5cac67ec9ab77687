// Link costs: the audio threads' segment hand-over per second of audio at 48 kHz,
// and the message thread's framing of a typical message.
#include "link/LinkMessages.h"
#include "link/LinkWireFormat.h"
#include "link/SharedMemoryBlock.h"
#include "link/SharedSegmentLayout.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;

Link::InstanceConfig objects(int n)
{
    Link::InstanceConfig config;
    config.groups.emplace_back();
    config.groups[0].objects.resize(static_cast<std::size_t>(n));
    return config;
}

// A send writing one block per object and the main plug-in taking it back.
void BM_SegmentWriteAndTake(benchmark::State& state)
{
    const int numObjects = static_cast<int>(state.range(0));
    const int block = 512;
    const auto pipe = "bench" + std::to_string(::getpid());
    SharedMemoryBlock segment(pipe, objects(numObjects));
    if (! segment.isValid())
    {
        state.SkipWithError(segment.getError().c_str());
        return;
    }
    std::vector<float> input(block, 0.25f), taken(block);
    const auto& list = segment.getConfig().groups[0].objects;

    for (auto _ : state)
    {
        const int fill = Link::Segment::loadFill(segment.getBase());
        int written = 0;
        for (const auto& object : list)
            written = Link::Segment::appendToBlock(object.audio, fill, input.data(), block, 0.5f);
        Link::Segment::storeFill(segment.getBase(), fill + written);

        const int available = Link::Segment::loadFill(segment.getBase());
        for (const auto& object : list)
            std::copy(object.audio, object.audio + available, taken.begin());
        Link::Segment::storeFill(segment.getBase(), 0);
        benchmark::DoNotOptimize(taken.data());
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(block) / sampleRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
    SharedMemoryBlock::removeSegment(segment.getName());
}
BENCHMARK(BM_SegmentWriteAndTake)->Arg(2)->Arg(16)->Arg(64);

void BM_ConfigChangeEncodeDecode(benchmark::State& state)
{
    const auto element = Link::Messages::buildConfigChange(objects(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        const auto payload = Link::encodePayload(*element);
        auto decoded = Link::decodePayload(payload.getData(), payload.getSize());
        auto config = Link::Messages::readConfigChange(*decoded);
        benchmark::DoNotOptimize(config);
    }
}
BENCHMARK(BM_ConfigChangeEncodeDecode)->Arg(2)->Arg(64);
} // namespace

BENCHMARK_MAIN();

// The send plug-in's own cost on the audio thread per second of audio at 48 kHz:
// metering, the gain-ramped write into the shared segment (a link server in this
// process takes every block, as the main plug-in would) and the floor output.
#include "link/ServerImplementation.h"
#include "link/SharedSegmentLayout.h"
#include "send/PluginProcessor.h"
#include "tests/support/MessagePump.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A magic of this process's own, so a running plug-in is never met.
std::uint32_t benchMagic()
{
    static std::uint32_t counter = 0;
    return 0x50000000u | ((static_cast<std::uint32_t>(::getpid()) & 0xfffffu) << 8) | (counter++ & 0xffu);
}

std::unique_ptr<Pellis::PluginProcessor> makeSend(Link::ChannelConfig channel, int channels)
{
    auto send = std::make_unique<Pellis::PluginProcessor>(channel);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::discreteChannels(channels));
    layout.outputBuses.add(juce::AudioChannelSet::discreteChannels(channels));
    send->setBusesLayout(layout);
    send->setRateAndBufferSizeDetails(sampleRate, blockSize);
    send->prepareToPlay(sampleRate, blockSize);
    return send;
}

juce::AudioBuffer<float> noise(int channels)
{
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::Random random(5);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    return buffer;
}

void reportPerSecond(benchmark::State& state)
{
    state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(blockSize) / sampleRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SendStreaming(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const auto magic = benchMagic();
    SNSDK::SImplementation server(SNSDK::ConnectionHandler::Options { magic, 0, 3000 });
    KZ::Receiver listener;
    std::int64_t clientId = 0;
    server.clientRegistered.connect(&listener, [&](std::int64_t id, const SNSDK::ClientData&) { clientId = id; });
    auto send = makeSend({ magic, server.getPort() }, channels);
    const auto input = noise(channels);
    juce::AudioBuffer<float> buffer(input);
    juce::MidiBuffer midi;
    // The first block reports its layout; the message thread then opens the gate.
    send->processBlock(buffer, midi);
    if (! MessagePump::pumpUntil([&] { return send->getConnection().isStreaming(); }, 5000))
    {
        state.SkipWithError("the send did not register with the server");
        return;
    }
    void* segment = server.getSharedMemoryBase(clientId);

    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        send->processBlock(buffer, midi);
        Link::Segment::storeFill(segment, 0); // the main plug-in took the block
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportPerSecond(state);
}
BENCHMARK(BM_SendStreaming)->Arg(2)->Arg(16);

// No main plug-in: metering and the floor output only.
void BM_SendUnregistered(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    auto send = makeSend({ benchMagic(), 1 }, channels);
    const auto input = noise(channels);
    juce::AudioBuffer<float> buffer(input);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        send->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportPerSecond(state);
}
BENCHMARK(BM_SendUnregistered)->Arg(2)->Arg(16);
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

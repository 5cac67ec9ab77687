// A send plug-in and a main plug-in in one process, on a link channel of the
// test's own: the send's track reaches the main plug-in's outputs through a
// source bound to it.
#include "SendTestSupport.h"

#include "link/ConnectionManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

// The level of the 1 kHz component in a stretch of a channel.
float levelAt1kHz(const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * 1000.0 * (start + i) / rate;
        re += b.getSample(channel, start + i) * std::cos(phase);
        im += b.getSample(channel, start + i) * std::sin(phase);
    }
    return static_cast<float>(2.0 * std::sqrt(re * re + im * im) / length);
}
} // namespace

TEST(SendIntoMain, ASendsSineReachesTheMainOutputsThroughABoundSource)
{
    const Link::ChannelConfig channel { LinkTest::uniqueMagic(), 0 };
    auto link = ConnectionManager::getOrCreate([&channel] {
        return std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { channel.magic, 0, 3000 });
    });
    auto* server = dynamic_cast<SNSDK::SImplementation*>(link->getServer());
    ASSERT_NE(server, nullptr);
    PluginProcessor main;
    main.prepareToPlay(rate, block);
    auto send = SendTest::makeSend({ channel.magic, server->getPort() }, 1, 1, rate, block);
    ASSERT_TRUE(LinkTest::pumpUntil([&] {
        return link->getClients().size() == 1 && ! link->getClients().front().groups.empty()
               && link->getClients().front().segment != nullptr && send->getConnection().isStreaming();
    }));
    auto& sources = main.getSourcesManager();
    ASSERT_TRUE(sources.setSourceSendConnection(0, 1));

    const int blocks = 60;
    juce::AudioBuffer<float> output(2, blocks * block);
    juce::AudioBuffer<float> track(1, block);
    juce::AudioBuffer<float> hostBuffer(2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            track.setSample(0, i, 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * (b * block + i) / rate)));
        SendTest::process(*send, track);
        hostBuffer.clear(); // the main plug-in's own inputs stay silent
        main.processBlock(hostBuffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom(ch, b * block, hostBuffer, ch, 0, block);
    }
    // The last half second carries the tone; the main plug-in's own inputs were silent.
    const int start = blocks * block - 24000;
    EXPECT_GT(levelAt1kHz(output, 0, start, 24000) + levelAt1kHz(output, 1, start, 24000), 0.05f);

}

// A send that announces its layout again and again, bound to no source: the
// main plug-in's own sources, rendering offline on an audio thread meanwhile,
// never fall silent for it.
TEST(SendIntoMain, ASendsConfigurationChangesMuteNoInstanceThatDoesNotListenToIt)
{
    const Link::ChannelConfig channel { LinkTest::uniqueMagic(), 0 };
    auto link = ConnectionManager::getOrCreate([&channel] {
        return std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { channel.magic, 0, 3000 });
    });
    auto* server = dynamic_cast<SNSDK::SImplementation*>(link->getServer());
    ASSERT_NE(server, nullptr);
    PluginProcessor main;
    main.setNonRealtime(true);
    main.prepareToPlay(rate, block);
    auto send = SendTest::makeSend({ channel.magic, server->getPort() }, 8, 8, rate, block);
    ASSERT_TRUE(LinkTest::pumpUntil([&] {
        return link->getClients().size() == 1 && ! link->getClients().front().groups.empty()
               && send->getConnection().isStreaming();
    }));

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, silent { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        juce::Random random(3);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample(ch, i, 0.25f * (random.nextFloat() - 0.5f));
            main.processBlock(buffer, midi);
            // Past the first blocks the reverb always sounds.
            if (blocks.fetch_add(1) > 100 && buffer.getMagnitude(0, 0, block) == 0.0f)
                ++silent;
        }
    });
    const auto clientId = link->getClients().front().clientId;
    for (int round = 0; round < 20; ++round)
    {
        server->requestClientUpdate(clientId);
        LinkTest::pumpFor(30);
    }
    ASSERT_TRUE(LinkTest::pumpUntil([&] { return blocks.load() > 200; }, 10000));
    running = false;
    audio.join();
    EXPECT_EQ(silent.load(), 0) << "of " << blocks.load() << " blocks";
}

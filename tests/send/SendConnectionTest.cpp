#include "SendTestSupport.h"

#include "framework/core/AudioParameter.h"
#include "link/SharedSegmentLayout.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace SendTest;
using LinkTest::pumpFor;
using LinkTest::pumpUntil;
namespace Segment = Link::Segment;

namespace
{
constexpr int block = 480;

// The main plug-in's part: takes what the send wrote and empties the blocks.
std::vector<std::vector<float>> take(Peer& peer)
{
    auto* base = peer.segment();
    const int fill = Segment::loadFill(base);
    std::vector<std::vector<float>> taken;
    for (size_t o = 0; o < peer.config.groups[0].objects.size(); ++o)
        taken.emplace_back(peer.audioBlock(static_cast<int>(o)), peer.audioBlock(static_cast<int>(o)) + fill);
    Segment::storeFill(base, 0);
    return taken;
}

bool streaming(Peer& peer, Pellis::PluginProcessor& send, int objects)
{
    return peer.configs > 0 && peer.config.getNumObjects() == static_cast<size_t>(objects)
           && send.getConnection().isStreaming();
}

float rms(const float* samples, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / n));
}
} // namespace

TEST(SendConnection, RegistersAnnouncesOneGroupAndStreamsItsGainRampedTrack)
{
    Peer peer;
    auto send = makeSend(peer.channel());
    send->getKernel().setSampleDelay(77);
    send->updateTrackProperties({ juce::String("Noise"), {} });
    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *send, 2); }));
    EXPECT_EQ(peer.client.pluginName, "tessaril send");
    EXPECT_EQ(peer.client.manufacturerName, "morvane audio");
    ASSERT_TRUE(pumpUntil([&] { return peer.confirmedName == "Noise"; }));
    EXPECT_EQ(send->getConnection().getInstanceName(), "Noise");
    EXPECT_GT(send->getConnection().getUid(), 0);

    ASSERT_EQ(peer.config.groups.size(), 1u);
    const auto& group = peer.config.groups[0];
    EXPECT_EQ(group.name, "");
    EXPECT_EQ(group.formatName, "");
    EXPECT_EQ(group.flow, 1);
    ASSERT_EQ(group.objects.size(), 2u);
    EXPECT_EQ(group.objects[0].name, "1");
    EXPECT_EQ(group.objects[1].name, "2");
    EXPECT_EQ(group.objects[1].azimuthRate, 1);

    // The first block's layout is the announced one: no second configuration.
    const int configsBefore = peer.configs;
    const auto input = noise(2, block * 20);
    std::vector<float> sent[2];
    for (int b = 0; b < 20; ++b)
    {
        if (b == 6)
        {
            EXPECT_EQ(Segment::loadInt64(peer.segment(), Segment::delayOffset), 77);
            EXPECT_EQ(Segment::loadInt64(peer.segment(), Segment::positionOffset), 0);
            // Host automation: -6 dB from here on.
            send->findParameter("gain")->setValue(0.5f - 6.0f / 72.0f);
        }
        juce::AudioBuffer<float> buffer(2, block);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input, c, b * block, block);
        process(*send, buffer);
        pumpFor(1);
        const auto taken = take(peer);
        ASSERT_EQ(taken.size(), 2u);
        ASSERT_EQ(taken[0].size(), static_cast<size_t>(block)) << b;
        for (int c = 0; c < 2; ++c)
            sent[c].insert(sent[c].end(), taken[static_cast<size_t>(c)].begin(), taken[static_cast<size_t>(c)].end());
        // The track itself hears only the floor: pass-through is off.
        ASSERT_LT(std::abs(buffer.getSample(0, 17)), 1e-6f);
    }
    EXPECT_EQ(peer.configs, configsBefore);

    // From 0 up to 0 dB over 30 ms (1440 samples), linearly, then exactly the input.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 1440; ++k)
            ASSERT_NEAR(sent[c][static_cast<size_t>(k)], input.getSample(c, k) * static_cast<float>(k + 1) / 1440.0f,
                        2e-5f) << k;
    for (int i = 1441; i < 6 * block; ++i)
        ASSERT_EQ(sent[1][static_cast<size_t>(i)], input.getSample(1, i)) << i;

    // -6 dB: a linear glide from 1 to 0.501 over 1440 samples that ends on it.
    const float target = std::pow(10.0f, -0.3f);
    const int start = 6 * block;
    for (int k = 0; k < 1440; ++k)
    {
        const float gain = 1.0f + (target - 1.0f) * static_cast<float>(k + 1) / 1440.0f;
        ASSERT_NEAR(sent[0][static_cast<size_t>(start + k)], input.getSample(0, start + k) * gain, 2e-5f) << k;
    }
    for (int i = start + 1441; i < 20 * block; ++i)
        ASSERT_EQ(sent[0][static_cast<size_t>(i)], input.getSample(0, i) * target) << i;
    const int settled = start + 1441;
    const int length = 20 * block - settled;
    EXPECT_NEAR(rms(sent[0].data() + settled, length) / rms(input.getReadPointer(0, settled), length), 0.5f, 0.002f);

    // Removing the send ends its registration on the server at once.
    send.reset();
    ASSERT_TRUE(pumpUntil([&] { return peer.shutdowns == 1 && peer.server.getHandler().getNumClients() == 0; }));
}

TEST(SendConnection, FullBlocksDropTheRestAndANewTakeRestartsTheHeader)
{
    Peer peer;
    auto send = makeSend(peer.channel());
    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *send, 2); }));

    juce::AudioBuffer<float> buffer = noise(2, block);
    for (int b = 0; b < 10; ++b) // 4800 samples while nobody reads
    {
        auto copy = buffer;
        process(*send, copy);
    }
    EXPECT_EQ(Segment::loadFill(peer.segment()), 4096);
    // Nothing ran past the audio block into the azimuth block behind it.
    EXPECT_EQ(peer.audioBlock(0)[4095 + 1], 0.0f);

    send->getKernel().setSampleDelay(12);
    take(peer);
    auto copy = buffer;
    process(*send, copy);
    EXPECT_EQ(Segment::loadFill(peer.segment()), block);
    EXPECT_EQ(Segment::loadInt64(peer.segment(), Segment::delayOffset), 12);
    // The blocks start from zeros behind the new samples.
    EXPECT_EQ(peer.audioBlock(1)[block], 0.0f);
    EXPECT_EQ(peer.audioBlock(1)[4095], 0.0f);
}

TEST(SendConnection, AMonoInputAnnouncesOneObjectAndWritingWaitsForItsSegment)
{
    Peer peer;
    auto send = makeSend(peer.channel());
    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *send, 2); }));
    for (int b = 0; b < 4; ++b) // past the 30 ms glide from 0
    {
        auto buffer = noise(2, block);
        process(*send, buffer);
        take(peer);
    }
    auto* oldSegment = peer.segment();

    // The host changes the layout with processing stopped.
    send->releaseResources();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(send->setBusesLayout(mono));
    send->prepareToPlay(48000.0, block);

    const int configsBefore = peer.configs;
    auto first = noise(2, block, 3);
    process(*send, first);
    // Announced by the message thread, not yet: nothing goes into the old two-object segment.
    EXPECT_EQ(Segment::loadFill(oldSegment), 0);
    EXPECT_FALSE(send->getConnection().isStreaming());

    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *send, 1); }));
    EXPECT_EQ(peer.configs, configsBefore + 1);
    EXPECT_EQ(peer.config.groups[0].objects[0].name, "1");
    auto next = noise(2, block, 4);
    const auto expected = next;
    process(*send, next);
    const auto taken = take(peer);
    ASSERT_EQ(taken.size(), 1u);
    ASSERT_EQ(taken[0].size(), static_cast<size_t>(block));
    // The send ramp carries on where it stood: at 0 dB.
    EXPECT_EQ(taken[0][100], expected.getSample(0, 100));
}

// The server asks for the configuration again and again while an audio thread
// keeps writing: every new segment replaces the old mapping, which must never
// be unmapped under a writer.
TEST(SendConnection, SegmentReplacementsWhileTheAudioThreadWritesAreSafe)
{
    Peer peer;
    auto send = makeSend(peer.channel());
    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *send, 2); }));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio([&] {
        auto input = noise(2, 64);
        while (running.load())
        {
            auto buffer = input;
            process(*send, buffer);
            ++blocks;
        }
    });
    for (int round = 0; round < 20; ++round)
    {
        const int configs = peer.configs;
        peer.server.requestClientUpdate(peer.clientId);
        ASSERT_TRUE(pumpUntil([&] { return peer.configs == configs + 1 && send->getConnection().isStreaming(); }));
        // The reader side takes whatever arrived, as the main plug-in would.
        Segment::storeFill(peer.segment(), 0);
    }
    const int before = blocks.load();
    ASSERT_TRUE(pumpUntil([&] { return blocks.load() > before + 10 && Segment::loadFill(peer.segment()) > 0; }));
    running = false;
    audio.join();
}

TEST(SendConnection, NamesComeFromTheServerAndARestoredStateAsksForItsUidAndName)
{
    juce::MemoryBlock state;
    std::int64_t oldUid = 0;
    {
        Peer peer;
        auto send = makeSend(peer.channel());
        juce::String announced;
        KZ::Receiver listener;
        // A listener may read the name back while it is told of it.
        send->getConnection().instanceNameChanged.connect(
            &listener, [&](const juce::String&) { announced = send->getConnection().getInstanceName(); });
        ASSERT_TRUE(pumpUntil([&] { return peer.registrations == 1 && send->getConnection().isRegistered(); }));
        peer.server.setInstanceName(peer.clientId, "Strings 2");
        ASSERT_TRUE(pumpUntil([&] { return send->getConnection().getInstanceName() == "Strings 2"; }));
        EXPECT_EQ(announced, "Strings 2");
        EXPECT_TRUE(send->isStateChangedPending());

        // An "automationMode" message changes nothing.
        peer.server.sendMessage(peer.clientId, "automationMode", "<automationMode automationMode=\"pellis\"/>", false);
        pumpFor(100);
        EXPECT_EQ(send->getConnection().getInstanceName(), "Strings 2");
        EXPECT_TRUE(send->getConnection().isRegistered());

        oldUid = send->getConnection().getUid();
        send->getStateInformation(state);
    }

    Peer peer;
    auto restored = makeSend(peer.channel());
    restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(restored->getConnection().getInstanceName(), "Strings 2");
    // The old uid is free on this server, so it is granted as it was asked for.
    ASSERT_TRUE(pumpUntil([&] { return peer.grantedUid == oldUid && peer.confirmedName == "Strings 2"; }));
    ASSERT_TRUE(pumpUntil([&] { return restored->getConnection().getUid() == oldUid; }));
    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *restored, 2); }));

    // A state without a name clears it.
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_NE(xml, nullptr);
    auto* shared = xml->getChildElement(0);
    for (auto* item = shared->getFirstChildElement(); item != nullptr;)
    {
        auto* next = item->getNextElement();
        if (item->getTagName() == "nsdk" && item->getStringAttribute("Spc0") == "instancename")
            shared->removeChildElement(item, true);
        item = next;
    }
    restored->restorePluginState(*xml);
    EXPECT_EQ(restored->getConnection().getInstanceName(), "");
}

TEST(SendConnection, WithoutAServerNothingIsWrittenUntilOneStarts)
{
    const auto magic = LinkTest::uniqueMagic();
    Platform::StreamListener probe;
    ASSERT_TRUE(probe.listenLoopback(0));
    const int port = probe.getPort();
    probe.close();

    auto send = makeSend({ magic, port });
    for (int b = 0; b < 5; ++b)
    {
        auto buffer = noise(2, block);
        process(*send, buffer);
        pumpFor(20);
    }
    EXPECT_FALSE(send->getConnection().isRegistered());
    EXPECT_FALSE(send->getConnection().isStreaming());

    SNSDK::SImplementation server(SNSDK::ConnectionHandler::Options { magic, port, 3000 });
    ASSERT_TRUE(server.isValid());
    ASSERT_TRUE(pumpUntil([&] { return send->getConnection().isStreaming(); }, 5000));
}

// The main plug-in's process (or anyone of this user) truncates the segment
// under the send: its audio thread must not die of SIGBUS on the next block.
TEST(SendConnection, ASegmentTruncatedUnderTheWriterEndsNothing)
{
    Peer peer;
    auto send = makeSend(peer.channel());
    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *send, 2); }));
    const auto name = "/" + Link::segmentName(peer.server.getHandler().connectionOf(peer.clientId).getPipeName()).toStdString();
    const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ::close(fd);
    for (int b = 0; b < 4; ++b)
    {
        auto buffer = noise(2, block);
        process(*send, buffer);
    }
    EXPECT_EQ(Segment::loadFill(peer.segment()), 0);
}

// Offline, a block the send cannot hand over would be missing from the bounce:
// while its new layout is announced and mapped the audio waits, as for a state.
TEST(SendConnection, OfflineALayoutChangeWaitsForItsSegmentInsteadOfDroppingBlocks)
{
    Peer peer;
    auto send = makeSend(peer.channel());
    send->setNonRealtime(true);
    ASSERT_TRUE(pumpUntil([&] { return streaming(peer, *send, 2); }));

    send->releaseResources();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(send->setBusesLayout(mono));
    send->prepareToPlay(48000.0, block);

    // The host's offline render thread; this one is the message thread.
    std::atomic<int> rendered { 0 };
    std::thread render([&] {
        for (int b = 0; b < 3; ++b)
        {
            juce::AudioBuffer<float> buffer(2, block);
            buffer.clear();
            for (int i = 0; i < block; ++i)
                buffer.setSample(0, i, 0.5f);
            process(*send, buffer);
            ++rendered;
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return rendered.load() == 3; }, 10000));
    render.join();
    ASSERT_TRUE(streaming(peer, *send, 1));
    // The first block found the old layout; the two after it waited and were handed over.
    EXPECT_EQ(Segment::loadFill(peer.segment()), 2 * block);
}

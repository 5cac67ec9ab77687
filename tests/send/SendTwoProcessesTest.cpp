/*
 * Runs a send and a server in separate processes, so that audio has to cross through shared
 * memory. The parent test opens a server, passes its channel through environment variables and
 * starts its own executable again with only the disabled role test selected. That child streams a
 * constant track, changes the gain half way and leaves. The parent collects the samples until it
 * is told the client has gone, then checks the recorded ramp.
 */
#include "SendTestSupport.h"

#include "framework/core/AudioParameter.h"
#include "link/SharedSegmentLayout.h"
#include "platform/LocalSocket.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace SendTest;
using LinkTest::pumpFor;
using LinkTest::pumpUntil;
namespace Segment = Link::Segment;

namespace
{
constexpr int block = 480;
// 100 blocks of 480 are 48000 samples, one second of audio at each gain.
constexpr int blocksPerGain = 100;
} // namespace

// The send's side of the two-process test; runs only when started by it. A
// track of constant 1.0 makes the written samples the send ramp itself.
TEST(SendTwoProcesses, DISABLED_SendRole)
{
    const char* magicText = std::getenv("TESSARIL_SEND_TEST_MAGIC");
    const char* portText = std::getenv("TESSARIL_SEND_TEST_PORT");
    // Skips without the two variables, so a plain run that includes disabled tests does not fail
    // here.
    if (magicText == nullptr || portText == nullptr)
        GTEST_SKIP();
    // Decimal, matching the std::to_string with which the parent wrote them.
    const Link::ChannelConfig channel { static_cast<std::uint32_t>(std::strtoul(magicText, nullptr, 10)),
                                        std::atoi(portText) };

    auto send = makeSend(channel);
    send->updateTrackProperties({ juce::String("Noise"), {} });
    // Blocks processed before streaming starts would not reach the parent, so the count of samples
    // begins here.
    ASSERT_TRUE(pumpUntil([&] { return send->getConnection().isStreaming(); }, 10000));
    juce::AudioBuffer<float> buffer(2, block);
    for (int b = 0; b < 2 * blocksPerGain; ++b)
    {
        // From 0 dB to -6 dB: 0.5 - 6/72 is the normalised value of -6 in a 72 dB range.
        if (b == blocksPerGain)
            send->findParameter("gain")->setValue(0.5f - 6.0f / 72.0f);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 1.0f, block);
        process(*send, buffer);
        // The pause handles pending messages and gives the parent time to empty the blocks before
        // more samples arrive.
        pumpFor(2);
    }
    // Leaving the scope removes the send, as deleting it from a track would.
}

TEST(SendTwoProcesses, ASendInAnotherProcessRegistersStreamsAndLeaves)
{
    Platform::StreamListener probe;
    ASSERT_TRUE(probe.listenLoopback(0));
    const int port = probe.getPort();
    // The probe only finds a free port. It has to let go of it before the server below can listen
    // there.
    probe.close();
    const auto magic = LinkTest::uniqueMagic();
    SNSDK::SImplementation server(SNSDK::ConnectionHandler::Options { magic, port, 3000 });
    ASSERT_TRUE(server.isValid());

    KZ::Receiver listener;
    std::int64_t clientId = 0;
    SNSDK::ClientData client;
    SNSDK::InstanceConfig config;
    std::string name;
    bool gone = false;
    server.clientRegistered.connect(&listener, [&](std::int64_t id, const SNSDK::ClientData& data) {
        clientId = id;
        client = data;
    });
    server.configReady.connect(&listener, [&](std::int64_t, const SNSDK::InstanceConfig& c) { config = c; });
    server.instanceNameConfirmed.connect(&listener, [&](std::int64_t, const std::string& n) { name = n; });
    server.clientShutdown.connect(&listener, [&](std::int64_t) { gone = true; });

    ::setenv("TESSARIL_SEND_TEST_MAGIC", std::to_string(magic).c_str(), 1);
    ::setenv("TESSARIL_SEND_TEST_PORT", std::to_string(port).c_str(), 1);
    // The child inherits the environment as it stands at start, so both variables had to be set
    // before this point.
    juce::ChildProcess child;
    juce::StringArray args { juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
                             "--gtest_filter=SendTwoProcesses.DISABLED_SendRole",
                             "--gtest_also_run_disabled_tests" };
    // No output streams are requested, so there is no pipe that could fill up while the parent is
    // busy pumping.
    ASSERT_TRUE(child.start(args, 0));

    // The main plug-in's audio thread, in short: take what arrived and empty the blocks.
    std::vector<float> received;
    // The condition also does the reader's work: each time it is evaluated it takes the waiting
    // samples, and it ends the wait once the client has shut down.
    ASSERT_TRUE(pumpUntil([&] {
        if (clientId != 0 && config.getNumObjects() == 2 && ! gone)
            if (auto* base = server.getSharedMemoryBase(clientId))
                if (const int fill = Segment::loadFill(base); fill > 0)
                {
                    const float* audio = config.groups[0].objects[1].audio;
                    received.insert(received.end(), audio, audio + fill);
                    // Set back only after the copy, because an empty block is free for the send to
                    // write again.
                    Segment::storeFill(base, 0);
                }
        return gone;
    }, 20000));
    child.waitForProcessToFinish(5000);
    // Google Test returns non-zero when a check fails, so this carries the child's own assertions
    // over to the parent.
    EXPECT_EQ(child.getExitCode(), 0u);

    EXPECT_EQ(client.pluginName, "tessaril send");
    EXPECT_EQ(name, "Noise");
    EXPECT_EQ(config.groups[0].objects[1].name, "2");
    EXPECT_EQ(server.getHandler().getNumClients(), 0u);

    // Up from 0 to 1, held, then down to -6 dB in one linear glide of 1440 samples that lands on it.
    const float target = std::pow(10.0f, -0.3f);
    // At most 48000 samples were sent at the first gain, so more than that proves some came from
    // after the change.
    ASSERT_GT(received.size(), static_cast<size_t>(blocksPerGain * block));
    // Exact on purpose: the glide must end on the target, 10^(-6/20) or about 0.501, and not
    // merely come close.
    EXPECT_EQ(received.back(), target);
    // Skips the rise from 0; from the first exact 1.0 onwards the level may only hold or fall.
    const auto firstUnity = std::find(received.begin(), received.end(), 1.0f);
    ASSERT_NE(firstUnity, received.end());
    int gliding = 0;
    float previous = 1.0f;
    for (auto it = firstUnity; it != received.end(); ++it)
    {
        ASSERT_LE(*it, previous);
        ASSERT_GE(*it, target);
        // Counts just the samples strictly between the two levels. Samples lost on the way can
        // only lower the count, so 1440, three blocks or 30 ms, is an upper limit, while at least
        // one is needed to show a glide and not a jump.
        if (*it < 1.0f && *it > target)
            ++gliding;
        previous = *it;
    }
    EXPECT_GT(gliding, 0);
    EXPECT_LE(gliding, 1440);
}

#include "LinkTestSupport.h"

#include "link/ClientImplementation.h"
#include "link/LinkMessages.h"
#include "link/ServerImplementation.h"
#include "link/SharedSegmentLayout.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

using namespace LinkTest;
namespace Segment = Link::Segment;

namespace
{
struct Receiver : NSDK::MessageReceiver
{
    int registered = 0, disconnected = 0, nameConfirmed = 0, started = 0, finished = 0, mapped = 0;
    std::int64_t uid = 0, grantedUid = 0;
    std::string assignedName;
    NSDK::InstanceConfig config;
    std::vector<std::string> messages;

    void onRegistered(std::int64_t u) override
    {
        ++registered;
        uid = u;
    }
    void onDisconnected() override { ++disconnected; }
    void onUidGranted(std::int64_t u) override { grantedUid = u; }
    void onInstanceNameConfirmed() override { ++nameConfirmed; }
    void onInstanceNameAssigned(const std::string& name) override { assignedName = name; }
    void onConfigMapped(const NSDK::InstanceConfig& c) override
    {
        ++mapped;
        config = c;
    }
    void onConfigChangeStarted() override { ++started; }
    void onConfigChangeFinished() override { ++finished; }
    void onMessage(const std::string& tag, const std::string&) override { messages.push_back(tag); }
    void onAck(const std::string&, const std::string&) override {}
    void onRequest(const std::string&, const std::string&, std::string&) override {}
    void onConfigChangeText(std::string&) override {}
};

NSDK::InstanceConfig channels(int n)
{
    NSDK::InstanceConfig config;
    config.groups.emplace_back();
    config.groups[0].flow = 1;
    for (int i = 1; i <= n; ++i)
    {
        config.groups[0].objects.emplace_back();
        config.groups[0].objects.back().name = std::to_string(i);
    }
    return config;
}

NSDK::ClientInfo sendInfo()
{
    return { "tessaril send", "morvane audio" };
}

int freePort()
{
    Platform::StreamListener probe;
    return probe.listenLoopback(0) ? probe.getPort() : 0;
}

void removeLeftovers(std::uint32_t magic)
{
    // A killed server leaves its markers and segments behind.
    const auto decimal = Link::magicToDecimal(magic).toStdString();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored))
    {
        const auto name = entry.path().filename().string();
        if (name.rfind(Link::presenceMarkerName(magic).toStdString(), 0) == 0
            || name.rfind(Link::segmentName(decimal).toStdString(), 0) == 0)
            Platform::SharedMemorySegment::remove(name);
    }
}
} // namespace

TEST(LinkClient, RegistersConfiguresAndStreamsThroughTheSegmentInOneProcess)
{
    const auto magic = uniqueMagic();
    SNSDK::SImplementation server({ magic, 0, 3000 });
    KZ::Receiver listener;
    SNSDK::InstanceConfig serverConfig;
    int begins = 0;
    std::int64_t clientId = 0;
    server.clientRegistered.connect(&listener, [&](std::int64_t id, const SNSDK::ClientData&) { clientId = id; });
    server.configReady.connect(&listener, [&](std::int64_t, const SNSDK::InstanceConfig& c) { serverConfig = c; });
    server.configChangeBegin.connect(&listener, [&] { ++begins; });

    Receiver receiver;
    NSDK::Implementation client(&receiver, sendInfo(), { magic, server.getPort() });
    client.setConfig(channels(2)); // before registration: ignored entirely
    client.setInstanceName("Drums"); // queued until the pipe is up, after the descriptor
    ASSERT_TRUE(pumpUntil([&] { return receiver.registered == 1; }));
    EXPECT_EQ(receiver.started, 0);
    EXPECT_TRUE(client.isRegistered());
    ASSERT_TRUE(pumpUntil([&] { return receiver.nameConfirmed == 1; }));

    client.setConfig(channels(3));
    client.setConfig(channels(2));
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 1; }));
    EXPECT_EQ(receiver.started, 2);
    EXPECT_EQ(receiver.mapped, 1);
    EXPECT_EQ(begins, 2);
    ASSERT_EQ(receiver.config.getNumObjects(), 2u);
    ASSERT_EQ(serverConfig.getNumObjects(), 2u);

    // A ramp into object 0 arrives, sample for sample, at the server's mapping.
    auto* clientBase = client.getSharedMemoryBase();
    ASSERT_NE(clientBase, nullptr);
    std::vector<float> ramp(64);
    for (int i = 0; i < 64; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<float>(i) / 64.0f;
    Segment::appendToBlock(receiver.config.groups[0].objects[0].audio, 0, ramp.data(), 64);
    Segment::storeFill(clientBase, 64);
    EXPECT_EQ(Segment::loadFill(server.getSharedMemoryBase(clientId)), 64);
    EXPECT_EQ(std::vector<float>(serverConfig.groups[0].objects[0].audio, serverConfig.groups[0].objects[0].audio + 64),
              ramp);
    EXPECT_EQ(serverConfig.groups[0].objects[1].distance[10], 1.5f);

    // A channel count change announced from an audio thread is carried out on the message thread.
    std::thread audioThread([&] { client.setConfig(channels(4)); });
    audioThread.join();
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 2; }));
    EXPECT_EQ(receiver.config.getNumObjects(), 4u);
    EXPECT_EQ(serverConfig.getNumObjects(), 4u);

    // A configuration the server cannot set up is not mapped; the previous mapping stays.
    auto* previous = client.getSharedMemoryBase();
    client.setConfig(channels(300));
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 3; }));
    EXPECT_EQ(receiver.started, 4);
    EXPECT_EQ(receiver.mapped, 2);
    EXPECT_EQ(client.getSharedMemoryBase(), previous);
    EXPECT_EQ(serverConfig.getNumObjects(), 4u);
}

// A second program of this user holds the link's port: the server of this
// process listens elsewhere, says where in a marker of its process, and a
// client of its own process finds it there.
TEST(LinkClient, AServerOfItsOwnProcessIsFoundWhereverItCouldListen)
{
    const auto magic = uniqueMagic();
    Platform::StreamListener otherProgram;
    ASSERT_TRUE(otherProgram.listenLoopback(0));
    SNSDK::ConnectionHandler::Options options { magic, otherProgram.getPort(), 3000 };
    options.ownProcessOnly = true;
    SNSDK::SImplementation server(options);
    ASSERT_TRUE(server.isValid());
    EXPECT_NE(server.getPort(), otherProgram.getPort());
    // The machine-wide marker belongs to whoever holds the port.
    EXPECT_FALSE(Platform::PresenceMarker::exists(Link::presenceMarkerName(magic).toStdString()));
    const auto marker = Link::processMarkerName(magic, ::getpid()).toStdString();
    EXPECT_EQ(Platform::PresenceMarker::valueOf(marker), server.getPort());

    Receiver receiver;
    NSDK::Implementation client(&receiver, sendInfo(), { magic, otherProgram.getPort(), true });
    ASSERT_TRUE(pumpUntil([&] { return receiver.registered == 1; }));
    client.setConfig(channels(1));
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 1 && receiver.mapped == 1; }));
    EXPECT_EQ(server.getHandler().getNumClients(), 1u);
}

TEST(LinkClient, RefusedUidIsRetriedAFewTimesThenKept)
{
    const auto magic = uniqueMagic();
    SNSDK::SImplementation server({ magic, 0, 3000 });
    Receiver a, b;
    NSDK::Implementation first(&a, sendInfo(), { magic, server.getPort() });
    ASSERT_TRUE(pumpUntil([&] { return a.registered == 1; }));
    auto second = std::make_unique<NSDK::Implementation>(&b, sendInfo(), Link::ChannelConfig { magic, server.getPort() });
    ASSERT_TRUE(pumpUntil([&] { return b.registered == 1; }));

    // The uid b wants is a's: b asks for its own uid + 1234 instead.
    second->requestUID(a.uid);
    ASSERT_TRUE(pumpUntil([&] { return b.grantedUid != 0; }));
    EXPECT_EQ(b.grantedUid, b.uid + 1234);
    EXPECT_EQ(second->getUid(), b.uid + 1234);

    // A client that goes away says so; the server forgets it at once.
    KZ::Receiver listener;
    int shutdowns = 0;
    server.clientShutdown.connect(&listener, [&](std::int64_t) { ++shutdowns; });
    second.reset();
    ASSERT_TRUE(pumpUntil([&] { return shutdowns == 1 && server.getHandler().getNumClients() == 1; }));
}

TEST(LinkClient, ServerShutdownIsOneDisconnectionAndARestartedServerIsFoundAgain)
{
    const auto magic = uniqueMagic();
    const int port = freePort();
    ASSERT_GT(port, 0);
    Receiver receiver;
    auto server = std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { magic, port, 3000 });
    NSDK::Implementation client(&receiver, sendInfo(), { magic, port });
    client.requestUID(424242);
    ASSERT_TRUE(pumpUntil([&] { return receiver.grantedUid == 424242; }));

    server.reset(); // says "shutdown"
    ASSERT_TRUE(pumpUntil([&] { return receiver.disconnected == 1; }));
    EXPECT_FALSE(client.isRegistered());
    pumpFor(200);
    EXPECT_EQ(receiver.disconnected, 1);

    receiver.grantedUid = 0;
    server = std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { magic, port, 3000 });
    ASSERT_TRUE(pumpUntil([&] { return receiver.registered == 2 && receiver.grantedUid == 424242; }));
}

// The server side of the two-process test; runs only when started by it.
TEST(LinkTwoProcesses, DISABLED_ServerRole)
{
    const char* magicText = std::getenv("TESSARIL_LINK_TEST_MAGIC");
    const char* portText = std::getenv("TESSARIL_LINK_TEST_PORT");
    const char* logPath = std::getenv("TESSARIL_LINK_TEST_LOG");
    if (magicText == nullptr || portText == nullptr || logPath == nullptr)
        GTEST_SKIP();

    std::ofstream log(logPath, std::ios::app);
    auto say = [&log](const std::string& line) { log << line << std::endl; };

    SNSDK::SImplementation server(
        { static_cast<std::uint32_t>(std::strtoul(magicText, nullptr, 10)), std::atoi(portText), 3000 });
    KZ::Receiver listener;
    std::int64_t clientId = 0;
    SNSDK::InstanceConfig config;
    server.clientRegistered.connect(&listener, [&](std::int64_t id, const SNSDK::ClientData& data) {
        clientId = id;
        say("registered " + std::to_string(data.uid));
    });
    server.uidGranted.connect(&listener, [&](std::int64_t, std::int64_t uid) { say("uid " + std::to_string(uid)); });
    server.instanceNameConfirmed.connect(&listener,
                                         [&](std::int64_t, const std::string& name) { say("name " + name); });
    server.configChangeBegin.connect(&listener, [&] { say("begin"); });
    server.configReady.connect(&listener, [&](std::int64_t, const SNSDK::InstanceConfig& c) {
        config = c;
        say("ready " + std::to_string(c.getNumObjects()));
    });
    say(server.isValid() ? "started" : "invalid");

    // Serves until the test kills it; bounded in case it is never killed.
    pumpUntil([&] {
        if (clientId != 0 && config.getNumObjects() > 0)
            if (auto* base = server.getSharedMemoryBase(clientId))
                if (const int fill = Segment::loadFill(base); fill > 0)
                {
                    const float* audio = config.groups[0].objects[0].audio;
                    double sum = 0;
                    for (int i = 0; i < fill; ++i)
                        sum += audio[i];
                    say("audio " + std::to_string(fill) + " " + std::to_string(audio[fill - 1]) + " "
                        + std::to_string(sum));
                    Segment::storeFill(base, 0);
                }
        return false;
    }, 20000);
}

TEST(LinkTwoProcesses, ClientFollowsAServerInAnotherProcessAcrossARestart)
{
    const auto magic = uniqueMagic();
    const int port = freePort();
    ASSERT_GT(port, 0);
    const auto folder = juce::File::createTempFile("linktwo");
    ASSERT_TRUE(folder.createDirectory());
    ::setenv("TESSARIL_LINK_TEST_MAGIC", std::to_string(magic).c_str(), 1);
    ::setenv("TESSARIL_LINK_TEST_PORT", std::to_string(port).c_str(), 1);

    auto startServer = [&](const juce::File& logFile) {
        ::setenv("TESSARIL_LINK_TEST_LOG", logFile.getFullPathName().toRawUTF8(), 1);
        auto child = std::make_unique<juce::ChildProcess>();
        juce::StringArray args;
        args.add(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName());
        args.add("--gtest_filter=LinkTwoProcesses.DISABLED_ServerRole");
        args.add("--gtest_also_run_disabled_tests");
        return child->start(args, 0) ? std::move(child) : nullptr;
    };
    auto logHas = [](const juce::File& logFile, const juce::String& line) {
        return pumpUntil([&] { return juce::StringArray::fromLines(logFile.loadFileAsString()).contains(line); },
                         5000);
    };

    const auto firstLog = folder.getChildFile("first.log");
    auto child = startServer(firstLog);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(logHas(firstLog, "started"));

    Receiver receiver;
    NSDK::Implementation client(&receiver, sendInfo(), { magic, port });
    client.requestUID(987654321);
    client.setInstanceName("Drums");
    ASSERT_TRUE(pumpUntil([&] { return receiver.registered == 1; }));
    EXPECT_TRUE(logHas(firstLog, "registered " + juce::String(receiver.uid)));
    EXPECT_TRUE(logHas(firstLog, "uid 987654321"));
    EXPECT_TRUE(logHas(firstLog, "name Drums"));

    client.setConfig(channels(2));
    client.setConfig(channels(2));
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 1; }));
    EXPECT_EQ(receiver.started, 2);
    EXPECT_EQ(receiver.mapped, 1);
    const auto lines = juce::StringArray::fromLines(firstLog.loadFileAsString());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), juce::String("begin")), 2);

    std::vector<float> ramp(64);
    double sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += ramp[static_cast<size_t>(i)] = static_cast<float>(i) / 64.0f;
    Segment::appendToBlock(receiver.config.groups[0].objects[0].audio, 0, ramp.data(), 64);
    Segment::storeFill(client.getSharedMemoryBase(), 64);
    EXPECT_TRUE(logHas(firstLog, "audio 64 " + juce::String(std::to_string(ramp[63])) + " "
                                     + juce::String(std::to_string(sum))));

    // A killed server sends nothing: the broken pipe is the one report.
    child->kill();
    child->waitForProcessToFinish(5000);
    ASSERT_TRUE(pumpUntil([&] { return receiver.disconnected == 1; }));
    pumpFor(300);
    EXPECT_EQ(receiver.disconnected, 1);

    const auto secondLog = folder.getChildFile("second.log");
    child = startServer(secondLog);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return receiver.registered == 2; }, 8000));
    EXPECT_TRUE(logHas(secondLog, "registered " + juce::String(receiver.uid)));
    EXPECT_TRUE(logHas(secondLog, "uid 987654321"));

    child->kill();
    child->waitForProcessToFinish(5000);
    removeLeftovers(magic);
    folder.deleteRecursively();
}

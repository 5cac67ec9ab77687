#include "LinkTestSupport.h"

#include "link/ClientImplementation.h"
#include "link/ConnectionManager.h"
#include "link/ServerImplementation.h"
#include "link/SharedSegmentLayout.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <random>
#include <thread>

using namespace LinkTest;
namespace Segment = Link::Segment;

namespace
{
struct SendReceiver : NSDK::MessageReceiver
{
    void onRegistered(std::int64_t u) override { uid = u; }
    void onDisconnected() override {}
    void onUidGranted(std::int64_t) override {}
    void onInstanceNameConfirmed() override { ++nameConfirmed; }
    void onInstanceNameAssigned(const std::string&) override {}
    void onConfigMapped(const NSDK::InstanceConfig& c) override { config = c; }
    void onConfigChangeStarted() override {}
    void onConfigChangeFinished() override { ++finished; }
    void onMessage(const std::string& tag, const std::string& text) override { messages.emplace_back(tag, text); }
    void onAck(const std::string&, const std::string&) override {}
    void onRequest(const std::string&, const std::string&, std::string&) override {}
    void onConfigChangeText(std::string&) override {}

    std::int64_t uid = 0;
    int nameConfirmed = 0, finished = 0;
    NSDK::InstanceConfig config;
    std::vector<std::pair<std::string, std::string>> messages;
};

struct Host : ConnectionManager::InstanceHost
{
    bool hasSourceBoundTo(std::int64_t uid) const override { return bindsAll || uid == boundUid; }
    bool runsAsAax() const override { return false; }
    std::int64_t boundUid = 0;
    bool bindsAll = false;
};

NSDK::InstanceConfig oneGroup(int objects)
{
    NSDK::InstanceConfig config;
    config.groups.emplace_back();
    for (int i = 0; i < objects; ++i)
        config.groups[0].objects.emplace_back();
    return config;
}

// A manager on a channel of its own, so tests never meet a running plug-in.
struct ManagerFixture : ::testing::Test
{
    ManagerFixture()
    {
        magic = uniqueMagic();
        manager = ConnectionManager::getOrCreate([this] {
            auto server = std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { magic, 0, 3000 });
            port = server->getPort();
            return server;
        });
    }
    std::uint32_t magic = 0;
    int port = 0;
    ConnectionManager::Ptr manager;
};
} // namespace

TEST_F(ManagerFixture, InstancesShareOneManagerAndIndicesStartAgainWithANewOne)
{
    ASSERT_TRUE(manager->hasValidServer());
    Host a, b;
    EXPECT_EQ(manager->registerInstance(&a), 0);
    auto second = ConnectionManager::getOrCreate();
    EXPECT_EQ(second.get(), manager.get());
    EXPECT_EQ(second->registerInstance(&b), 1);
    manager->unregisterInstance(0);
    manager->unregisterInstance(7); // unknown: nothing
    EXPECT_EQ(manager->getNumInstances(), 1);
    second = nullptr;
    manager = nullptr;
    EXPECT_EQ(ConnectionManager::getInstance(), nullptr);

    auto fresh = ConnectionManager::getOrCreate([] { return std::unique_ptr<SNSDK::Server>(); });
    EXPECT_FALSE(fresh->hasValidServer());
    EXPECT_EQ(fresh->registerInstance(&a), 0);
    fresh->setSourceAutomationMode(1); // no server, no clients: stored all the same
    EXPECT_EQ(fresh->getSourceAutomationMode(), 1);
}

TEST_F(ManagerFixture, ASendRegistersIsNamedAndLeavesWithItsSignalsInOrder)
{
    std::vector<std::string> events;
    KZ::Receiver listener;
    manager->clientListChanged.connect(&listener, [&] { events.push_back("list " + std::to_string(manager->getClients().size())); });
    manager->instanceNameChanged.connect(&listener, [&](std::int64_t, const juce::String& name) { events.push_back("name " + name.toStdString()); });
    manager->clientRemoved.connect(&listener, [&](std::int64_t) { events.push_back("removed"); });

    auto receiver = std::make_unique<SendReceiver>();
    auto client = std::make_unique<NSDK::Implementation>(receiver.get(), NSDK::ClientInfo { "tessaril send", "morvane audio" },
                                                         Link::ChannelConfig { magic, port });
    client->setInstanceName("Drums");
    ASSERT_TRUE(pumpUntil([&] { return receiver->nameConfirmed == 1; }));
    ASSERT_EQ(manager->getClients().size(), 1u);
    EXPECT_EQ(manager->indexOfClient(receiver->uid), 0);
    EXPECT_EQ(manager->findClient(receiver->uid)->instanceName, "Drums");

    manager->setSourceAutomationMode(1);
    ASSERT_TRUE(pumpUntil([&] { return ! receiver->messages.empty(); }));
    EXPECT_EQ(receiver->messages[0].first, "automationMode");
    EXPECT_NE(receiver->messages[0].second.find("pellis"), std::string::npos);
    manager->setSourceAutomationMode(-1);
    ASSERT_TRUE(pumpUntil([&] { return receiver->messages.size() == 2; }));
    EXPECT_NE(receiver->messages[1].second.find("tessaril"), std::string::npos);

    client.reset();
    ASSERT_TRUE(pumpUntil([&] { return manager->getClients().empty(); }));
    EXPECT_EQ(events, (std::vector<std::string> { "list 1", "name Drums", "list 0", "removed" }));
}

TEST_F(ManagerFixture, IntakeAlignsEachSendToTheInstanceTimelineAndConsumesWhatItReads)
{
    Host first, second;
    const int a = manager->registerInstance(&first);
    const int b = manager->registerInstance(&second);

    SendReceiver receiver;
    NSDK::Implementation client(&receiver, { "tessaril send", "morvane audio" }, { magic, port });
    ASSERT_TRUE(pumpUntil([&] { return client.isRegistered(); }));
    client.setConfig(oneGroup(2));
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 1 && ! manager->getClients().empty()
                                       && ! manager->getClients()[0].groups.empty(); }));
    first.boundUid = second.boundUid = receiver.uid;

    // The send wrote 256 samples of a ramp, starting at its position 1000.
    std::vector<float> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[static_cast<size_t>(i)] = 1.0f + static_cast<float>(i);
    auto* base = client.getSharedMemoryBase();
    Segment::appendToBlock(receiver.config.groups[0].objects[1].audio, 0, ramp.data(), 256);
    Segment::storeInt64(base, Segment::positionOffset, 1000);
    Segment::storeFill(base, 256);

    std::vector<float> out(744, -1.0f);
    {
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        long allocations = 0;
        {
            // The rings were made with the configuration, on this (message) thread.
            CountAllocations counting;
            manager->collectSendAudio(512, 744, a); // main position 512: delay 488
            allocations = counting.count();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(manager->getClients()[0].delay, 488);
        EXPECT_EQ(Segment::loadFill(base), 0);
        EXPECT_EQ(receiver.config.groups[0].objects[1].audio[5], 0.0f); // taken: the block is cleared
        manager->readInstanceAudio(a, receiver.uid, 1, out.data(), 744);
    }
    for (int i = 0; i < 488; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(out[static_cast<size_t>(488 + i)], ramp[static_cast<size_t>(i)]) << i;

    // The other instance got the samples in its own rings; reading consumes them.
    std::vector<float> other(2048, -1.0f), again(2048, -1.0f), none(16, -1.0f);
    {
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->readInstanceAudio(b, receiver.uid, 1, other.data(), 2048);
        manager->readInstanceAudio(b, receiver.uid, 1, again.data(), 2048);
        manager->readInstanceAudio(a, receiver.uid, 2, none.data(), 16);  // no such object
        manager->readInstanceAudio(a, 424242, 0, none.data(), 16);        // no such send
    }
    EXPECT_NE(std::find(other.begin(), other.end(), 256.0f), other.end());
    EXPECT_EQ(std::count(again.begin(), again.end(), 0.0f), 2048);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0.0f), 16);

    // A source bound to nothing takes nothing in.
    first.boundUid = second.boundUid = 0;
    Segment::storeFill(base, 10);
    {
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->collectSendAudio(768, 64, a);
    }
    EXPECT_EQ(Segment::loadFill(base), 10);
}

// Another process writes the segment header: positions at the ends of the range
// place a batch nowhere outside the rings, and what is placed is read once. The
// instance's own positions stay far enough from the ends for its three blocks.
TEST_F(ManagerFixture, HostilePositionsInTheSegmentHeaderNeverWrapTheRings)
{
    Host host;
    const int index = manager->registerInstance(&host);
    SendReceiver receiver;
    NSDK::Implementation client(&receiver, { "tessaril send", "morvane audio" }, { magic, port });
    ASSERT_TRUE(pumpUntil([&] { return client.isRegistered(); }));
    client.setConfig(oneGroup(1));
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 1 && ! manager->getClients().empty()
                                       && ! manager->getClients()[0].groups.empty(); }));
    host.boundUid = receiver.uid;
    auto* base = client.getSharedMemoryBase();
    float* block = receiver.config.groups[0].objects[0].audio;

    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    const struct
    {
        std::int64_t header, position;
    } cases[] = { { most, -1000 }, { least, 1000 }, { most, least }, { least, most - 1000 },
                  { most - 10, most - 1070 }, { 5000, 1000 } };
    std::vector<float> out(64);
    for (const auto& c : cases)
    {
        std::fill(block, block + 64, 0.5f);
        Segment::storeInt64(base, Segment::positionOffset, c.header);
        Segment::storeFill(base, 64);
        long heard = 0;
        for (int step = 0; step < 3; ++step)
        {
            const std::lock_guard<std::mutex> guard(manager->getMutex());
            manager->collectSendAudio(c.position + 64 * step, 64, index);
            const auto delay = manager->getClients()[0].delay;
            EXPECT_TRUE(delay >= 0 && delay <= ConnectionManager::ringSamples) << delay;
            manager->readInstanceAudio(index, receiver.uid, 0, out.data(), 64);
            heard += std::count(out.begin(), out.end(), 0.5f);
        }
        EXPECT_EQ(Segment::loadFill(base), 0) << c.header << " " << c.position;
        EXPECT_LE(heard, 64) << c.header << " " << c.position;
    }
}

namespace
{
// Sample k of the counting signal: never 0, exact in float, wrapping long before
// floats stop being whole numbers.
constexpr std::int64_t countingPeriod = 1 << 22;
float countingSample(std::int64_t k)
{
    return static_cast<float>(1 + k % countingPeriod);
}

void spinFor(std::mt19937& random, int maxMicroseconds)
{
    const auto until = std::chrono::steady_clock::now()
                       + std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicroseconds)(random));
    while (std::chrono::steady_clock::now() < until)
    {
    }
}
} // namespace

// The send's audio thread and the main instance's run at any relative timing:
// every sample the send handed over arrives once, in order, with no zeros
// slipped in between, however the two steps interleave.
TEST_F(ManagerFixture, ASendStreamingAgainstTheIntakeAtRandomTimingLosesAndInsertsNothing)
{
    Host host;
    const int index = manager->registerInstance(&host);
    SendReceiver receiver;
    NSDK::Implementation client(&receiver, { "tessaril send", "morvane audio" }, { magic, port });
    ASSERT_TRUE(pumpUntil([&] { return client.isRegistered(); }));
    client.setConfig(oneGroup(1));
    ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 1 && ! manager->getClients().empty()
                                       && ! manager->getClients()[0].groups.empty(); }));
    host.boundUid = receiver.uid;
    auto* base = client.getSharedMemoryBase();
    float* block = receiver.config.groups[0].objects[0].audio;
    ASSERT_NE(block, nullptr);

    constexpr auto duration = std::chrono::seconds(3);
    std::atomic<bool> stop { false };
    std::int64_t sent = 0;
    std::thread send([&] {
        std::mt19937 random(7);
        std::vector<float> samples(512);
        while (! stop.load())
        {
            const int n = std::uniform_int_distribution<int>(1, 512)(random);
            for (int i = 0; i < n; ++i)
                samples[static_cast<size_t>(i)] = countingSample(sent + i);
            const int taken = Segment::appendBatch(
                base, n, [&] { std::memset(block, 0, Segment::blockBytes); },
                [&](int offset, int count) { std::copy_n(samples.data(), count, block + offset); });
            sent += taken;
            spinFor(random, 30);
        }
    });

    std::int64_t received = 0;
    std::int64_t steps = 0;
    std::string fault;
    std::vector<float> out(Segment::blockSamples);
    std::mt19937 random(11);
    const auto end = std::chrono::steady_clock::now() + duration;
    std::int64_t position = 1;
    auto step = [&] {
        {
            const std::lock_guard<std::mutex> guard(manager->getMutex());
            // A moving play head far ahead of the send's: no alignment delay.
            position += 4096;
            manager->collectSendAudio(position, Segment::blockSamples, index);
            manager->readInstanceAudio(index, receiver.uid, 0, out.data(), Segment::blockSamples);
        }
        ++steps;
        // What this step took comes first, then silence; nothing after a zero.
        bool silent = false;
        for (int i = 0; i < Segment::blockSamples && fault.empty(); ++i)
        {
            const float v = out[static_cast<size_t>(i)];
            if (v == 0.0f)
                silent = true;
            else if (silent)
                fault = "a run of zeros inside the samples at sample " + std::to_string(received);
            else if (v != countingSample(received))
                fault = "sample " + std::to_string(received) + " is " + std::to_string(v);
            else
                ++received;
        }
    };
    while (std::chrono::steady_clock::now() < end && fault.empty())
    {
        step();
        spinFor(random, 40);
    }
    stop = true;
    send.join();
    while (fault.empty() && received < sent && Segment::loadFill(base) > 0)
        step();

    EXPECT_EQ(fault, "");
    EXPECT_EQ(received, sent);
    EXPECT_GT(steps, 1000);
    EXPECT_GT(sent, 100000);
}

// The audio threads take the manager's mutex every block: sends that register,
// configure and leave must never keep it for the work of making their rings.
TEST_F(ManagerFixture, TheAudioThreadNeverWaitsForRingsBeingMadeOrFreed)
{
    Host host;
    const int index = manager->registerInstance(&host);
    std::atomic<bool> stop { false };
    std::atomic<long> worstWaitUs { 0 }, blocks { 0 };
    std::thread audio([&] {
        while (! stop.load())
        {
            const auto before = std::chrono::steady_clock::now();
            {
                const std::lock_guard<std::mutex> guard(manager->getMutex());
                const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - before)
                                        .count();
                worstWaitUs = std::max<long>(worstWaitUs.load(), static_cast<long>(waited));
                manager->collectSendAudio(blocks.load() * 512, 512, index);
            }
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    // Each configuration of 128 objects is 128 rings per instance to make and free.
    for (int round = 0; round < 3; ++round)
    {
        SendReceiver receiver;
        auto client = std::make_unique<NSDK::Implementation>(&receiver, NSDK::ClientInfo { "tessaril send", "morvane audio" },
                                                             Link::ChannelConfig { magic, port });
        ASSERT_TRUE(pumpUntil([&] { return client->isRegistered(); }));
        client->setConfig(oneGroup(128));
        ASSERT_TRUE(pumpUntil([&] { return receiver.finished == 1 && ! manager->getClients().empty()
                                           && ! manager->getClients()[0].groups.empty(); }, 10000));
        client.reset();
        ASSERT_TRUE(pumpUntil([&] { return manager->getClients().empty(); }, 10000));
    }
    stop = true;
    audio.join();

    EXPECT_GT(blocks.load(), 10);
    // Swapping prepared rings in takes microseconds; making 256 MiB takes tens of milliseconds.
    EXPECT_LT(worstWaitUs.load(), 10000) << "worst wait on the manager's mutex, microseconds";
    RecordProperty("worstWaitMicroseconds", std::to_string(worstWaitUs.load()));
}

// Every announced object costs a segment block and a ring per main
// instance: all sends together get no more objects than the plug-in has slots.
TEST_F(ManagerFixture, ConfigurationsBeyond256ObjectsForAllSendsTogetherAreRefused)
{
    SendReceiver first, second;
    NSDK::Implementation a(&first, { "tessaril send", "morvane audio" }, { magic, port });
    NSDK::Implementation b(&second, { "tessaril send", "morvane audio" }, { magic, port });
    ASSERT_TRUE(pumpUntil([&] { return a.isRegistered() && b.isRegistered(); }));
    auto groupsOf = [&](std::int64_t uid) {
        const auto* client = manager->findClient(uid);
        return client == nullptr || client->groups.empty() ? size_t(0) : client->groups[0].objects.size();
    };

    a.setConfig(oneGroup(250));
    ASSERT_TRUE(pumpUntil([&] { return first.finished == 1; }));
    EXPECT_NE(a.getSharedMemoryBase(), nullptr);
    EXPECT_EQ(groupsOf(first.uid), 250u);

    // What the second send announces, and the objects it then has.
    const struct
    {
        int objects;
        size_t held;
    } cases[] = { { 7, 0 }, { 300, 0 }, { 6, 6 }, { 7, 6 } };
    int finished = 0;
    for (const auto& c : cases)
    {
        b.setConfig(oneGroup(c.objects));
        ASSERT_TRUE(pumpUntil([&] { return second.finished == finished + 1; }));
        ++finished;
        EXPECT_EQ(groupsOf(second.uid), c.held) << c.objects;
    }
    // A refused change keeps the send's previous segment.
    EXPECT_NE(b.getSharedMemoryBase(), nullptr);

    // A send may grow into what it holds itself.
    a.setConfig(oneGroup(249));
    ASSERT_TRUE(pumpUntil([&] { return first.finished == 2; }));
    b.setConfig(oneGroup(7));
    ASSERT_TRUE(pumpUntil([&] { return second.finished == finished + 1; }));
    EXPECT_EQ(groupsOf(first.uid), 249u);
    EXPECT_EQ(groupsOf(second.uid), 7u);
}

// Hosts may build plug-in instances on several threads at once: they still share one manager.
TEST(ConnectionManagerLifetime, InstancesMadeOnManyThreadsAtOnceShareOneManager)
{
    ASSERT_EQ(ConnectionManager::getInstance(), nullptr);
    std::atomic<int> made { 0 };
    std::atomic<bool> go { false };
    std::vector<ConnectionManager::Ptr> references(8);
    std::vector<std::thread> threads;
    for (auto& reference : references)
        threads.emplace_back([&] {
            while (! go.load())
                std::this_thread::yield();
            reference = ConnectionManager::getOrCreate([&] {
                ++made;
                // A slow server start leaves time for the others to arrive.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return std::unique_ptr<SNSDK::Server>();
            });
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(made.load(), 1);
    for (const auto& reference : references)
        EXPECT_EQ(reference.get(), references[0].get());

    // References dropped on many threads at once free it exactly once.
    threads.clear();
    for (auto& reference : references)
        threads.emplace_back([&reference] { reference = nullptr; });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(ConnectionManager::getInstance(), nullptr);
}

namespace
{
// A send's side of the link as the plug-in runs it: each block goes behind the
// fill, and a new batch (with its play position) begins whenever the main
// plug-in has taken everything.
struct WritingSend
{
    SendReceiver receiver;
    std::unique_ptr<NSDK::Implementation> client;

    float* block(int object = 0) const { return receiver.config.groups[0].objects[static_cast<size_t>(object)].audio; }
    std::int64_t uid() const { return receiver.uid; }

    int write(std::int64_t position, const float* samples, int n, int objects = 1)
    {
        void* base = client->getSharedMemoryBase();
        return Segment::appendBatch(
            base, n,
            [&] {
                Segment::storeInt64(base, Segment::positionOffset, position);
                for (int j = 0; j < objects; ++j)
                    std::memset(block(j), 0, Segment::blockBytes);
            },
            [&](int offset, int count) {
                for (int j = 0; j < objects; ++j)
                    std::copy_n(samples, count, block(j) + offset);
            });
    }
};

// Sample t of send k: exact in float, never 0, different for every send.
float sendSample(int k, std::int64_t t)
{
    return static_cast<float>(1 + k + 8 * (t % (1 << 20)));
}
} // namespace

struct IntakeFixture : ManagerFixture
{
    std::vector<std::unique_ptr<WritingSend>> connectSends(int count, int objects = 1)
    {
        std::vector<std::unique_ptr<WritingSend>> sends;
        for (int k = 0; k < count; ++k)
        {
            auto send = std::make_unique<WritingSend>();
            send->client = std::make_unique<NSDK::Implementation>(&send->receiver, NSDK::ClientInfo { "tessaril send", "morvane audio" },
                                                                  Link::ChannelConfig { magic, port });
            sends.push_back(std::move(send));
        }
        for (auto& send : sends)
        {
            EXPECT_TRUE(pumpUntil([&] { return send->client->isRegistered(); }));
            send->client->setConfig(oneGroup(objects));
        }
        EXPECT_TRUE(pumpUntil([&] {
            return std::all_of(sends.begin(), sends.end(), [&](const auto& send) {
                const auto* client = manager->findClient(send->uid());
                return send->receiver.finished == 1 && client != nullptr && ! client->groups.empty();
            });
        }));
        return sends;
    }
};

// A multi-threaded host runs a send and a main instance in either order in a
// period, and the order changes from period to period: every send's audio
// still reaches every instance exactly one latency late, sample for sample.
TEST_F(IntakeFixture, EverySendArrivesAtOneDelayInEveryInstanceWhateverTheOrderOfAPeriod)
{
    constexpr int block = 256, periods = 3000, numSends = 4;
    Host hosts[2];
    int indices[2] = {};
    for (int r = 0; r < 2; ++r)
    {
        hosts[r].bindsAll = true;
        indices[r] = manager->registerInstance(&hosts[r]);
        manager->setInstanceLatency(indices[r], block);
    }
    auto sends = connectSends(numSends);
    ASSERT_EQ(manager->getClients().size(), static_cast<size_t>(numSends));

    std::mt19937 random(3);
    std::vector<int> order { 0, 1, 2, 3, 4, 5 };
    std::vector<float> samples(block), out(block);
    long wrong = 0, heard = 0, renderersFirst = 0;
    for (int p = 0; p < periods; ++p)
    {
        const std::int64_t position = 48000 + static_cast<std::int64_t>(p) * block;
        std::shuffle(order.begin(), order.end(), random);
        renderersFirst += order[0] >= numSends ? 1 : 0;
        for (const int actor : order)
        {
            if (actor < numSends)
            {
                for (int i = 0; i < block; ++i)
                    samples[static_cast<size_t>(i)] = sendSample(actor, static_cast<std::int64_t>(p) * block + i);
                ASSERT_EQ(sends[static_cast<size_t>(actor)]->write(position, samples.data(), block), block);
                continue;
            }
            const int index = indices[actor - numSends];
            const std::lock_guard<std::mutex> guard(manager->getMutex());
            manager->collectSendAudio(position, block, index);
            for (int k = 0; k < numSends; ++k)
            {
                manager->readInstanceAudio(index, sends[static_cast<size_t>(k)]->uid(), 0, out.data(), block);
                for (int i = 0; i < block; ++i)
                {
                    const std::int64_t t = static_cast<std::int64_t>(p - 1) * block + i;
                    const float expected = t < 0 ? 0.0f : sendSample(k, t);
                    wrong += out[static_cast<size_t>(i)] != expected ? 1 : 0;
                    heard += out[static_cast<size_t>(i)] != 0.0f ? 1 : 0;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(heard, 2L * numSends * (periods - 1) * block);
    EXPECT_GT(renderersFirst, periods / 5);
}

// Jumps, loops, a stopped transport, a new block size and a send that stops:
// where the timeline breaks there is silence, never a sample heard twice or out
// of order, and once it runs on every sample arrives one latency late again.
TEST_F(IntakeFixture, ATimelineThatBreaksGivesSilenceButNeverStaleOrDoubledAudio)
{
    Host host;
    host.bindsAll = true;
    const int index = manager->registerInstance(&host);
    auto sends = connectSends(1);
    auto& send = *sends[0];

    struct Stretch
    {
        int periods;
        std::int64_t start; // play position of the stretch's first block
        int block;
        bool rolling;
        bool sending;
    };
    const Stretch script[] = {
        { 100, 0, 256, true, true },       { 100, 400000, 256, true, true }, // a jump ahead
        { 100, 2000, 256, true, true },                                      // a loop back
        { 100, 9000, 256, false, true },                                     // stopped
        { 100, 9000, 256, true, true },                                      // playing again
        { 100, 40000, 128, true, true },                                     // a new block size
        { 200, 60000, 128, true, false },                                    // the send stops
    };

    std::mt19937 random(5);
    std::int64_t produced = 0;
    float last = 0.0f;
    long outOfOrder = 0, afterTheEnd = 0, exactStretches = 0;
    std::vector<float> samples(256), out(256);
    for (const auto& stretch : script)
    {
        manager->setInstanceLatency(index, stretch.block);
        bool exact = true;
        for (int p = 0; p < stretch.periods; ++p)
        {
            const std::int64_t position = stretch.start + (stretch.rolling ? static_cast<std::int64_t>(p) * stretch.block : 0);
            const bool sendFirst = std::uniform_int_distribution<int>(0, 1)(random) == 1;
            const auto writeBlock = [&] {
                if (! stretch.sending)
                    return;
                for (int i = 0; i < stretch.block; ++i)
                    samples[static_cast<size_t>(i)] = static_cast<float>(produced + 1 + i);
                produced += send.write(position, samples.data(), stretch.block);
            };
            if (sendFirst)
                writeBlock();
            {
                const std::lock_guard<std::mutex> guard(manager->getMutex());
                manager->collectSendAudio(position, stretch.block, index);
                manager->readInstanceAudio(index, send.uid(), 0, out.data(), stretch.block);
            }
            if (! sendFirst)
                writeBlock();
            for (int i = 0; i < stretch.block; ++i)
            {
                const float v = out[static_cast<size_t>(i)];
                if (v == 0.0f)
                {
                    exact = exact && p < 2;
                    continue;
                }
                outOfOrder += v <= last ? 1 : 0;
                exact = exact && (last == 0.0f || v == last + 1.0f || p < 2);
                afterTheEnd += stretch.sending || p < 2 ? 0 : 1;
                last = v;
            }
        }
        exactStretches += exact ? 1 : 0;
    }
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(afterTheEnd, 0);
    // Every stretch but the last, in which the send stops, runs on without a gap after its first periods.
    EXPECT_EQ(exactStretches, 6);
    EXPECT_EQ(last, static_cast<float>(produced));
}

// A send that announces a new layout changes only its own rings: the others
// go on without losing a sample, and it streams again with its new objects.
TEST_F(IntakeFixture, AConfigurationChangeOfOneSendLeavesEveryOtherSendUntouched)
{
    constexpr int block = 256;
    Host host;
    host.bindsAll = true;
    const int index = manager->registerInstance(&host);
    manager->setInstanceLatency(index, block);
    auto sends = connectSends(2);
    std::vector<float> samples(block), out(block);
    long wrong = 0, secondHeard = 0;
    int objects = 1;
    for (int p = 0; p < 200; ++p)
    {
        const std::int64_t position = static_cast<std::int64_t>(p) * block;
        if (p == 100)
        {
            objects = 2;
            sends[1]->client->setConfig(oneGroup(objects));
            ASSERT_TRUE(pumpUntil([&] { return sends[1]->receiver.finished == 2; }));
        }
        for (int k = 0; k < 2; ++k)
        {
            for (int i = 0; i < block; ++i)
                samples[static_cast<size_t>(i)] = sendSample(k, position + i);
            sends[static_cast<size_t>(k)]->write(position, samples.data(), block, k == 1 ? objects : 1);
        }
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->collectSendAudio(position, block, index);
        manager->readInstanceAudio(index, sends[0]->uid(), 0, out.data(), block);
        for (int i = 0; i < block; ++i)
            wrong += p > 0 && out[static_cast<size_t>(i)] != sendSample(0, position - block + i) ? 1 : 0;
        manager->readInstanceAudio(index, sends[1]->uid(), objects - 1, out.data(), block);
        if (p > 102)
            for (int i = 0; i < block; ++i)
                secondHeard += out[static_cast<size_t>(i)] == sendSample(1, position - block + i) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(secondHeard, 97L * block);
}

// What comes out of another process's segment is no signal beyond the finite:
// NaN and infinities are silence, absurd levels are held.
TEST_F(IntakeFixture, NonFiniteAndAbsurdSamplesOfASendAreSilencedOrHeld)
{
    Host host;
    host.bindsAll = true;
    const int index = manager->registerInstance(&host);
    auto sends = connectSends(1);
    const float huge = 3.0e38f;
    const float written[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), huge, -huge, 0.5f, -0.25f };
    constexpr int n = static_cast<int>(sizeof(written) / sizeof(written[0]));
    ASSERT_EQ(sends[0]->write(0, written, n), n);
    std::vector<float> out(n, -1.0f);
    {
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->collectSendAudio(0, n, index);
        manager->readInstanceAudio(index, sends[0]->uid(), 0, out.data(), n);
    }
    const float most = Segment::maxSampleMagnitude;
    EXPECT_EQ(out, (std::vector<float> { 0.0f, 0.0f, 0.0f, most, -most, 0.5f, -0.25f }));
}

// Another process of the user (or a send that crashed half-way) truncates a
// segment while the intake reads it: the host must not die of SIGBUS.
TEST_F(IntakeFixture, ASegmentTruncatedUnderTheIntakeIsSilenceNotTheEndOfTheHost)
{
    Host host;
    host.bindsAll = true;
    const int index = manager->registerInstance(&host);
    auto sends = connectSends(1, 2);
    std::vector<float> samples(256, 0.5f), out(256, -1.0f);
    ASSERT_EQ(sends[0]->write(0, samples.data(), 256, 2), 256);

    const std::string prefix = "NSDKSHAREDMEM" + Link::magicToDecimal(magic).toStdString();
    int truncated = 0;
    if (DIR* folder = ::opendir("/dev/shm"))
    {
        while (const dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name).rfind(prefix, 0) == 0)
            {
                const int fd = ::shm_open(("/" + std::string(entry->d_name)).c_str(), O_RDWR, 0);
                if (fd >= 0 && ::ftruncate(fd, 0) == 0)
                    ++truncated;
                if (fd >= 0)
                    ::close(fd);
            }
        ::closedir(folder);
    }
    ASSERT_GE(truncated, 1);

    for (int step = 0; step < 3; ++step)
    {
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->collectSendAudio(256 * step, 256, index);
        manager->readInstanceAudio(index, sends[0]->uid(), 1, out.data(), 256);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 256);
    }
    // The send's side writes into its mapping as well, and stays alive.
    EXPECT_EQ(sends[0]->write(768, samples.data(), 256, 2), 256);
}

// A send added while the transport plays starts with its first block, one
// latency late; one removed falls silent at once; the others never notice.
TEST_F(IntakeFixture, ASendAddedOrRemovedWhilePlayingStartsAndEndsCleanly)
{
    constexpr int block = 256;
    Host host;
    host.bindsAll = true;
    const int index = manager->registerInstance(&host);
    manager->setInstanceLatency(index, block);
    auto sends = connectSends(1);
    std::unique_ptr<WritingSend> added;
    std::vector<float> samples(block), out(block);
    long wrongFirst = 0, wrongAdded = 0, heardAdded = 0;
    int addedFrom = -1;
    for (int p = 0; p < 200; ++p)
    {
        const std::int64_t position = static_cast<std::int64_t>(p) * block;
        if (p == 50)
        {
            added = std::move(connectSends(1).front());
            addedFrom = p;
        }
        if (p == 150)
        {
            added->client.reset();
            ASSERT_TRUE(pumpUntil([&] { return manager->getClients().size() == 1; }));
        }
        for (int i = 0; i < block; ++i)
            samples[static_cast<size_t>(i)] = sendSample(0, position + i);
        sends[0]->write(position, samples.data(), block);
        if (added != nullptr && added->client != nullptr)
        {
            for (int i = 0; i < block; ++i)
                samples[static_cast<size_t>(i)] = sendSample(1, position + i);
            added->write(position, samples.data(), block);
        }
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->collectSendAudio(position, block, index);
        manager->readInstanceAudio(index, sends[0]->uid(), 0, out.data(), block);
        for (int i = 0; i < block; ++i)
            wrongFirst += p > 0 && out[static_cast<size_t>(i)] != sendSample(0, position - block + i) ? 1 : 0;
        if (added == nullptr)
            continue;
        manager->readInstanceAudio(index, added->uid(), 0, out.data(), block);
        for (int i = 0; i < block; ++i)
        {
            // Its block of period 149 would be heard in period 150: gone with it.
            const bool sounding = p > addedFrom && p < 150;
            const float expected = sounding ? sendSample(1, position - block + i) : 0.0f;
            wrongAdded += out[static_cast<size_t>(i)] != expected ? 1 : 0;
            heardAdded += out[static_cast<size_t>(i)] != 0.0f ? 1 : 0;
        }
    }
    EXPECT_EQ(wrongFirst, 0);
    EXPECT_EQ(wrongAdded, 0);
    EXPECT_EQ(heardAdded, 99L * block);
}

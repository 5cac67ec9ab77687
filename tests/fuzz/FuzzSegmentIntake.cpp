// A send's shared segment as another process may leave it: any fill, play
// position and delay in the header and any samples in the blocks, read by the
// main plug-in's intake over a few blocks, as plain and as AAX-style instances.
#include "TestIsolation.h"
#include "link/ConnectionManager.h"
#include "link/LinkServer.h"
#include "link/SharedSegmentLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
namespace Segment = Link::Segment;

// A server that only hands out the segment; the intake reads nothing else of it.
struct SegmentServer : SNSDK::Server
{
    bool isValid() const override { return true; }
    void setInstanceName(std::int64_t, const std::string&) override {}
    void requestClientUpdate(std::int64_t) override {}
    void sendMessage(std::int64_t, const std::string&, const std::string&, bool) override {}
    void* getSharedMemoryBase(std::int64_t) override { return segment; }
    void* segment = nullptr;
};

struct Host : ConnectionManager::InstanceHost
{
    bool hasSourceBoundTo(std::int64_t) const override { return true; }
    bool runsAsAax() const override { return aax; }
    bool aax = false;
};

struct Reader
{
    explicit Reader(const std::uint8_t* d, std::size_t n) : data(d), left(n) {}
    template <typename T>
    T take()
    {
        T value {};
        const auto n = std::min(sizeof(T), left);
        std::memcpy(&value, data, n);
        data += n;
        left -= n;
        return value;
    }
    const std::uint8_t* data;
    std::size_t left;
};

SegmentServer* server = nullptr;
ConnectionManager* manager = nullptr;
Host hosts[2];
int instanceIndices[2] = {};
constexpr int maxObjects = 4;
constexpr std::int64_t clientId = 7;
std::vector<float> destination(2 * Segment::blockSamples);
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestSupport::isolateFromTheMachine();
    auto owned = std::make_unique<SegmentServer>();
    server = owned.get();
    const auto made = ConnectionManager::getOrCreate([&] { return std::unique_ptr<SNSDK::Server>(std::move(owned)); });
    made->incReferenceCount(); // lives for the whole run
    manager = made.get();
    hosts[1].aax = true;
    instanceIndices[0] = manager->registerInstance(&hosts[0]);
    instanceIndices[1] = manager->registerInstance(&hosts[1]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    const int numObjects = 1 + in.take<std::uint8_t>() % maxObjects;
    const int rounds = 1 + in.take<std::uint8_t>() % 4;

    // The segment itself, in 64-bit words so its header is aligned as a mapping is.
    std::vector<std::uint64_t> words(Segment::sizeBytes(static_cast<std::uint64_t>(numObjects)) / sizeof(std::uint64_t));
    auto* base = reinterpret_cast<char*>(words.data());
    server->segment = base;

    Link::InstanceConfig config;
    config.groups.emplace_back();
    for (int i = 0; i < numObjects; ++i)
    {
        config.groups[0].objects.emplace_back();
        auto& object = config.groups[0].objects.back();
        object.audio = reinterpret_cast<float*>(base + Segment::audioOffset(static_cast<std::size_t>(i)));
        object.azimuth = object.audio + Segment::blockSamples;
        object.elevation = object.azimuth + Segment::blockSamples;
        object.distance = object.elevation + Segment::blockSamples;
    }

    SNSDK::ClientData client;
    client.uid = 1 + (in.take<std::uint16_t>() % 3);
    server->clientRegistered(clientId, client);
    server->configReady(clientId, config);

    for (int round = 0; round < rounds; ++round)
    {
        // Whatever the sender wrote: the header words and some of its samples.
        std::memcpy(base + Segment::fillOffset, in.data, std::min<std::size_t>(in.left, 24));
        in.take<std::uint64_t>();
        in.take<std::uint64_t>();
        in.take<std::uint64_t>();
        const auto samples = std::min<std::size_t>(in.left, 256);
        std::memcpy(base + Segment::audioOffset(0), in.data, samples);
        in.data += samples;
        in.left -= samples;

        const auto position = in.take<std::int64_t>();
        const int which = in.take<std::uint8_t>() & 1;
        const int count = in.take<std::uint16_t>() % (2 * Segment::blockSamples + 1);
        const std::lock_guard<std::mutex> guard(manager->getMutex());
        manager->collectSendAudio(position, count, instanceIndices[which]);
        for (int object = -1; object <= numObjects; ++object)
            manager->readInstanceAudio(instanceIndices[which], client.uid, object, destination.data(), count);
    }

    server->clientShutdown(clientId);
    server->segment = nullptr;
    return 0;
}

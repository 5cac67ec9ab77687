// Link costs: the audio threads' segment hand-over per second of audio at 48 kHz,
// the message thread's framing of a typical message, and how long an audio
// block waits for the connection manager's mutex while sends come and go.
#include "link/ClientImplementation.h"
#include "link/ConnectionManager.h"
#include "link/LinkMessages.h"
#include "link/LinkWireFormat.h"
#include "link/SharedMemoryBlock.h"
#include "link/SharedSegmentLayout.h"

#include <benchmark/benchmark.h>

#include "link/ServerImplementation.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The toolkit's own step of its dispatch loop; modal loops are off in our builds.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
// Measures the link between send plug-ins and the main one with both ends in this process: the
// shared segment, the message encoding, registration, memory use and the audio thread's wait for
// the manager's mutex. The connection benchmarks create the manager first, learn the server's port
// from the factory they hand it, register their hosts, and only then make clients with the same
// magic and port. They wait through pumpUntil, which dispatches messages between checks, so one
// thread can drive both ends. Teardown runs the other way: clients leave before the instances are
// unregistered.
constexpr int sampleRate = 48000;

// One group with n default objects. n must not be negative, since the conversion to an unsigned
// size would make it huge.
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
    // The process id in the name keeps two runs at the same time from meeting in one segment.
    const auto pipe = "bench" + std::to_string(::getpid());
    SharedMemoryBlock segment(pipe, objects(numObjects));
    if (! segment.isValid())
    {
        state.SkipWithError(segment.getError().c_str());
        return;
    }
    std::vector<float> input(block, 0.25f), taken(block);
    // The audio pointers used below come from the segment's own configuration, not from the one
    // passed to its constructor.
    const auto& list = segment.getConfig().groups[0].objects;

    for (auto _ : state)
    {
        // Read once for all objects, so they are all appended at the same offset.
        const int fill = Link::Segment::loadFill(segment.getBase());
        int written = 0;
        for (const auto& object : list)
            written = Link::Segment::appendToBlock(object.audio, fill, input.data(), block, 0.5f);
        // Stored only after the last object is written, so the count never covers an object whose
        // samples are still to come. The value is the last append's result, which serves for all
        // because each had the same fill and length.
        Link::Segment::storeFill(segment.getBase(), fill + written);

        const int available = Link::Segment::loadFill(segment.getBase());
        for (const auto& object : list)
            std::copy(object.audio, object.audio + available, taken.begin());
        // Emptying the block here lets each iteration start again at offset 0.
        Link::Segment::storeFill(segment.getBase(), 0);
        benchmark::DoNotOptimize(taken.data());
    }
    // Counts one block of time however many objects there are, so 64 objects still stand for 512
    // samples and the figure falls as objects are added.
    state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(block) / sampleRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
    // Removes the segment by name, so it does not stay behind in the system after the run.
    SharedMemoryBlock::removeSegment(segment.getName());
}
BENCHMARK(BM_SegmentWriteAndTake)->Arg(2)->Arg(16)->Arg(64);

void BM_ConfigChangeEncodeDecode(benchmark::State& state)
{
    // Built once outside the loop; the timing covers only encoding, decoding and reading back the
    // configuration.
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

// Tests the condition first, so it returns true at once if there is nothing to wait for, and false
// when the deadline passes. The condition runs on the calling thread between messages and may do
// work of its own, as the registration benchmark's does.
bool pumpUntil(const std::function<bool()>& condition, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The argument makes the call return when the queue is empty, so the deadline is still
        // checked. The sleep comes only when no message was handled, so a burst is worked off
        // without pauses.
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An audio thread that takes the mutex once per 512-sample block (about 10 ms
// at 48 kHz, here every 0.5 ms) and keeps its longest and its total wait.
struct AudioThread
{
    // Starts the thread in the constructor's body, when all the members it reads are initialised.
    // The mutex and whatever the work function captures by reference must outlive this object.
    explicit AudioThread(std::mutex& m, std::function<void()> block = {}) : mutex(m), work(std::move(block))
    {
        thread = std::thread([this] {
            while (! stop.load())
            {
                // Taken before the lock and compared right after it, so the figure is the wait
                // alone and leaves out the work done while holding the mutex.
                const auto before = std::chrono::steady_clock::now();
                {
                    const std::lock_guard<std::mutex> guard(mutex);
                    const double waited =
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count();
                    // A separate load and store is enough because only this thread writes the
                    // value; it is atomic because report reads it from another thread.
                    worstUs = std::max(worstUs.load(), waited);
                    totalUs = totalUs.load() + waited;
                    // The work function is empty by default, and calling an empty std::function
                    // throws, hence the test. The work runs with the mutex held.
                    if (work)
                        work();
                }
                ++blocks;
                // Sleeps after the guard has gone, so other threads can take the mutex between
                // blocks.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ~AudioThread()
    {
        // The flag has to be set before the join, or the loop would never end. The join is needed
        // because destroying a std::thread that is still joinable ends the program.
        stop = true;
        thread.join();
    }
    void report(benchmark::State& state) const
    {
        state.counters["worst_wait_us"] = worstUs.load();
        // A total of 30 us over 20 blocks gives 1.5. Before the first block is counted the mean is
        // reported as 0, which avoids a division by zero.
        state.counters["mean_wait_us"] = blocks.load() > 0 ? totalUs.load() / double(blocks.load()) : 0.0;
    }

    std::mutex& mutex;
    std::function<void()> work;
    std::atomic<bool> stop { false };
    std::atomic<double> worstUs { 0.0 }, totalUs { 0.0 };
    std::atomic<long> blocks { 0 };
    std::thread thread;
};

// Gives the manager fixed answers. The benchmarks register it by raw pointer, so it has to live
// until its instance is unregistered.
struct ManagerHost : ConnectionManager::InstanceHost
{
    bool hasSourceBoundTo(std::int64_t) const override { return true; }
    bool runsAsAax() const override { return false; }
};

// One send per iteration registers, announces range(0) objects and leaves,
// against a main instance whose audio thread runs the intake meanwhile.
void BM_AudioWaitWhileSendsComeAndGo(benchmark::State& state)
{
    // Static because the library may call this function several times: the toolkit is initialised
    // on the first call and kept until the process ends.
    static const juce::ScopedJuceInitialiser_GUI juce;
    // Puts the low 20 bits of the process id under a fixed prefix: process 4660 (0x1234) gives
    // 0x50001234. The other connection benchmarks use other prefixes, so their values differ
    // within one process.
    const auto magic = 0x50000000u | (static_cast<std::uint32_t>(::getpid()) & 0xfffffu);
    int port = 0;
    auto manager = ConnectionManager::getOrCreate([&] {
        auto server = std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { magic, 0, 3000 });
        // The factory passes the port out as a side effect. The clients below need it to find this
        // server, and it stays 0 until this lambda has run.
        port = server->getPort();
        return server;
    });
    ManagerHost host;
    const int index = manager->registerInstance(&host);
    {
        std::int64_t position = 0;
        // Lives in an inner scope so that its destructor joins the thread before the instance is
        // unregistered. The position is declared ahead of it for the same reason: the thread
        // advances it by 512 with each block until the join.
        AudioThread audio(manager->getMutex(), [&] { manager->collectSendAudio(position += 512, 512, index); });
        for (auto _ : state)
        {
            // A new receiver for each iteration, so its count starts at 0 and one finished change
            // means this client's. It is declared before the client that points to it and is
            // therefore destroyed after it.
            struct Receiver : NSDK::MessageReceiver
            {
                void onRegistered(std::int64_t) override {}
                void onDisconnected() override {}
                void onUidGranted(std::int64_t) override {}
                void onInstanceNameConfirmed() override {}
                void onInstanceNameAssigned(const std::string&) override {}
                void onConfigMapped(const NSDK::InstanceConfig&) override {}
                void onConfigChangeStarted() override {}
                void onConfigChangeFinished() override { ++finished; }
                void onMessage(const std::string&, const std::string&) override {}
                void onAck(const std::string&, const std::string&) override {}
                void onRequest(const std::string&, const std::string&, std::string&) override {}
                void onConfigChangeText(std::string&) override {}
                int finished = 0;
            } receiver;
            auto client = std::make_unique<NSDK::Implementation>(&receiver, NSDK::ClientInfo { "bench send", "bench" },
                                                                 Link::ChannelConfig { magic, port });
            if (! pumpUntil([&] { return client->isRegistered(); }))
            {
                state.SkipWithError("the send did not register");
                // Leaves only the loop, so the audio thread is still joined and the instance still
                // unregistered.
                break;
            }
            client->setConfig(objects(static_cast<int>(state.range(0))));
            pumpUntil([&] { return receiver.finished == 1; });
            client.reset();
            // Waits until the manager has dropped the client, so sends of two iterations do not
            // overlap. Leaving is part of the measured time.
            pumpUntil([&] { return manager->getClients().empty(); });
        }
        // Must come inside the scope, while the audio thread object still exists.
        audio.report(state);
    }
    manager->unregisterInstance(index);
}
// Real time is used because much of an iteration is spent waiting and sleeping, which CPU time
// would hardly show.
BENCHMARK(BM_AudioWaitWhileSendsComeAndGo)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ignores the callbacks except the end of a configuration change, which it counts so that a
// waiting condition can poll for it.
struct QuietReceiver : NSDK::MessageReceiver
{
    void onRegistered(std::int64_t) override {}
    void onDisconnected() override {}
    void onUidGranted(std::int64_t) override {}
    void onInstanceNameConfirmed() override {}
    void onInstanceNameAssigned(const std::string&) override {}
    void onConfigMapped(const NSDK::InstanceConfig&) override {}
    void onConfigChangeStarted() override {}
    void onConfigChangeFinished() override { ++finished; }
    void onMessage(const std::string&, const std::string&) override {}
    void onAck(const std::string&, const std::string&) override {}
    void onRequest(const std::string&, const std::string&, std::string&) override {}
    void onConfigChangeText(std::string&) override {}
    int finished = 0;
    // Set by the benchmark, not by a callback: it records that this client's configuration has
    // been sent, so that it is sent only once.
    bool announced = false;
};

// This process's resident memory, MiB.
double residentMiB()
{
    long pages = 0, resident = 0;
    // The second number is the resident size in pages: 25600 pages of 4096 bytes make 100 MiB. If
    // the file cannot be opened or parsed, the result is 0.
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The highest resident memory this process has had, MiB.
double peakMiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives this value in KiB, so one division makes MiB. It is a high-water mark and never
    // falls, so a difference of two readings shows only growth beyond the earlier peak.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// range(0) sends of one object each register and announce their layout with a
// main plug-in of range(1) instances: from the first registration to the last
// configuration applied.
void BM_SendsRegisterAndConfigure(benchmark::State& state)
{
    static const juce::ScopedJuceInitialiser_GUI juce;
    const int numSends = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // Creating the server and registering the main instances is not timed; the clock starts
        // again just before the first client is made.
        state.PauseTiming();
        const auto magic = 0x51000000u | (static_cast<std::uint32_t>(::getpid()) & 0xfffffu);
        int port = 0;
        auto manager = ConnectionManager::getOrCreate([&] {
            auto server = std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { magic, 0, 3000 });
            port = server->getPort();
            return server;
        });
        std::vector<std::unique_ptr<ManagerHost>> hosts;
        std::vector<int> indices;
        for (int i = 0; i < state.range(1); ++i)
        {
            // Each host is allocated on its own, so the pointer given to the manager stays valid
            // when the vector grows.
            hosts.push_back(std::make_unique<ManagerHost>());
            indices.push_back(manager->registerInstance(hosts.back().get()));
        }
        // Declared before the clients, which hold raw pointers to the receivers, so on every way
        // out of the iteration the clients are destroyed first.
        std::vector<std::unique_ptr<QuietReceiver>> receivers;
        std::vector<std::unique_ptr<NSDK::Implementation>> clients;
        state.ResumeTiming();

        // All clients are made before the message loop is pumped here, so their registrations are
        // handled together rather than one after another.
        for (int k = 0; k < numSends; ++k)
        {
            receivers.push_back(std::make_unique<QuietReceiver>());
            clients.push_back(std::make_unique<NSDK::Implementation>(receivers.back().get(),
                                                                     NSDK::ClientInfo { "bench send", "bench" },
                                                                     Link::ChannelConfig { magic, port }));
        }
        // The condition also does the work: on each check it sends the configuration to clients
        // that have registered since the last one, and the announced flag prevents a second send.
        // It holds once every receiver has counted one finished change, with 120 seconds allowed
        // in place of the default 10.
        const bool registered = pumpUntil([&] {
            for (size_t k = 0; k < clients.size(); ++k)
                if (clients[k]->isRegistered() && ! receivers[k]->announced)
                {
                    clients[k]->setConfig(objects(1));
                    receivers[k]->announced = true;
                }
            return std::all_of(receivers.begin(), receivers.end(), [](const auto& r) { return r->finished == 1; });
        }, 120);
        if (! registered)
        {
            state.SkipWithError("the sends did not all register and configure");
            break;
        }

        state.PauseTiming();
        // The clients go first and the manager is given time to notice; then the instances are
        // unregistered, and the manager is released last because the calls before it still use it.
        clients.clear();
        pumpUntil([&] { return manager->getClients().empty(); });
        for (const int index : indices)
            manager->unregisterInstance(index);
        manager = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SendsRegisterAndConfigure)->Args({ 200, 1 })->Args({ 50, 2 })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One send announces range(0) objects to a main plug-in of one instance, then
// one object fewer: the process's resident memory grows by the intake's rings
// and the two ends' segments. Run it alone: its peak counter is the process's.
void BM_MemoryOfOneSend(benchmark::State& state)
{
    static const juce::ScopedJuceInitialiser_GUI juce;
    const auto magic = 0x52000000u | (static_cast<std::uint32_t>(::getpid()) & 0xfffffu);
    int port = 0;
    auto manager = ConnectionManager::getOrCreate([&] {
        auto server = std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { magic, 0, 3000 });
        port = server->getPort();
        return server;
    });
    ManagerHost host;
    const int index = manager->registerInstance(&host);
    // Taken after the manager and its instance exist, so their memory is not counted as the
    // send's.
    const double residentBefore = residentMiB(), peakBefore = peakMiB();
    double grown = 0.0, peak = 0.0, configureMs = 0.0;
    for (auto _ : state)
    {
        QuietReceiver receiver;
        NSDK::Implementation client(&receiver, { "bench send", "bench" }, { magic, port });
        if (! pumpUntil([&] { return client.isRegistered(); }))
        {
            state.SkipWithError("the send did not register");
            break;
        }
        client.setConfig(objects(static_cast<int>(state.range(0))));
        pumpUntil([&] { return receiver.finished == 1; });
        // Read while the client is still connected, since its segments and rings would otherwise
        // be on their way out.
        grown = residentMiB() - residentBefore;
        // And changes it by one object: the change is what a layout change costs.
        const auto start = std::chrono::steady_clock::now();
        client.setConfig(objects(static_cast<int>(state.range(0)) - 1));
        // Waits for 2 because the same receiver has already counted the first configuration. With
        // 256 objects, this change goes to 255.
        pumpUntil([&] { return receiver.finished == 2; });
        configureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Taken after both configurations, so the peak includes any moment in the change when old
        // and new memory existed together.
        peak = peakMiB() - peakBefore;
    }
    // These are plain values of the last iteration, not rates; they stay 0 if the send did not
    // register.
    state.counters["resident_MiB"] = grown;
    state.counters["peak_MiB"] = peak;
    state.counters["change_ms"] = configureMs;
    manager->unregisterInstance(index);
}
BENCHMARK(BM_MemoryOfOneSend)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the same audio thread while the rings of range(0) objects are
// made and freed with the mutex held, as a manager that rebuilds under its lock would.
void BM_AudioWaitWhileRingsAreMadeUnderTheMutex(benchmark::State& state)
{
    // Declared before the audio thread, so it is destroyed only after that thread has been joined.
    std::mutex mutex;
    AudioThread audio(mutex);
    for (auto _ : state)
    {
        {
            // The rings are declared after the guard and so destroyed before it: freeing them also
            // happens with the mutex held and adds to the wait being measured.
            const std::lock_guard<std::mutex> guard(mutex);
            std::vector<std::unique_ptr<AlignedRingBuffer>> rings;
            for (int j = 0; j < state.range(0); ++j)
                rings.push_back(std::make_unique<AlignedRingBuffer>(ConnectionManager::ringSamples, 0.0f));
            benchmark::DoNotOptimize(rings.data());
        }
        // The message thread does other work between two list changes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reads the counters while the thread still runs; it stops when the function returns.
    audio.report(state);
}
BENCHMARK(BM_AudioWaitWhileRingsAreMadeUnderTheMutex)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

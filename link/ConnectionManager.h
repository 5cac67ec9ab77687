#pragma once

#include "platform/AlignedRingBuffer.h"
#include "link/SharedSegmentLayout.h"
#include "framework/core/Signals.h"
#include "link/InstanceConfig.h"
#include "link/LinkServer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The main plug-in's process-wide registry of connected send plug-ins. One
// exists while at least one main instance lives; every instance shares it.
// It owns the link server, keeps one record per send client and per main
// instance, and takes the sends' audio in on the audio threads.
//
// Threads: construction, destruction, registration and every server handler
// run on the message thread. The audio threads' intake runs with `mutex`
// held, which also guards the records against the handlers' changes. The
// handlers make new rings and talk to sockets without that mutex, and take
// it only to swap prepared records in, so an audio block never waits for them.
// Only the audio threads change what is in the rings; only the message thread
// changes how many there are.
class ConnectionManager : public KZ::Receiver, public juce::ReferenceCountedObject
{
public:
    // A counted reference. Taking and dropping references is serialised with
    // the manager's creation, so a reference is never taken to a manager that
    // is being destroyed, and no two managers are made at once.
    class Ptr
    {
    public:
        Ptr() noexcept = default;
        Ptr(std::nullptr_t) noexcept {}
        Ptr(const Ptr& other) : object(other.object) { retain(object); }
        Ptr(Ptr&& other) noexcept : object(other.object) { other.object = nullptr; }
        Ptr& operator=(Ptr other) noexcept
        {
            std::swap(object, other.object);
            return *this;
        }
        ~Ptr() { release(object); }

        ConnectionManager* get() const noexcept { return object; }
        ConnectionManager* operator->() const noexcept { return object; }
        ConnectionManager& operator*() const noexcept { return *object; }
        explicit operator bool() const noexcept { return object != nullptr; }
        bool operator==(std::nullptr_t) const noexcept { return object == nullptr; }
        bool operator!=(std::nullptr_t) const noexcept { return object != nullptr; }

    private:
        friend class ConnectionManager;
        static void retain(ConnectionManager* manager);
        static void release(ConnectionManager* manager);
        ConnectionManager* object = nullptr;
    };

    enum SourceAutomationMode
    {
        automatedByMain = 0,
        automatedBySends = 1
    };

    // What the intake asks of a main instance.
    struct InstanceHost
    {
        virtual ~InstanceHost() = default;
        // Audio thread, manager mutex held: does a source of this instance take this send?
        virtual bool hasSourceBoundTo(std::int64_t uid) const = 0;
        // Hosts of that format give no play position; sends line up by their delays.
        virtual bool runsAsAax() const = 0;
    };

    struct SendClient
    {
        std::int64_t uid = 0;
        std::int64_t clientId = 0;
        juce::String instanceName;
        std::vector<Link::InstanceConfig::Group> groups;
        void* segment = nullptr;
        // Where the send's latest batch began, in samples after the start of
        // the chunk that took it in (before the instance's latency).
        std::int64_t delay = 0;
    };

    // The manager of this process, made with the default link server when there is none.
    static Ptr getOrCreate();
    // The same with another server (tests use their own channel).
    static Ptr getOrCreate(const std::function<std::unique_ptr<SNSDK::Server>()>& makeServer);
    // The manager of this process, or null.
    static ConnectionManager* getInstance() noexcept;

    ~ConnectionManager() override;

    int registerInstance(InstanceHost* host);
    void unregisterInstance(int index);
    int getNumInstances();

    int indexOfClient(std::int64_t uid) const;
    SendClient* clientAt(int position);
    SendClient* findClient(std::int64_t uid);
    const std::vector<SendClient>& getClients() const noexcept { return clients; }
    bool hasValidServer() const noexcept { return serverValid; }
    SNSDK::Server* getServer() noexcept { return server.get(); }

    void setSourceAutomationMode(int mode);
    int getSourceAutomationMode() const noexcept { return automationMode.load(); }

    // Message thread, when the instance is prepared: the send audio it reads
    // lags its own play position by `samples` (at most maxLatency), the longest
    // block the host will hand it. Every send then arrives exactly that late,
    // whichever of a send and this instance the host runs first in a period.
    void setInstanceLatency(int instanceIndex, int samples);
    int getInstanceLatency(int instanceIndex);

    // Audio thread, `mutex` held by the caller (the kernel's lock order): once
    // per chunk of numSamples at host play position `position`, before the
    // chunk's reads. Each batch a send wrote goes to the place of its own play
    // position in every instance's rings, so that no running order of the
    // host's threads moves it; samples once read are never read again.
    void collectSendAudio(std::int64_t position, int numSamples, int instanceIndex);
    // The same for a chunk the instance renders without its sends (its road
    // paused): its timeline goes on, and what belonged to the chunk is never heard.
    void skipSendAudio(std::int64_t position, int numSamples, int instanceIndex);
    // The chunk's stretch of one object of a send, `latency` samples behind the
    // chunk; what was read is gone. Silence for an unknown instance, send or object.
    void readInstanceAudio(int instanceIndex, std::int64_t uid, int objectIndex, float* destination, int count);

    std::mutex& getMutex() noexcept { return mutex; }

    // Per object, instance and send: the latency, the two batches of a send
    // that the host's order may hand over at once, and as much again.
    static constexpr int maxLatency = Link::Segment::blockSamples;
    static constexpr int ringSamples = 4 * Link::Segment::blockSamples;
    // The main plug-in has no more object slots: no instance takes in more
    // objects than this from all sends together.
    static constexpr int maxIntakeObjects = 256;
    // Chunks an instance remembers: a batch may have begun this many chunks ago.
    static constexpr int historyChunks = 8;
    // Batches of a send that were not on this instance's timeline before it
    // counts as running on a clock of its own (another process, a host that
    // gives sends no play position): then its batches queue in arrival order.
    static constexpr int batchesBeforeFreeRunning = 8;

    KZ::Sender<int> configurationChanged;
    KZ::Sender<> clientListChanged;
    KZ::Sender<std::int64_t, const juce::String&> instanceNameChanged;
    KZ::Sender<std::int64_t> clientRemoved;
    KZ::Sender<SourceAutomationMode> sourceAutomationModeChanged;

private:
    struct SendRingSet
    {
        std::vector<std::unique_ptr<AlignedRingBuffer>> rings;
        // Stream time right after the last batch placed: the next batch that
        // comes in arrival order goes on from here.
        std::int64_t arrivalEnd = 0;
        bool arrivalValid = false;
        int batchesSinceOnTimeline = batchesBeforeFreeRunning;
    };

    // One chunk an instance ran: its host play position and its stream time
    // (the instance's own count of samples it has rendered).
    struct ChunkRecord
    {
        std::int64_t position = 0;
        int length = 0;
        std::int64_t streamTime = 0;
    };

    using RingMap = std::map<std::int64_t, SendRingSet>;

    struct InstanceRecord
    {
        int index = 0;
        InstanceHost* host = nullptr;
        // Keyed by uid, one set per send client.
        RingMap rings;
        int latency = 0;
        // The chunk of the last step: reads take [chunkStart - latency, + chunkLength).
        std::int64_t chunkStart = 0;
        int chunkLength = 0;
        // Every ring sample of an earlier stream time has been read or cleared.
        std::int64_t clearedUntil = 0;
        bool hasRun = false;
        bool latencyChanged = false;
        std::array<ChunkRecord, historyChunks> history {};
        int historyCount = 0;
        int historyNewest = 0;
        // Where the batch being taken in starts in this instance's rings.
        std::int64_t batchStart = 0;
        bool batchPlaced = false;
    };

    explicit ConnectionManager(std::unique_ptr<SNSDK::Server> server);
    SendClient* clientById(std::int64_t clientId);
    void refreshSegment(SendClient& client);
    static SendRingSet makeRingSet(const SendClient& client);
    static int objectsOf(const SendClient& client);
    InstanceRecord* instanceWith(int index);

    // Audio thread, mutex held.
    void beginChunk(InstanceRecord& self, std::int64_t position, int numSamples);
    void placeBatch(InstanceRecord& record, SendRingSet& set, bool taking, std::int64_t headerPosition,
                    std::int64_t delay);
    static bool findOnTimeline(const InstanceRecord& record, std::int64_t headerPosition, std::int64_t& streamTime);
    static bool isRolling(const InstanceRecord& record);

    std::mutex mutex;
    std::unique_ptr<SNSDK::Server> server;
    bool serverValid = false;
    std::vector<SendClient> clients;
    int nextInstanceIndex = 0;
    std::vector<std::unique_ptr<InstanceRecord>> instances;
    std::atomic<int> automationMode { automatedByMain };
};

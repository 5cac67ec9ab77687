#pragma once

#include "platform/AlignedRingBuffer.h"
#include "framework/core/Signals.h"
#include "link/InstanceConfig.h"
#include "link/LinkServer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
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

    // Audio thread, `mutex` held by the caller (the kernel's lock order).
    void collectSendAudio(std::int64_t position, int instanceIndex);
    void readInstanceAudio(int instanceIndex, std::int64_t uid, int objectIndex, float* destination, int count);

    std::mutex& getMutex() noexcept { return mutex; }

    static constexpr int ringSamples = 1 << 19;
    // The main plug-in has no more object slots: no instance takes in more
    // objects than this from all sends together.
    static constexpr int maxIntakeObjects = 256;

    KZ::Sender<int> configurationChanged;
    KZ::Sender<> clientListChanged;
    KZ::Sender<std::int64_t, const juce::String&> instanceNameChanged;
    KZ::Sender<std::int64_t> clientRemoved;
    KZ::Sender<bool> sendsReady;
    KZ::Sender<SourceAutomationMode> sourceAutomationModeChanged;

private:
    struct SendRingSet
    {
        std::vector<std::unique_ptr<AlignedRingBuffer>> rings;
        int resyncCounter = 0;
    };

    struct InstanceRecord
    {
        int index = 0;
        InstanceHost* host = nullptr;
        // Keyed by uid; emptied on every list or configuration change.
        std::map<std::int64_t, SendRingSet> rings;
        std::int64_t lastPosition = 0;
        bool cleared = false;
    };

    using RingMap = std::map<std::int64_t, SendRingSet>;
    // New rings for every instance, made for a client list without the mutex.
    using PreparedRings = std::vector<std::pair<int, RingMap>>;

    explicit ConnectionManager(std::unique_ptr<SNSDK::Server> server);
    SendClient* clientById(std::int64_t clientId);
    void refreshSegment(SendClient& client);
    static RingMap makeRings(const std::vector<SendClient>& clients);
    PreparedRings prepareRings(const std::vector<SendClient>& clients) const;
    // Mutex held: puts the prepared rings in place; the old ones go back in
    // `prepared`, for the caller to free after unlocking.
    void swapInRings(PreparedRings& prepared);
    InstanceRecord* instanceWith(int index);

    std::mutex mutex;
    std::unique_ptr<SNSDK::Server> server;
    bool serverValid = false;
    std::vector<SendClient> clients;
    int nextInstanceIndex = 0;
    std::vector<std::unique_ptr<InstanceRecord>> instances;
    std::atomic<int> automationMode { automatedByMain };
};

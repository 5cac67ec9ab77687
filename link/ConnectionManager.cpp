#include "link/ConnectionManager.h"

#include "link/ServerImplementation.h"
#include "link/SharedSegmentLayout.h"

#include <algorithm>
#include <cstring>

namespace
{
// The manager of the process while it lives, and the lock that serialises its
// creation with every reference taken or dropped.
std::mutex lifetimeMutex;
ConnectionManager* current = nullptr;
} // namespace

void ConnectionManager::Ptr::retain(ConnectionManager* manager)
{
    if (manager == nullptr)
        return;
    const std::lock_guard<std::mutex> guard(lifetimeMutex);
    manager->incReferenceCount();
}

void ConnectionManager::Ptr::release(ConnectionManager* manager)
{
    if (manager == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> guard(lifetimeMutex);
        if (! manager->decReferenceCountWithoutDeleting())
            return;
        if (current == manager)
            current = nullptr;
    }
    // Unlocked: the server's shutdown talks to its clients.
    delete manager;
}

ConnectionManager::Ptr ConnectionManager::getOrCreate()
{
    return getOrCreate([] { return std::make_unique<SNSDK::SImplementation>(); });
}

ConnectionManager::Ptr ConnectionManager::getOrCreate(const std::function<std::unique_ptr<SNSDK::Server>()>& makeServer)
{
    const std::lock_guard<std::mutex> guard(lifetimeMutex);
    if (current == nullptr)
        current = new ConnectionManager(makeServer());
    Ptr reference;
    reference.object = current;
    current->incReferenceCount();
    return reference;
}

ConnectionManager* ConnectionManager::getInstance() noexcept
{
    const std::lock_guard<std::mutex> guard(lifetimeMutex);
    return current;
}

ConnectionManager::ConnectionManager(std::unique_ptr<SNSDK::Server> linkServer) : server(std::move(linkServer))
{
    serverValid = server != nullptr && server->isValid();
    if (! serverValid)
        return;

    // Every handler makes what it adds first, without the mutex (only this
    // thread changes `clients` and `instances`, so it reads them unlocked),
    // swaps it in under the mutex and frees what it replaced after it. Map
    // entries move in and out as node handles, which neither allocate nor free.
    server->clientRegistered.connect(this, [this](std::int64_t clientId, const SNSDK::ClientData& data) {
        SendClient client;
        client.uid = data.uid;
        client.clientId = clientId;
        refreshSegment(client);
        auto changed = clients;
        changed.push_back(client);
        std::vector<RingMap::node_type> entries;
        for (size_t i = 0; i < instances.size(); ++i)
        {
            RingMap one;
            one.emplace(client.uid, makeRingSet(client));
            entries.push_back(one.extract(client.uid));
        }
        const std::lock_guard<std::mutex> guard(mutex);
        std::swap(clients, changed);
        for (size_t i = 0; i < instances.size(); ++i)
        {
            auto result = instances[i]->rings.insert(std::move(entries[i]));
            if (! result.inserted)
                entries[i] = std::move(result.node);
        }
        clientListChanged();
    });
    server->clientShutdown.connect(this, [this](std::int64_t clientId) {
        const auto* leaving = clientById(clientId);
        if (leaving == nullptr)
            return;
        const auto uid = leaving->uid;
        auto changed = clients;
        changed.erase(changed.begin() + (leaving - clients.data()));
        std::vector<RingMap::node_type> gone;
        gone.reserve(instances.size());
        const std::lock_guard<std::mutex> guard(mutex);
        std::swap(clients, changed);
        for (auto& record : instances)
            if (auto entry = record->rings.extract(uid))
                gone.push_back(std::move(entry));
        clientListChanged();
        clientRemoved(uid);
    });
    server->instanceNameConfirmed.connect(this, [this](std::int64_t clientId, const std::string& name) {
        auto* client = clientById(clientId);
        if (client == nullptr)
            return;
        const auto utf8 = juce::String::fromUTF8(name.c_str());
        const std::lock_guard<std::mutex> guard(mutex);
        client->instanceName = utf8;
        refreshSegment(*client);
        instanceNameChanged(client->uid, client->instanceName);
    });
    server->uidGranted.connect(this, [this](std::int64_t clientId, std::int64_t uid) {
        auto* client = clientById(clientId);
        if (client == nullptr)
            return;
        // The rings are found by uid: they move to the new one.
        std::vector<RingMap::node_type> gone;
        gone.reserve(instances.size());
        const std::lock_guard<std::mutex> guard(mutex);
        const auto previous = client->uid;
        client->uid = uid;
        refreshSegment(*client);
        if (previous == uid)
            return;
        for (auto& record : instances)
            if (auto entry = record->rings.extract(previous))
            {
                entry.key() = uid;
                auto result = record->rings.insert(std::move(entry));
                if (! result.inserted)
                    gone.push_back(std::move(result.node));
            }
    });
    server->configReady.connect(this, [this](std::int64_t clientId, const Link::InstanceConfig& config) {
        auto* client = clientById(clientId);
        if (client == nullptr)
            return;
        // Only this send's rings change, and only by the objects it gained or
        // lost: the rings of the objects it keeps go on with what they hold.
        SendClient changed = *client;
        changed.groups = config.groups;
        const auto wanted = static_cast<size_t>(objectsOf(changed));
        struct Replacement
        {
            std::vector<std::unique_ptr<AlignedRingBuffer>> rings;
            size_t kept = 0;
        };
        std::vector<Replacement> replacements(instances.size());
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const auto found = instances[i]->rings.find(client->uid);
            const size_t held = found == instances[i]->rings.end() ? 0 : found->second.rings.size();
            auto& replacement = replacements[i];
            replacement.kept = std::min(held, wanted);
            replacement.rings.reserve(wanted);
            replacement.rings.resize(replacement.kept);
            for (size_t j = replacement.kept; j < wanted; ++j)
                replacement.rings.push_back(std::make_unique<AlignedRingBuffer>(ringSamples, 0.0f));
        }
        auto groups = config.groups;
        int position = 0;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            std::swap(client->groups, groups);
            refreshSegment(*client);
            for (size_t i = 0; i < instances.size(); ++i)
            {
                const auto found = instances[i]->rings.find(client->uid);
                if (found == instances[i]->rings.end())
                    continue;
                auto& replacement = replacements[i];
                for (size_t j = 0; j < replacement.kept; ++j)
                    replacement.rings[j] = std::move(found->second.rings[j]);
                std::swap(found->second.rings, replacement.rings);
            }
            position = indexOfClient(client->uid);
        }
        replacements.clear();
        configurationChanged(position);
    });
    // A configuration change swaps the send's segment in one locked step
    // (configReady), and the server keeps the old mapping until then: no
    // instance, and no other send, pauses for it.
}

ConnectionManager::~ConnectionManager()
{
    {
        const std::lock_guard<std::mutex> guard(lifetimeMutex);
        if (current == this)
            current = nullptr;
    }
    instances.clear();
    clients.clear();
    disconnectAll();
    server.reset();
}

int ConnectionManager::registerInstance(InstanceHost* host)
{
    auto record = std::make_unique<InstanceRecord>();
    record->host = host;
    for (const auto& client : clients)
        record->rings.emplace(client.uid, makeRingSet(client));
    const std::lock_guard<std::mutex> guard(mutex);
    record->index = nextInstanceIndex++;
    instances.push_back(std::move(record));
    return instances.back()->index;
}

void ConnectionManager::unregisterInstance(int index)
{
    std::unique_ptr<InstanceRecord> gone;
    const std::lock_guard<std::mutex> guard(mutex);
    const auto it = std::find_if(instances.begin(), instances.end(),
                                 [index](const std::unique_ptr<InstanceRecord>& r) { return r->index == index; });
    if (it == instances.end())
        return;
    gone = std::move(*it);
    instances.erase(it);
    // `gone` is declared before the guard: its rings are freed after unlocking.
}

int ConnectionManager::getNumInstances()
{
    const std::lock_guard<std::mutex> guard(mutex);
    return static_cast<int>(instances.size());
}

int ConnectionManager::indexOfClient(std::int64_t uid) const
{
    for (size_t i = 0; i < clients.size(); ++i)
        if (clients[i].uid == uid)
            return static_cast<int>(i);
    return -1;
}

ConnectionManager::SendClient* ConnectionManager::clientAt(int position)
{
    return position >= 0 && position < static_cast<int>(clients.size()) ? &clients[static_cast<size_t>(position)]
                                                                        : nullptr;
}

ConnectionManager::SendClient* ConnectionManager::findClient(std::int64_t uid)
{
    return clientAt(indexOfClient(uid));
}

ConnectionManager::SendClient* ConnectionManager::clientById(std::int64_t clientId)
{
    for (auto& client : clients)
        if (client.clientId == clientId)
            return &client;
    return nullptr;
}

void ConnectionManager::refreshSegment(SendClient& client)
{
    try
    {
        client.segment = server->getSharedMemoryBase(client.clientId);
    }
    catch (const std::out_of_range&)
    {
        client.segment = nullptr;
    }
}

int ConnectionManager::objectsOf(const SendClient& client)
{
    const auto objects = client.groups.empty() ? size_t(0) : client.groups.front().objects.size();
    return static_cast<int>(std::min<size_t>(objects, maxIntakeObjects));
}

ConnectionManager::SendRingSet ConnectionManager::makeRingSet(const SendClient& client)
{
    SendRingSet set;
    const int objects = objectsOf(client);
    set.rings.reserve(static_cast<size_t>(objects));
    for (int j = 0; j < objects; ++j)
        set.rings.push_back(std::make_unique<AlignedRingBuffer>(ringSamples, 0.0f));
    return set;
}

ConnectionManager::InstanceRecord* ConnectionManager::instanceWith(int index)
{
    for (auto& record : instances)
        if (record->index == index)
            return record.get();
    return nullptr;
}

void ConnectionManager::setSourceAutomationMode(int mode)
{
    automationMode = mode;
    juce::XmlElement message("automationMode");
    message.setAttribute("automationMode", mode == automatedBySends ? "pellis" : "tessaril");
    const auto text = message.toString().toStdString();
    // Sockets may block for seconds: never with the mutex the audio threads take.
    // The client list only changes on this (the message) thread.
    if (serverValid)
        for (const auto& client : std::vector<SendClient>(clients))
        {
            try
            {
                server->sendMessage(client.clientId, "automationMode", text, false);
            }
            catch (const std::out_of_range&)
            {
                // The client went away meanwhile: nothing to tell it.
            }
        }
    const std::lock_guard<std::mutex> guard(mutex);
    sourceAutomationModeChanged(mode == automatedBySends ? automatedBySends : automatedByMain);
}

void ConnectionManager::setInstanceLatency(int instanceIndex, int samples)
{
    const std::lock_guard<std::mutex> guard(mutex);
    if (auto* record = instanceWith(instanceIndex))
    {
        const int latency = std::clamp(samples, 0, maxLatency);
        // A new block size breaks the instance's timeline: its next chunk starts afresh.
        record->latencyChanged = record->latencyChanged || (record->hasRun && latency != record->latency);
        record->latency = latency;
    }
}

int ConnectionManager::getInstanceLatency(int instanceIndex)
{
    const std::lock_guard<std::mutex> guard(mutex);
    const auto* record = instanceWith(instanceIndex);
    return record != nullptr ? record->latency : 0;
}

namespace
{
// Ring slots of the stream time t: the rings' size is a power of two, so the
// mask also maps negative times.
constexpr std::int64_t slotMask = ConnectionManager::ringSamples - 1;
static_assert((ConnectionManager::ringSamples & slotMask) == 0, "the rings' size must be a power of two");

// What a writer may place ahead of the earliest time an instance still reads:
// the slots of the chunk it reads last may not be cleared yet.
constexpr std::int64_t placeableSamples = ConnectionManager::ringSamples - Link::Segment::blockSamples;

void clearSpan(float* ring, std::int64_t from, std::int64_t count) noexcept
{
    const auto start = static_cast<int>(from & slotMask);
    const auto first = static_cast<int>(std::min<std::int64_t>(count, ConnectionManager::ringSamples - start));
    std::memset(ring + start, 0, sizeof(float) * static_cast<size_t>(first));
    if (count > first)
        std::memset(ring, 0, sizeof(float) * static_cast<size_t>(count - first));
}

// Copies count samples of a send's block to stream time t, the part inside
// [windowStart, windowStart + placeableSamples) only.
void writeSpan(float* ring, std::int64_t t, const float* samples, int count, std::int64_t windowStart) noexcept
{
    const std::int64_t skip = std::max<std::int64_t>(0, windowStart - t);
    const std::int64_t end = std::min<std::int64_t>(t + count, windowStart + placeableSamples);
    if (skip >= count || end <= t + skip)
        return;
    const std::int64_t from = t + skip;
    const auto total = static_cast<int>(end - from);
    const auto start = static_cast<int>(from & slotMask);
    const int first = std::min(total, ConnectionManager::ringSamples - start);
    Link::Segment::takeSamples(samples + skip, ring + start, first);
    if (total > first)
        Link::Segment::takeSamples(samples + skip + first, ring, total - first);
}
} // namespace

bool ConnectionManager::isRolling(const InstanceRecord& record)
{
    if (record.historyCount < 2)
        return false;
    const auto& newest = record.history[static_cast<size_t>(record.historyNewest)];
    const auto& before = record.history[static_cast<size_t>((record.historyNewest + historyChunks - 1) % historyChunks)];
    return static_cast<__int128>(before.position) + before.length == newest.position;
}

bool ConnectionManager::findOnTimeline(const InstanceRecord& record, std::int64_t headerPosition,
                                       std::int64_t& streamTime)
{
    if (record.historyCount == 0)
        return false;
    // The batch's first sample is placed where that play position was (or,
    // for an instance the host has not run yet in this period, will be)
    // rendered. A play head that stood still names several places: then the
    // position tells nothing.
    bool found = false, ambiguous = false;
    std::int64_t first = 0;
    const auto consider = [&](__int128 position, std::int64_t length, std::int64_t start) {
        const __int128 offset = static_cast<__int128>(headerPosition) - position;
        if (offset < 0 || offset >= length)
            return;
        const std::int64_t t = start + static_cast<std::int64_t>(offset);
        if (! found)
            first = t;
        else if (t != first)
            ambiguous = true;
        found = true;
    };
    for (int k = 0; k < record.historyCount; ++k)
    {
        const auto& chunk = record.history[static_cast<size_t>((record.historyNewest + historyChunks - k) % historyChunks)];
        consider(chunk.position, chunk.length, chunk.streamTime);
    }
    const auto& newest = record.history[static_cast<size_t>(record.historyNewest)];
    consider(static_cast<__int128>(newest.position) + newest.length, Link::Segment::blockSamples,
             newest.streamTime + newest.length);
    if (! found || ambiguous)
        return false;
    streamTime = first;
    return true;
}

void ConnectionManager::beginChunk(InstanceRecord& self, std::int64_t position, int numSamples)
{
    const std::int64_t start = self.chunkStart + self.chunkLength;
    self.chunkStart = start;
    self.chunkLength = numSamples;
    self.historyNewest = (self.historyNewest + 1) % historyChunks;
    self.history[static_cast<size_t>(self.historyNewest)] = { position, numSamples, start };
    self.historyCount = std::min(self.historyCount + 1, historyChunks);

    // What passed unread (objects no source reads) is cleared, so a ring never
    // holds a sample of an earlier turn round it. Another latency moves the
    // reads: everything goes, and the batches that follow start afresh.
    const std::int64_t readFrom = start - self.latency;
    for (auto& [uid, set] : self.rings)
    {
        for (auto& ring : set.rings)
        {
            if (self.latencyChanged)
                std::memset(ring->data(), 0, sizeof(float) * static_cast<size_t>(ringSamples));
            else if (self.hasRun && readFrom > self.clearedUntil)
                clearSpan(ring->data(), self.clearedUntil,
                          std::min<std::int64_t>(readFrom - self.clearedUntil, ringSamples));
        }
        if (self.latencyChanged)
            set.arrivalValid = false;
    }
    self.latencyChanged = false;
    self.hasRun = true;
    self.clearedUntil = readFrom;
}

void ConnectionManager::placeBatch(InstanceRecord& record, SendRingSet& set, bool taking,
                                   std::int64_t headerPosition, std::int64_t delay)
{
    // The first chunk of this instance that will still hear the batch: the
    // taking instance's current one, any other's next.
    const std::int64_t chunk = record.chunkStart + (taking ? 0 : record.chunkLength);
    const std::int64_t windowStart = chunk - record.latency;
    record.batchPlaced = false;

    std::int64_t t = 0;
    if (findOnTimeline(record, headerPosition, t))
    {
        t += delay;
        set.batchesSinceOnTimeline = 0;
    }
    else
    {
        const bool followsThisPlayHead = set.batchesSinceOnTimeline < batchesBeforeFreeRunning;
        if (followsThisPlayHead)
            ++set.batchesSinceOnTimeline;
        // A send that follows this play head but whose batch fits nowhere on
        // it began before the play head last broke off: it is dropped.
        if (followsThisPlayHead && isRolling(record))
            return;
        // Otherwise batches follow each other as they come, from the chunk that hears them first.
        t = set.arrivalValid && set.arrivalEnd >= windowStart ? set.arrivalEnd : chunk + delay;
    }
    if (t >= windowStart + placeableSamples)
        return;
    record.batchStart = t;
    record.batchPlaced = true;
}

void ConnectionManager::collectSendAudio(std::int64_t position, int numSamples, int instanceIndex)
{
    auto* self = instanceWith(instanceIndex);
    if (self == nullptr)
        return;
    beginChunk(*self, position, std::clamp(numSamples, 0, Link::Segment::blockSamples));
    if (clients.empty())
        return;

    const bool aax = self->host != nullptr && self->host->runsAsAax();
    std::int64_t maxDelay = 0;
    if (aax)
        for (const auto& client : clients)
            if (client.segment != nullptr)
                maxDelay = std::max<std::int64_t>(
                    maxDelay, static_cast<std::int32_t>(Link::Segment::loadInt64(client.segment, Link::Segment::delayOffset)));

    for (auto& client : clients)
    {
        if (client.uid == 0 || client.groups.empty() || client.segment == nullptr || self->host == nullptr
            || ! self->host->hasSourceBoundTo(client.uid))
            continue;
        std::int32_t word = Link::Segment::loadFillWord(client.segment);
        int count = Link::Segment::fillOf(word);
        if (count == 0)
            continue;

        // The header stays as it is while the fill is not 0: the send only
        // rewrites it when it starts a new batch.
        const auto headerPosition = Link::Segment::loadInt64(client.segment, Link::Segment::positionOffset);
        const std::int64_t d =
            aax ? maxDelay - static_cast<std::int32_t>(Link::Segment::loadInt64(client.segment, Link::Segment::delayOffset))
                : 0;
        for (auto& record : instances)
        {
            record->batchPlaced = false;
            const auto found = record->rings.find(client.uid);
            if (found != record->rings.end() && ! found->second.rings.empty())
                placeBatch(*record, found->second, record.get() == self, headerPosition, d);
        }

        // Takes exactly what the fill announced and empties the fill only if
        // the send appended nothing meanwhile; what it appended is taken too.
        // The fill grows on every retry, so at most one block's worth is read.
        const auto& objects = client.groups.front().objects;
        int taken = 0;
        for (;;)
        {
            for (auto& record : instances)
            {
                if (! record->batchPlaced)
                    continue;
                auto& set = record->rings.find(client.uid)->second;
                const std::int64_t windowStart =
                    record->chunkStart + (record.get() == self ? 0 : record->chunkLength) - record->latency;
                const size_t rings = std::min(set.rings.size(), objects.size());
                for (size_t j = 0; j < rings; ++j)
                    if (objects[j].audio != nullptr)
                        writeSpan(set.rings[j]->data(), record->batchStart + taken, objects[j].audio + taken,
                                  count - taken, windowStart);
            }
            for (const auto& object : objects)
                if (object.audio != nullptr)
                    std::memset(object.audio + taken, 0, sizeof(float) * static_cast<size_t>(count - taken));
            taken = count;
            if (Link::Segment::exchangeFill(client.segment, word, 0))
                break;
            const int grown = Link::Segment::fillOf(word);
            // An honest send never shrinks the fill; a damaged header ends the batch.
            if (grown <= taken)
            {
                Link::Segment::storeFill(client.segment, 0);
                break;
            }
            count = grown;
        }

        for (auto& record : instances)
            if (record->batchPlaced)
            {
                auto& set = record->rings.find(client.uid)->second;
                set.arrivalEnd = record->batchStart + taken;
                set.arrivalValid = true;
            }
        if (self->batchPlaced)
            client.delay = std::clamp<std::int64_t>(self->batchStart - self->chunkStart, 0, ringSamples);
    }
}

void ConnectionManager::skipSendAudio(std::int64_t position, int numSamples, int instanceIndex)
{
    if (auto* self = instanceWith(instanceIndex))
        beginChunk(*self, position, std::clamp(numSamples, 0, Link::Segment::blockSamples));
}

void ConnectionManager::readInstanceAudio(int instanceIndex, std::int64_t uid, int objectIndex, float* destination,
                                          int count)
{
    if (count <= 0)
        return;
    auto* record = instanceWith(instanceIndex);
    if (record != nullptr)
    {
        const auto found = record->rings.find(uid);
        if (found != record->rings.end() && objectIndex >= 0
            && objectIndex < static_cast<int>(found->second.rings.size()))
        {
            // Read once: the samples are cleared behind the read.
            float* ring = found->second.rings[static_cast<size_t>(objectIndex)]->data();
            const int length = static_cast<int>(std::min<std::int64_t>(count, placeableSamples));
            const std::int64_t from = record->chunkStart - record->latency;
            const auto start = static_cast<int>(from & slotMask);
            const int first = std::min(length, ringSamples - start);
            std::memcpy(destination, ring + start, sizeof(float) * static_cast<size_t>(first));
            std::memcpy(destination + first, ring, sizeof(float) * static_cast<size_t>(length - first));
            clearSpan(ring, from, length);
            std::fill(destination + length, destination + count, 0.0f);
            return;
        }
    }
    std::fill(destination, destination + count, 0.0f);
}

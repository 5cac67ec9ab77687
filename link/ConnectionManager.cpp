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

    // Every handler makes the rings of the changed list first, without the
    // mutex, swaps them in under it and frees the old ones after it.
    server->clientRegistered.connect(this, [this](std::int64_t clientId, const SNSDK::ClientData& data) {
        SendClient client;
        client.uid = data.uid;
        client.clientId = clientId;
        refreshSegment(client);
        auto changed = clients;
        changed.push_back(client);
        auto prepared = prepareRings(changed);
        const std::lock_guard<std::mutex> guard(mutex);
        clients.push_back(client);
        swapInRings(prepared);
        clientListChanged();
    });
    server->clientShutdown.connect(this, [this](std::int64_t clientId) {
        if (clientById(clientId) == nullptr)
            return;
        auto changed = clients;
        changed.erase(std::find_if(changed.begin(), changed.end(),
                                   [clientId](const SendClient& c) { return c.clientId == clientId; }));
        auto prepared = prepareRings(changed);
        const std::lock_guard<std::mutex> guard(mutex);
        const auto it = std::find_if(clients.begin(), clients.end(),
                                     [clientId](const SendClient& c) { return c.clientId == clientId; });
        const auto uid = it->uid;
        clients.erase(it);
        swapInRings(prepared);
        clientListChanged();
        clientRemoved(uid);
    });
    server->instanceNameConfirmed.connect(this, [this](std::int64_t clientId, const std::string& name) {
        auto* client = clientById(clientId);
        if (client == nullptr)
            return;
        const std::lock_guard<std::mutex> guard(mutex);
        client->instanceName = juce::String::fromUTF8(name.c_str());
        refreshSegment(*client);
        instanceNameChanged(client->uid, client->instanceName);
    });
    server->uidGranted.connect(this, [this](std::int64_t clientId, std::int64_t uid) {
        auto* client = clientById(clientId);
        if (client == nullptr)
            return;
        // The rings are found by uid.
        auto changed = clients;
        changed[static_cast<size_t>(client - clients.data())].uid = uid;
        auto prepared = prepareRings(changed);
        const std::lock_guard<std::mutex> guard(mutex);
        client->uid = uid;
        refreshSegment(*client);
        swapInRings(prepared);
    });
    server->configReady.connect(this, [this](std::int64_t clientId, const Link::InstanceConfig& config) {
        auto* client = clientById(clientId);
        if (client == nullptr)
            return;
        auto changed = clients;
        changed[static_cast<size_t>(client - clients.data())].groups = config.groups;
        auto prepared = prepareRings(changed);
        int position = 0;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            client->groups = config.groups;
            refreshSegment(*client);
            swapInRings(prepared);
            position = indexOfClient(client->uid);
        }
        prepared.clear();
        configurationChanged(position);
    });
    server->configChangeBegin.connect(this, [this] { sendsReady(false); });
    server->configChangeEnd.connect(this, [this] { sendsReady(true); });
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
    record->rings = makeRings(clients);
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

ConnectionManager::RingMap ConnectionManager::makeRings(const std::vector<SendClient>& list)
{
    // The 2 MiB rings are made and zeroed here, never with the mutex held.
    RingMap rings;
    int objectsLeft = maxIntakeObjects;
    for (const auto& client : list)
    {
        auto& set = rings[client.uid];
        const int objects = client.groups.empty() ? 0 : static_cast<int>(client.groups.front().objects.size());
        const int made = std::clamp(objects, 0, objectsLeft);
        objectsLeft -= made;
        for (int j = 0; j < made; ++j)
            set.rings.push_back(std::make_unique<AlignedRingBuffer>(ringSamples, 0.0f));
        set.resyncCounter = 1;
    }
    return rings;
}

ConnectionManager::PreparedRings ConnectionManager::prepareRings(const std::vector<SendClient>& list) const
{
    // Only the message thread changes `instances`, so it is read here unlocked.
    PreparedRings prepared;
    for (const auto& record : instances)
        prepared.emplace_back(record->index, makeRings(list));
    return prepared;
}

void ConnectionManager::swapInRings(PreparedRings& prepared)
{
    for (auto& [index, rings] : prepared)
        if (auto* record = instanceWith(index))
            std::swap(record->rings, rings);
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

void ConnectionManager::collectSendAudio(std::int64_t position, int instanceIndex)
{
    if (clients.empty())
        return;
    auto* self = instanceWith(instanceIndex);
    if (self == nullptr)
        return;

    // A standing play head clears the rings once per stop.
    if (self->lastPosition == position)
    {
        if (! self->cleared)
        {
            self->cleared = true;
            for (auto& [uid, set] : self->rings)
                for (auto& ring : set.rings)
                    std::memset(ring->data(), 0, sizeof(float) * static_cast<size_t>(ring->getSize()));
        }
    }
    else
        self->cleared = false;
    self->lastPosition = position;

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
        // A delay past the ring would wrap onto samples still unread. Another process
        // wrote the header: any position must clamp, never overflow on the way there.
        const auto wanted = static_cast<__int128>(headerPosition) - position + d;
        client.delay = static_cast<std::int64_t>(
            std::clamp<__int128>(wanted, 0, ringSamples - 2 * Link::Segment::blockSamples));

        // Takes exactly what the fill announced and empties the fill only if
        // the send appended nothing meanwhile; what it appended is taken too.
        // The fill grows on every retry, so at most one block's worth is read.
        const auto& objects = client.groups.front().objects;
        int taken = 0;
        for (;;)
        {
            for (auto& record : instances)
            {
                auto found = record->rings.find(client.uid);
                if (found == record->rings.end())
                    continue;
                auto& set = found->second;
                // The rings were made on the message thread with the configuration.
                const size_t rings = std::min(set.rings.size(), objects.size());
                for (size_t j = 0; j < rings; ++j)
                    if (objects[j].audio != nullptr)
                        set.rings[j]->write(objects[j].audio + taken, count - taken);
                set.resyncCounter = 0;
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

        auto own = self->rings.find(client.uid);
        if (own != self->rings.end())
        {
            auto& set = own->second;
            if (set.resyncCounter == 0)
                for (auto& ring : set.rings)
                    ring->setReadPosition(static_cast<int>(
                        (ring->getWritePosition() - client.delay - taken) % ringSamples));
            ++set.resyncCounter;
        }
    }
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
            found->second.rings[static_cast<size_t>(objectIndex)]->read(destination, count, true);
            return;
        }
    }
    std::fill(destination, destination + count, 0.0f);
}

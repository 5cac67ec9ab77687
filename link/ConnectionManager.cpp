#include "link/ConnectionManager.h"

#include "link/ServerImplementation.h"
#include "link/SharedSegmentLayout.h"

#include <algorithm>
#include <cstring>

namespace
{
// The manager of the process while it lives. Processors are built and
// destroyed on the message thread, so creation needs no guard.
ConnectionManager* current = nullptr;
} // namespace

ConnectionManager::Ptr ConnectionManager::getOrCreate()
{
    return getOrCreate([] { return std::make_unique<SNSDK::SImplementation>(); });
}

ConnectionManager::Ptr ConnectionManager::getOrCreate(const std::function<std::unique_ptr<SNSDK::Server>()>& makeServer)
{
    if (current == nullptr)
        current = new ConnectionManager(makeServer());
    return Ptr(current);
}

ConnectionManager* ConnectionManager::getInstance() noexcept
{
    return current;
}

ConnectionManager::ConnectionManager(std::unique_ptr<SNSDK::Server> linkServer) : server(std::move(linkServer))
{
    serverValid = server != nullptr && server->isValid();
    if (! serverValid)
        return;

    server->clientRegistered.connect(this, [this](std::int64_t clientId, const SNSDK::ClientData& data) {
        const std::lock_guard<std::mutex> guard(mutex);
        SendClient client;
        client.uid = data.uid;
        client.clientId = clientId;
        clients.push_back(client);
        refreshSegment(clients.back());
        clientListChanged();
    });
    server->clientShutdown.connect(this, [this](std::int64_t clientId) {
        if (clientById(clientId) == nullptr)
            return;
        const std::lock_guard<std::mutex> guard(mutex);
        const auto it = std::find_if(clients.begin(), clients.end(),
                                     [clientId](const SendClient& c) { return c.clientId == clientId; });
        const auto uid = it->uid;
        clients.erase(it);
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
        const std::lock_guard<std::mutex> guard(mutex);
        client->uid = uid;
        refreshSegment(*client);
        // The rings are found by uid.
        rebuildAllRings();
    });
    server->configReady.connect(this, [this](std::int64_t clientId, const Link::InstanceConfig& config) {
        auto* client = clientById(clientId);
        if (client == nullptr)
            return;
        int position = 0;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            client->groups = config.groups;
            refreshSegment(*client);
            rebuildAllRings();
            position = indexOfClient(client->uid);
        }
        configurationChanged(position);
    });
    server->configChangeBegin.connect(this, [this] { sendsReady(false); });
    server->configChangeEnd.connect(this, [this] { sendsReady(true); });
    // Runs with the mutex held (the handlers emit it under the lock).
    clientListChanged.connect(this, [this] { rebuildAllRings(); });
}

ConnectionManager::~ConnectionManager()
{
    if (current == this)
        current = nullptr;
    instances.clear();
    clients.clear();
    disconnectAll();
    server.reset();
}

int ConnectionManager::registerInstance(InstanceHost* host)
{
    const std::lock_guard<std::mutex> guard(mutex);
    auto record = std::make_unique<InstanceRecord>();
    record->index = nextInstanceIndex++;
    record->host = host;
    rebuildRings(*record);
    instances.push_back(std::move(record));
    return instances.back()->index;
}

void ConnectionManager::unregisterInstance(int index)
{
    const std::lock_guard<std::mutex> guard(mutex);
    instances.erase(std::remove_if(instances.begin(), instances.end(),
                                   [index](const std::unique_ptr<InstanceRecord>& r) { return r->index == index; }),
                    instances.end());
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

void ConnectionManager::rebuildRings(InstanceRecord& record)
{
    // Message thread, mutex held: the audio threads only ever use what is here.
    record.rings.clear();
    for (const auto& client : clients)
    {
        auto& set = record.rings[client.uid];
        const size_t objects = client.groups.empty() ? 0 : client.groups.front().objects.size();
        for (size_t j = 0; j < objects; ++j)
            set.rings.push_back(std::make_unique<AlignedRingBuffer>(ringSamples, 0.0f));
        set.resyncCounter = 1;
    }
}

void ConnectionManager::rebuildAllRings()
{
    for (auto& record : instances)
        rebuildRings(*record);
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
    const std::lock_guard<std::mutex> guard(mutex);
    automationMode = mode;
    juce::XmlElement message("automationMode");
    message.setAttribute("automationMode", mode == automatedBySends ? "pellis" : "tessaril");
    const auto text = message.toString().toStdString();
    if (serverValid)
        for (const auto& client : clients)
            server->sendMessage(client.clientId, "automationMode", text, false);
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

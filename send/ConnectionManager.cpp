#include "send/ConnectionManager.h"

#include "framework/core/AudioParameter.h"
#include "framework/core/PluginStateHandler.h"
#include "link/ClientImplementation.h"
#include "link/LinkMessages.h"
#include "link/SharedSegmentLayout.h"
#include "platform/VectorMath.h"
#include "send/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pellis
{
namespace Segment = Link::Segment;

namespace
{
const juce::Identifier& nsdkKey() { static const juce::Identifier id { "nsdk" }; return id; }
const juce::Identifier& instanceNameField() { static const juce::Identifier id { "instancename" }; return id; }
const juce::Identifier& uidField() { static const juce::Identifier id { "uid" }; return id; }

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

// One group, unnamed, flow 1, objects "1".."N".
NSDK::InstanceConfig makeLayout(int numObjects)
{
    NSDK::InstanceConfig config;
    config.groups.emplace_back();
    auto& group = config.groups.back();
    group.flow = 1;
    group.objects.resize(static_cast<size_t>(numObjects));
    for (int i = 0; i < numObjects; ++i)
        group.objects[static_cast<size_t>(i)].name = std::to_string(i + 1);
    return config;
}
} // namespace

ConnectionManager::ConnectionManager(PluginProcessor& processor, Link::ChannelConfig channel)
    : KZ::PluginStateDataSource(processor.stateHandler.get()), owner(processor)
{
    sendRamp.setSampleRate(44100.0f);
    sendRamp.setTarget(0.0f, 0.0f, true);
    // From here on the client looks for the main plug-in on its own timer.
    client = std::make_unique<NSDK::Implementation>(this, NSDK::ClientInfo { "tessaril send", "morvane audio" },
                                                    channel);
    gainParameter = owner.findParameter("gain");
    instanceName = owner.getTrackName();
    // The host changes the layout on a thread of its own; the announcement
    // (on the message thread) reads this copy of it.
    inputChannels = owner.getTotalNumInputChannels();
    owner.channelsChanged.connect(this, [this] { inputChannels = owner.getTotalNumInputChannels(); });
    owner.trackPropertiesChanged.connect(this, [this] { setInstanceName(owner.getTrackName()); });
    startTimer(layoutPollMs);
}

ConnectionManager::~ConnectionManager()
{
    stopTimer();
    releaseLinkHold();
    dropSegment();
    // Its destruction tells the main plug-in that this send is gone.
    client.reset();
}

void ConnectionManager::holdForLink() noexcept
{
    if (! owner.isNonRealtime() || offlineHold.exchange(true))
        return;
    holdSinceMs = std::max<juce::uint32>(1, juce::Time::getMillisecondCounter());
    owner.getKernel().holdAudio();
}

void ConnectionManager::releaseLinkHold() noexcept
{
    if (offlineHold.exchange(false))
        owner.getKernel().releaseAudio();
}

void ConnectionManager::blockHeld() noexcept
{
    // A host that renders offline on the message thread cannot wait for the
    // link: nothing would answer until the block is done.
    if (juce::MessageManager::existsAndIsCurrentThread())
        releaseLinkHold();
}

void ConnectionManager::dropSegment()
{
    audioEnabled = false;
    const std::lock_guard<std::mutex> guard(segmentLock);
    segmentBase = nullptr;
    numObjects = 0;
    streamingObjects = 0;
}

void ConnectionManager::setInstanceName(const juce::String& name)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        instanceName = name;
        if (client != nullptr && client->isRegistered())
            client->setInstanceName(name.toStdString());
    }
    instanceNameChanged(name);
}

juce::String ConnectionManager::getInstanceName() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return instanceName;
}

std::int64_t ConnectionManager::getUid() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return uid;
}

bool ConnectionManager::announceChannelLayout(bool takeLock)
{
    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
    if (takeLock)
        guard.lock();
    if (client == nullptr || ! client->isRegistered())
        return false;
    const int inputs = inputChannels.load();
    if (inputs < 1 || inputs > maxObjects)
        return false;
    // Offline, blocks the send cannot hand over would be missing from the
    // bounce: the audio waits for the new segment, as it waits for a state.
    holdForLink();
    client->setConfig(makeLayout(inputs));
    announcedObjects = inputs;
    return true;
}

void ConnectionManager::channelLayoutChanged(int numInputs) noexcept
{
    if (numInputs != streamingObjects.load())
    {
        audioEnabled = false;
        // The blocks after this one wait (offline) until the new layout is mapped.
        if (registered.load())
            holdForLink();
    }
    layoutChangePending = true;
}

void ConnectionManager::timerCallback()
{
    // A main plug-in that never answers must not stall a bounce block after block.
    if (offlineHold.load() && juce::Time::getMillisecondCounter() - holdSinceMs.load() > maxLinkHoldMs)
        releaseLinkHold();
    if (! layoutChangePending.exchange(false))
        return;
    bool announced = false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The first block always reports its layout: the one announced at registration needs no new segment.
        if (announcedObjects != inputChannels.load())
            announced = announceChannelLayout(false);
    }
    // Nothing went out, so no configuration will open the gate again; the
    // object count check still keeps a mismatched layout from being written.
    if (! announced)
    {
        audioEnabled = true;
        releaseLinkHold();
    }
}

bool ConnectionManager::pushAudioBlock(const std::vector<AlignedRingBuffer>& channels, int numInputs,
                                       int numSamples) noexcept
{
    if (! registered.load() || ! audioEnabled.load())
        return false;
    std::unique_lock<std::mutex> guard(segmentLock, std::try_to_lock);
    if (! guard.owns_lock() || segmentBase == nullptr || numObjects < 1 || numObjects != numInputs
        || numObjects > static_cast<int>(channels.size()))
        return false;

    const int n = std::clamp(numSamples, 0, Segment::blockSamples);
    const float gainDb = gainParameter != nullptr ? gainParameter->getConvertedValue() : 0.0f;
    const float gain = std::pow(10.0f, 0.05f * gainDb);
    const double rate = owner.getSampleRate() > 0.0 ? owner.getSampleRate() : owner.getLastSampleRate();
    sendRamp.setSampleRate(static_cast<float>(rate));
    // Re-targeted only when the gain moved, so the glide is linear and lands on it.
    if (gain != sendTarget)
    {
        sendRamp.setTarget(gain, sendGlideSeconds);
        sendTarget = gain;
    }
    float* ramp = rampBuffer.data();
    sendRamp.fill(ramp, n);

    // The fill comes from the reader's process too: appendBatch keeps it inside a block.
    const auto beginBatch = [this] {
        juce::int64 blockStart = 0;
        if (owner.wrapperType != juce::AudioProcessor::wrapperType_AAX)
            if (auto* playHead = owner.getPlayHead())
                if (const auto position = playHead->getPosition())
                    if (const auto samples = position->getTimeInSamples())
                        // The host's position is its block's: a chunk further in starts later.
                        blockStart = *samples + owner.getKernel().getOffsetInHostBlock();
        Segment::storeInt64(segmentBase, Segment::positionOffset, blockStart);
        Segment::storeInt64(segmentBase, Segment::delayOffset, owner.getKernel().getSampleDelay());
        for (int c = 0; c < numObjects; ++c)
            std::memset(objectAudio[static_cast<size_t>(c)], 0, Segment::blockBytes);
    };
    // Samples beyond the end of a block are dropped until the reader takes the block.
    // What the track carries beyond any signal (NaN, infinities, absurd levels) stays out of the renderer.
    const auto write = [&](int offset, int count) {
        for (int c = 0; c < numObjects; ++c)
        {
            float* block = objectAudio[static_cast<size_t>(c)] + offset;
            Platform::multiply(channels[static_cast<size_t>(c)].data(), ramp, block, count);
            Segment::takeSamples(block, block, count);
        }
    };
    Segment::appendBatch(segmentBase, n, beginBatch, write);
    return true;
}

void ConnectionManager::onRegistered(std::int64_t newUid)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        uid = newUid;
        if (instanceName.isNotEmpty())
            client->setInstanceName(instanceName.toStdString());
        announcedObjects = 0;
    }
    registered = true;
    announceChannelLayout(true);
}

void ConnectionManager::onDisconnected()
{
    // The mapping stays as it is; the client reconnects by itself.
    registered = false;
    releaseLinkHold();
}

void ConnectionManager::onUidGranted(std::int64_t grantedUid)
{
    const std::lock_guard<std::mutex> guard(lock);
    uid = grantedUid;
}

void ConnectionManager::onInstanceNameConfirmed()
{
    const auto name = getInstanceName();
    instanceNameChanged(name);
    owner.markStateChanged();
}

void ConnectionManager::onInstanceNameAssigned(const std::string& name)
{
    const auto assigned = fromUtf8(name);
    {
        const std::lock_guard<std::mutex> guard(lock);
        instanceName = assigned;
    }
    instanceNameChanged(assigned);
    owner.markStateChanged();
}

void ConnectionManager::onConfigMapped(const NSDK::InstanceConfig& config)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        groups = config.groups;
    }
    void* base = client->getSharedMemoryBase();
    const std::lock_guard<std::mutex> guard(segmentLock);
    segmentBase = nullptr;
    numObjects = 0;
    streamingObjects = 0;
    if (base == nullptr || config.groups.empty())
        return;
    // Only a mapping whose every block is there is written to.
    const auto& objects = config.groups.front().objects;
    if (objects.empty() || objects.size() > static_cast<size_t>(maxObjects))
        return;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (objects[i].audio == nullptr)
            return;
        objectAudio[i] = objects[i].audio;
    }
    segmentBase = base;
    numObjects = static_cast<int>(objects.size());
    streamingObjects = numObjects;
    Segment::storeFill(segmentBase, 0);
}

void ConnectionManager::onConfigChangeStarted()
{
    // The mapping the view points into may go with this change: wait for a
    // writer that is inside it, and let none in until the new one is there.
    dropSegment();
}

void ConnectionManager::onConfigChangeFinished()
{
    audioEnabled = true;
    releaseLinkHold();
}

void ConnectionManager::onMessage(const std::string& tag, const std::string& xml)
{
    if (tag != Link::Messages::automationMode)
        return;
    // Which side automates the sources; the send's behaviour does not depend on it.
    if (const auto element = juce::parseXML(fromUtf8(xml)))
        juce::ignoreUnused(element->getStringAttribute(Link::Messages::automationMode));
}

KZ::ParameterSet ConnectionManager::saveState(bool slotPart)
{
    KZ::ParameterSet items;
    items.clear();
    if (slotPart)
        return items;
    const std::lock_guard<std::mutex> guard(lock);
    items.add(nsdkKey(), { instanceNameField() }, instanceName);
    items.add(nsdkKey(), { uidField() }, juce::String(static_cast<juce::int64>(uid)));
    return items;
}

void ConnectionManager::restoreState(KZ::PluginStateHandler& handler, bool slotPart)
{
    if (slotPart)
        return;
    const auto [hasName, name] = handler.getStateValue(false, nsdkKey(), { instanceNameField() });
    setInstanceName(hasName ? name : juce::String());

    const std::lock_guard<std::mutex> guard(lock);
    const auto [hasUid, uidText] = handler.getStateValue(false, nsdkKey(), { uidField() });
    // Only a positive number is a uid the server could have given.
    const auto restoredUid = static_cast<std::int64_t>(uidText.trim().getLargeIntValue());
    if (hasUid && restoredUid > 0)
    {
        uid = restoredUid;
        client->requestUID(restoredUid);
    }
    announceChannelLayout(false);
}
} // namespace Pellis

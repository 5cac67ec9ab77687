/*
 * Announces the sources and speakers to an authoring program through the link client, answers that
 * program's requests and copies rendered blocks into the shared segment while the hand-over is
 * active. An announcement leaves through sendSourceLayout and comes back through onConfigMapped
 * with the block pointers; layoutReady then opens the way for the audio thread. Requests enter at
 * onRequest and change the processor through the optional host hooks. For one block,
 * writeObjectBlock has to run before sendToMpeghInstance, because the latter advances the write
 * position that both use. Signals and hooks that may take the kernel lock run after `mutex` is
 * released.
 */
#include "plugin/processor/MPEGHManager.h"

#include "framework/core/PluginStateHandler.h"
#include "link/HandOverSegment.h"
#include "link/SharedSegmentLayout.h"
#include "plugin/model/StateText.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

namespace
{
namespace HandOver = Link::HandOver;
namespace Segment = Link::Segment;

// Requests of the authoring program and their attributes.
constexpr const char* instanceConnectTag = "InstanceConnect";
constexpr const char* sourceSeparateTag = "SourceSeparate";
constexpr const char* renderLevelTag = "RenderLevel";
constexpr const char* loadSpeakerSetupTag = "LoadSpeakerSetup";
constexpr const char* connectAttribute = "connect";
constexpr const char* setupAttribute = "setup";
constexpr const char* indexAttribute = "index";
constexpr const char* renderLevelAttribute = "renderLevel";
constexpr const char* instanceNameAttribute = "instanceName";

// The explicit byte count bounds the conversion by the string's own length.
juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

// The level counts from 1 in the key but the source from 0, with nothing in between: level 0 of
// source 12 gives "separate112". Levels stay single digits, so two pairs cannot share a key.
// saveState and restoreState both build their keys here, which keeps stored flags findable.
juce::Identifier separateKey(int level, int source)
{
    return juce::Identifier("separate" + juce::String(level + 1) + juce::String(source));
}
} // namespace

// Built on first use, so the key does not depend on the order in which static objects of different
// source files are initialised.
const juce::Identifier& MPEGHManager::stateKey()
{
    static const juce::Identifier key { "MPEGH" };
    return key;
}

// The client stays null: sendSourceLayout and setInstanceName then return at once, and
// sendToMpeghInstance answers notTaken.
MPEGHManager::MPEGHManager() : KZ::PluginStateDataSource(nullptr) {}

MPEGHManager::MPEGHManager(Host hooks, KZ::PluginStateHandler* stateHandler, Link::ChannelConfig channel)
    : KZ::PluginStateDataSource(stateHandler), host(std::move(hooks))
{
    // The hooks are already stored in `host` here, as they must be: the client gets this object as
    // its receiver, and the callbacks use them.
    client = std::make_unique<NSDK::Implementation>(this, NSDK::ClientInfo { clientName, manufacturerName },
                                                    channel);

    // The program renders speaker feeds, never headphones, and needs the sources as objects.
    connectedChanged.connect(this, [this](bool on) {
        // Switching off restores nothing; the format and mode set below stay as they are.
        if (! on)
            return;
        // This signal also follows every outgoing configuration, so each setter runs just when the
        // current value differs.
        if (host.getOutputFormat && host.setOutputFormat && host.getOutputFormat() > 0)
            host.setOutputFormat(0);
        if (host.isClassicMode && host.setClassicMode && host.isClassicMode())
            host.setClassicMode(false);
    });
}

// Clearing the shared flag first turns work that is still queued into a no-op, since the queue may
// run it after this object is gone. The client is destroyed in the body, while the members its
// callbacks use still exist.
MPEGHManager::~MPEGHManager()
{
    *alive = false;
    // The client says goodbye to the program and may still call back while it goes.
    client.reset();
}

// Without the hook the layout is empty, and an announcement then consists of a speaker group with
// no objects.
MPEGHManager::SourceLayout MPEGHManager::currentLayout() const
{
    return host.getSourceLayout ? host.getSourceLayout() : SourceLayout {};
}

void MPEGHManager::post(std::function<void()> work)
{
    // The token is a shared copy of the flag, not a read through `this`, so a function that
    // outlives the manager can still look at it. No lock is needed because the destructor and the
    // posted work both belong to the message thread.
    auto guarded = [token = alive, work = std::move(work)] {
        if (*token)
            work();
    };
    if (host.postToMessageThread)
        host.postToMessageThread(std::move(guarded));
    else
        juce::MessageManager::callAsync(std::move(guarded));
}

// Call this without holding `mutex`. The audio thread takes the kernel lock first and `mutex`
// second, so the opposite order here could deadlock.
void MPEGHManager::resetEngineFromMessageThread()
{
    if (! host.resetEngine)
        return;
    if (host.getKernelLock)
    {
        const std::lock_guard<std::mutex> kernel(host.getKernelLock());
        host.resetEngine();
    }
    else
    {
        host.resetEngine();
    }
}

// Gives an empty lock during an announcement, because std::mutex is not recursive and this thread
// already holds it. `announcing` is read without a lock, so this is for the message thread alone.
std::unique_lock<std::mutex> MPEGHManager::lockUnlessAnnouncing()
{
    return announcing ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(mutex);
}

// Group order is a contract with the audio side: group i is source i, and the speakers come last
// without names. Two sources and six speakers give groups 0 and 1 for the sources and group 2 with
// six objects.
void MPEGHManager::sendSourceLayout(bool lock)
{
    if (client == nullptr)
        return;
    // Gathered first: the sources are the message thread's, and reading them needs no lock.
    auto layout = currentLayout();

    std::unique_lock<std::mutex> guard(mutex, std::defer_lock);
    if (lock)
        guard.lock();
    // Returning here loses nothing, since onRegistered announces the layout as soon as there is a
    // registration.
    if (! client->isRegistered())
        return;
    // From here until onConfigMapped the old block pointers no longer fit what is announced, so
    // the audio thread is kept from writing.
    layoutReady = false;

    NSDK::InstanceConfig announced;
    for (const auto& source : layout.sources)
    {
        NSDK::InstanceConfig::Group group;
        group.name = source.name.toStdString();
        group.flow = 1;
        for (const auto& objectName : source.objectNames)
        {
            NSDK::InstanceConfig::Object object;
            object.name = objectName.toStdString();
            object.azimuthRate = object.elevationRate = object.distanceRate = 0;
            group.objects.push_back(std::move(object));
        }
        announced.groups.push_back(std::move(group));
    }
    NSDK::InstanceConfig::Group speakers;
    speakers.flow = 1;
    // A negative count becomes 0; cast directly to size_t it would turn into a huge size.
    speakers.objects.resize(static_cast<size_t>(std::max(0, layout.numSpeakers)));
    for (auto& object : speakers.objects)
        object.azimuthRate = object.elevationRate = object.distanceRate = 0;
    announced.groups.push_back(std::move(speakers));

    // Stored before setConfig because onConfigChangeText reads it during that call. `layout` must
    // not be used after the move.
    announcedLayout = std::move(layout);
    // The client calls back into onConfigChangeStarted and onConfigChangeText
    // from here, while `mutex` is held.
    announcing = true;
    client->setConfig(announced);
    // Reset while the guard still holds `mutex`, so that callbacks arriving later lock for
    // themselves.
    announcing = false;
}

// Adds the separation flags, connection state, render level and instance name to the outgoing
// text. Level 0 of source 2 becomes the attribute "ss12". Text that does not parse goes out
// unchanged.
void MPEGHManager::onConfigChangeText(std::string& xml)
{
    auto root = juce::parseXML(fromUtf8(xml));
    if (root == nullptr)
        return;
    // Inside an announcement the flags must belong to the same layout as the groups in the text;
    // asking the host again could give a newer one.
    const auto& layout = announcing ? announcedLayout : currentLayout();

    auto* separation = root->createNewChildElement(sourceSeparateTag);
    for (size_t i = 0; i < layout.sources.size(); ++i)
        for (int level = 0; level < numRenderLevels; ++level)
            separation->setAttribute("ss" + juce::String(level + 1) + juce::String(static_cast<int>(i)),
                                     layout.sources[i].separate[static_cast<size_t>(level)] ? "1" : "0");

    root->setAttribute(connectAttribute, connected.load() ? "1" : "0");
    root->setAttribute(renderLevelAttribute, renderLevel.load());
    root->setAttribute(instanceNameAttribute, instanceName);
    xml = Link::toText(*root).toStdString();

    // This runs inside an announcement, with `mutex` and perhaps the kernel lock
    // held: the reaction (which takes the kernel lock) comes later.
    post([this, on = connected.load()] {
        // `on` is the state that went into the text, even if `connected` has changed since.
        connectedChanged(on);
        resetEngineFromMessageThread();
    });
}

void MPEGHManager::onConfigChangeStarted()
{
    {
        const auto guard = lockUnlessAnnouncing();
        // Also for an announcement the client makes by itself: the segment may be
        // replaced before it is acknowledged, so the audio thread must keep out.
        layoutReady = false;
        // While this is set, sendToMpeghInstance answers awaitingLayout instead of giving the
        // block back to the host's outputs.
        configPending = true;
    }
    // Within sendSourceLayout `mutex` is still held at this point, so the hook must not take it.
    if (host.setMpeghReady)
        host.setMpeghReady(false);
}

void MPEGHManager::onConfigMapped(const NSDK::InstanceConfig& mapped)
{
    // The copy is made before locking and moved in afterwards, which keeps the copying out of the
    // time the audio thread may have to wait. Pointers and flag change under one lock, so a block
    // cannot see layoutReady with the old pointers.
    auto copy = mapped;
    const auto guard = lockUnlessAnnouncing();
    config = std::move(copy);
    layoutReady = true;
}

// Leaves layoutReady as it is. If no onConfigMapped came before, it is still false, and with
// configPending cleared the next block is answered with notTaken.
void MPEGHManager::onConfigChangeFinished()
{
    {
        const auto guard = lockUnlessAnnouncing();
        configPending = false;
    }
    if (host.setMpeghReady)
        host.setMpeghReady(true);
}

void MPEGHManager::onRegistered(std::int64_t assigned)
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        uid = assigned;
        // A name that was asked for earlier is sent again with each registration.
        if (requestedInstanceName.isNotEmpty())
            client->setInstanceName(requestedInstanceName.toStdString());
    }
    // Outside the guard, since listeners may call getters that lock `mutex`, and
    // sendSourceLayout(true) locks it itself.
    registeredChanged(true);
    sendSourceLayout(true);
}

void MPEGHManager::onDisconnected()
{
    {
        // The audio thread holds `mutex` while it writes through the pointers in `config`, so
        // emptying it under the same lock cannot pull them away in the middle of a block.
        const std::lock_guard<std::mutex> guard(mutex);
        layoutReady = false;
        configPending = false;
        config = {};
    }
    // An announcement the program never answered must not keep the kernel silent.
    if (host.setMpeghReady)
        host.setMpeghReady(true);
    connectedChanged(false);
    registeredChanged(false);
}

void MPEGHManager::onUidGranted(std::int64_t granted)
{
    const std::lock_guard<std::mutex> guard(mutex);
    // Replaces the number that restoreState may have put here when it asked for one.
    uid = granted;
}

// The confirmation carries no name, so the last requested one counts as confirmed. The signal uses
// a copy after unlocking; a listener calling getInstanceName would otherwise wait for a lock its
// own thread holds.
void MPEGHManager::onInstanceNameConfirmed()
{
    juce::String name;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        instanceName = requestedInstanceName;
        name = instanceName;
    }
    instanceNameChanged(name);
}

void MPEGHManager::onInstanceNameAssigned(const std::string& assigned)
{
    const auto name = fromUtf8(assigned);
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // requestedInstanceName keeps the user's wish, which onRegistered sends again next time.
        instanceName = name;
    }
    instanceNameChanged(name);
}

// Records and sends a wish: getInstanceName returns the old name until the program confirms this
// one or assigns another.
void MPEGHManager::setInstanceName(const juce::String& name)
{
    if (client == nullptr)
        return;
    const std::lock_guard<std::mutex> guard(mutex);
    requestedInstanceName = name;
    client->setInstanceName(name.toStdString());
}

juce::String MPEGHManager::getInstanceName() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return instanceName;
}

std::int64_t MPEGHManager::getUid() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return uid;
}

bool MPEGHManager::isLayoutReady() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return layoutReady;
}

// Reads layoutReady without locking, unlike isLayoutReady, because writeObjectBlock calls this
// with `mutex` already held.
bool MPEGHManager::isHandOverActive() const noexcept
{
    return isRegistered() && connected.load() && layoutReady;
}

// Tests the name as text first, then the file it leads to. "Quad.xml" can pass, while
// "../Quad.xml", "sub/Quad.xml" and "C:Quad.xml" fail on their characters and "Quad.txt" on its
// ending.
juce::File MPEGHManager::speakerSetupFile(const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name.length() > 255)
        return {};
    // A plain name only: no way up, across or out of the folder (nor a drive letter).
    if (name.containsAnyOf("/\\:") || name.contains("..") || juce::File::isAbsolutePath(name)
        || ! name.endsWithIgnoreCase(".xml"))
        return {};
    // Below 0x20 lie the control characters, such as tabs and line breaks.
    for (auto c : name)
        if (c < 0x20)
            return {};

    const auto file = folder.getChildFile(name);
    // getChildFile interprets what it is given, so the result is checked once more to lie directly
    // in the folder.
    if (file.getParentDirectory() != folder)
        return {};
    // lstat: a link is refused even when it points at a layout.
    struct stat info {};
    // A missing file makes lstat fail; S_ISREG turns away folders and devices as well as links.
    if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG(info.st_mode))
        return {};
    return file;
}

// A request without the attribute asks for no layout and is not refused. An empty name is refused,
// and so is every name when the folder hook is absent.
bool MPEGHManager::isRefusedSetup(const juce::XmlElement& request) const
{
    if (! request.hasAttribute(setupAttribute))
        return false;
    const auto folder = host.getSpeakerSetupsFolder ? host.getSpeakerSetupsFolder() : juce::File();
    return speakerSetupFile(folder, request.getStringAttribute(setupAttribute)) == juce::File();
}

// Looks the name up again, so the rules of speakerSetupFile hold whatever the caller checked. Call
// it without `mutex`, because the hook takes the kernel lock.
bool MPEGHManager::loadSetupNamed(const juce::String& name)
{
    const auto folder = host.getSpeakerSetupsFolder ? host.getSpeakerSetupsFolder() : juce::File();
    const auto file = speakerSetupFile(folder, name);
    if (file == juce::File() || ! host.loadSpeakerLayout)
        return false;
    return host.loadSpeakerLayout(file);
}

// The connect request alone edits the reply. XML that does not parse and unknown tags change
// nothing.
void MPEGHManager::onRequest(const std::string& tag, const std::string& requestXml, std::string& replyXml)
{
    const auto request = juce::parseXML(fromUtf8(requestXml));
    if (request == nullptr)
        return;

    if (tag == instanceConnectTag)
    {
        handleInstanceConnect(*request, replyXml);
    }
    else if (tag == sourceSeparateTag)
    {
        // Levels 0 to 2 are read from "separate1" to "separate3". A missing attribute reads as
        // false and switches that level off; a missing index means source 0.
        const int source = request->getIntAttribute(indexAttribute);
        for (int level = 0; level < numRenderLevels; ++level)
            if (host.setSourceSeparate)
                host.setSourceSeparate(source, level,
                                       request->getBoolAttribute("separate" + juce::String(level + 1)));
        // The separation flags are part of the outgoing text, so a change needs a new
        // announcement.
        sendSourceLayout(true);
    }
    else if (tag == renderLevelTag)
    {
        renderLevel.store(request->getIntAttribute(indexAttribute));
        if (host.refreshSourceRendering)
            host.refreshSourceRendering();
    }
    else if (tag == loadSpeakerSetupTag)
    {
        // Tested before loading, so a refused name does not cause an announcement either.
        if (isRefusedSetup(*request))
            return;
        loadSetupNamed(request->getStringAttribute(setupAttribute));
        sendSourceLayout(true);
    }
}

// The order matters: the state changes first, then the reply, the listeners and the engine follow,
// and the named layout is loaded before the announcement so that the latter describes the new
// speakers.
void MPEGHManager::handleInstanceConnect(const juce::XmlElement& request, std::string& replyXml)
{
    const bool on = request.getBoolAttribute(connectAttribute);
    // The layout name is checked before anything changes: a refused name voids the request.
    if (on && isRefusedSetup(request))
        return;

    {
        const std::lock_guard<std::mutex> guard(mutex);
        // The flag is atomic, yet it changes under `mutex` so that it stays the same throughout a
        // block, during which the audio thread holds that lock.
        connected = on;
    }
    if (auto reply = juce::parseXML(fromUtf8(replyXml)))
    {
        reply->setAttribute(connectAttribute, on ? "1" : "0");
        replyXml = Link::toText(*reply).toStdString();
    }

    connectedChanged(on);
    resetEngineFromMessageThread();
    if (on && request.hasAttribute(setupAttribute))
        loadSetupNamed(request.getStringAttribute(setupAttribute));
    sendSourceLayout(true);
    if (host.refreshSourceRendering)
        host.refreshSourceRendering();
}

// Once the layout is acknowledged a block counts as taken even if nothing can be written, for
// instance without a segment or with an invalid position. The host's outputs then stay silent.
MPEGHManager::Delivery MPEGHManager::sendToMpeghInstance(const float* wet, int channels,
                                                         const AudioChunk& chunk) noexcept
{
    if (client == nullptr || ! client->isRegistered() || ! connected.load())
        return Delivery::notTaken;
    if (! layoutReady)
    {
        // A refused announcement is not pending: the host's outputs take over again.
        if (! configPending)
            return Delivery::notTaken;
        return Delivery::awaitingLayout;
    }
    auto* base = client->getSharedMemoryBase();
    if (base == nullptr || config.groups.empty())
        return Delivery::taken;

    const int n = std::clamp(chunk.numSamples, 0, Segment::blockSamples);
    const auto position = HandOver::loadWritePosition(base);
    if (! HandOver::isValidWritePosition(position))
        return Delivery::taken;

    const auto& outputs = config.groups.back().objects;
    // The smaller of rendered channels and announced speakers wins: 8 channels for 6 objects write
    // 6. A null `wet` writes none, but the position still moves on.
    const int count = wet != nullptr ? std::min(std::max(channels, 0), static_cast<int>(outputs.size())) : 0;
    for (int c = 0; c < count; ++c)
        HandOver::writeWrapped(outputs[static_cast<size_t>(c)].audio, position,
                               wet + static_cast<size_t>(c) * static_cast<size_t>(n), n);
    // Advanced after the last channel is written, so a reader following the position does not meet
    // a half-written block.
    HandOver::storeWritePosition(base, HandOver::advance(position, n));

    Segment::storeInt64(base, Segment::positionOffset, chunk.hostTimeSamples);
    return Delivery::taken;
}

void MPEGHManager::writeObjectBlock(int group, int object, const float* samples, float azimuth,
                                    float elevation, float distance, int n) noexcept
{
    if (! isHandOverActive())
        return;
    auto* base = client->getSharedMemoryBase();
    // The last group holds the speakers, never a source.
    if (base == nullptr || group < 0 || group + 1 >= static_cast<int>(config.groups.size()))
        return;
    const auto& objects = config.groups[static_cast<size_t>(group)].objects;
    if (object < 0 || object >= static_cast<int>(objects.size()))
        return;
    const auto position = HandOver::loadWritePosition(base);
    if (! HandOver::isValidWritePosition(position))
        return;

    const auto& target = objects[static_cast<size_t>(object)];
    HandOver::writeWrapped(target.audio, position, samples, std::clamp(n, 0, Segment::blockSamples));
    // A null pointer means there is no place for that value. One value per block is written, into
    // element 0.
    if (target.azimuth != nullptr)
        target.azimuth[0] = azimuth;
    if (target.elevation != nullptr)
        target.elevation[0] = elevation;
    if (target.distance != nullptr)
        target.distance[0] = distance;
}

KZ::ParameterSet MPEGHManager::saveState(bool slotPart)
{
    KZ::ParameterSet items;
    items.clear();
    // A slot's state holds nothing of this manager; its data belongs to the state of the whole
    // plug-in.
    if (slotPart)
        return items;
    // Fetched before locking, so the hook runs without `mutex`.
    const auto layout = currentLayout();
    const std::lock_guard<std::mutex> guard(mutex);
    items.add(stateKey(), { "connected" }, connected.load() ? "1" : "0");
    items.add(stateKey(), { "instancename" }, instanceName);
    // std::int64_t and juce::int64 can be different types (long and long long), and the cast picks
    // the matching String constructor.
    items.add(stateKey(), { "uid" }, juce::String(static_cast<juce::int64>(uid)));
    for (size_t i = 0; i < layout.sources.size(); ++i)
        for (int level = 0; level < numRenderLevels; ++level)
            items.add(stateKey(), { separateKey(level, static_cast<int>(i)) },
                      layout.sources[i].separate[static_cast<size_t>(level)] ? "1" : "0");
    return items;
}

// Connection, name and number are restored first, then the sources' flags, and the announcement
// comes last so that it carries all of them.
void MPEGHManager::restoreState(KZ::PluginStateHandler& handler, bool slotPart)
{
    if (slotPart)
        return;
    auto value = [&handler](const juce::Identifier& path) {
        return handler.getStateValue(false, stateKey(), { path });
    };

    const auto storedUid = value("uid");
    {
        const std::lock_guard<std::mutex> guard(mutex);
        connected = StateText::toInt(value("connected").second) != 0;
        instanceName = value("instancename").second;
        if (storedUid.first)
        {
            // Text that is not a number reads as 0 and is treated like no stored number.
            const auto wanted = storedUid.second.trim().getLargeIntValue();
            // Kept until the program grants another, so a save before that keeps it.
            if (wanted > 0)
            {
                uid = wanted;
                if (client != nullptr)
                    client->requestUID(wanted);
            }
        }
    }

    // The sources restore before this manager, so they exist now. Their setters
    // may take the kernel lock, so `mutex` is not held here.
    const auto layout = currentLayout();
    if (host.setSourceSeparate)
        for (size_t i = 0; i < layout.sources.size(); ++i)
            for (int level = 0; level < numRenderLevels; ++level)
                host.setSourceSeparate(static_cast<int>(i), level,
                                       StateText::toInt(value(separateKey(level, static_cast<int>(i))).second) != 0);
    if (host.refreshSourceRendering)
        host.refreshSourceRendering();
    sendSourceLayout(true);
}

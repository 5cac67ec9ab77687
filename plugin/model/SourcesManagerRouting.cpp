// Routing of the sources: plug-in input channels, speaker layouts and the
// binding of sources to send plug-ins.
#include "plugin/model/SourcesManager.h"

#include "link/ConnectionManager.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/KernelEdit.h"

#include <algorithm>
#include <cmath>

// A missing callback or a negative answer counts as no inputs, so setObjectInputChannel then
// accepts nothing but -1.
int SourcesManager::inputCount() const
{
    return getNumInputChannels ? std::max(0, getNumInputChannels()) : 0;
}

// Assigns a plug-in input to one object; -1 takes it away. Bad indices return false with nothing
// changed and nobody notified. The notifications come after the inner scope, when the kernel lock
// has been given back.
bool SourcesManager::setObjectInputChannel(int source, int object, int channel)
{
    {
        const KernelEdit edit(kernelLock);
        if (! isValidObject(source, object) || channel < -1 || channel >= inputCount())
            return false;
        getSource(source)->getObject(object).inputChannel = channel;
    }
    sourcesChanged();
    refreshSourceRendering();
    notifyStateChanged();
    return true;
}

// Returns one bit per plug-in input, set where no other source uses it. The source's own channels
// count as free: with 8 inputs and source 1 on 2 and 3, source 0 sees 0, 1 and 4 to 7. dropStale
// writes to the objects, so it may be true only while kernelLock is held.
juce::BigInteger SourcesManager::freeInputChannels(int source, bool dropStale)
{
    const int count = inputCount();
    juce::BigInteger free;
    if (count > 0)
        free.setRange(0, count, true);
    for (int i = 0; i < getNumSources(); ++i)
    {
        auto* s = getSource(i);
        for (int j = 0; j < s->getNumObjects(); ++j)
        {
            // A reference, so that dropping a stale channel changes the object itself.
            int& c = s->getObject(j).inputChannel;
            if (c >= count)
            {
                if (dropStale)
                    c = -1; // left over from a larger input layout
            }
            else if (c >= 0 && i != source)
                free.clearBit(c);
        }
    }
    return free;
}

juce::BigInteger SourcesManager::getFreeInputChannels(int source)
{
    // The audio thread reads the channels, so a stale one is dropped under the
    // kernel lock. Never waited for: the grids ask while the link's mutex may be
    // held, which the audio thread takes after the kernel lock. A lock that is
    // busy leaves the drop to a later call; the flags are the same either way.
    std::unique_lock<std::mutex> guard(kernelLock, std::try_to_lock);
    return freeInputChannels(source, guard.owns_lock());
}

// Gives the source a run of consecutive inputs. It begins at the first object's present channel if
// there is one, otherwise at the lowest free input. The caller must hold kernelLock, since
// channels are written here and in freeInputChannels.
void SourcesManager::autoAssignLocked(int source)
{
    auto* s = getSource(source);
    if (s == nullptr || s->getNumObjects() == 0)
        return;
    // Read before the channels are cleared, or the source would lose its place and move to the
    // lowest free input.
    int start = s->getObject(0).inputChannel;
    for (int j = 0; j < s->getNumObjects(); ++j)
        s->getObject(j).inputChannel = -1;
    const auto free = freeInputChannels(source, true);
    if (start < 0)
    {
        start = free.findNextSetBit(0);
        if (start < 0)
            return;
    }
    const int count = inputCount();
    int skip = 0;
    // The run ends at the last input or at the first one another source holds; objects beyond it
    // keep -1. Starting at 2 with channel 5 taken, four objects get 2, 3, 4 and none.
    for (int j = 0; j < s->getNumObjects() && start + j < count && free[start + j]; ++j)
    {
        // With one input bus the LFE channels are passed over.
        if (getInputChannelTypeName && getInputChannelTypeName(start + j + skip).contains("LFE"))
            ++skip;
        s->getObject(j).inputChannel = start + j + skip;
    }
}

// Takes the lock around autoAssignLocked and notifies once it is released. An unknown source
// returns without any notification.
void SourcesManager::autoAssignInputChannels(int source)
{
    {
        const KernelEdit edit(kernelLock);
        if (getSource(source) == nullptr)
            return;
        autoAssignLocked(source);
    }
    sourcesChanged();
    notifyStateChanged();
}

void SourcesManager::reassignAllInputChannels()
{
    {
        const KernelEdit edit(kernelLock);
        // All channels are cleared before the first source is assigned; otherwise the old channels
        // of later sources would still block inputs. Sources with 2 and 3 objects then get 0 and
        // 1, and 2 to 4.
        for (int i = 0; i < getNumSources(); ++i)
            for (int j = 0; j < getSource(i)->getNumObjects(); ++j)
                getSource(i)->getObject(j).inputChannel = -1;
        for (int i = 0; i < getNumSources(); ++i)
            autoAssignLocked(i);
    }
    sourcesChanged();
    notifyStateChanged();
}

// Entries follow the object order and keep -1 for objects without a channel, so an entry's
// position is the object's index. An unknown source gives an empty list.
std::vector<int> SourcesManager::getObjectChannelList(int source) const
{
    std::vector<int> channels;
    if (auto* s = getSource(source))
        for (int j = 0; j < s->getNumObjects(); ++j)
            channels.push_back(s->getObject(j).inputChannel);
    return channels;
}

// Replaces all sources with a single one built from a speaker layout, one object per channel.
// Without a layout it loads the first source's current file again instead. lock is false when the
// caller already holds the kernel lock.
void SourcesManager::loadSourcesLayout(const juce::XmlElement* layout, bool lock)
{
    if (layout == nullptr)
    {
        auto* first = getSource(0);
        if (first == nullptr)
            return;
        auto* presets = first->formatHandler.getPresetHandler();
        const auto file = first->formatHandler.getCurrentFile();
        // Carries the caller's lock choice to restoreFromPreset, which has no parameter for it. It
        // is reset after the load so that later presets take the lock themselves.
        reloadingLayout = ! lock;
        if (file.existsAsFile())
        {
            if (presets != nullptr && file.getFullPathName() == presets->getCurrentPresetPath())
                presets->loadPreset(file);
            else
                first->formatHandler.loadFile(file);
        }
        reloadingLayout = false;
        return;
    }

    // Built before the lock is taken, so that the audio thread does not wait for it.
    auto made = makeSource(0);
    std::vector<std::unique_ptr<SourceData>> previous;
    {
        const KernelEdit edit(kernelLock, lock);
        previous.swap(model.sources);
        auto* s = model.appendSource(std::move(made));
        for (auto* p : { model.listenerX.get(), model.listenerY.get(), model.listenerZ.get() })
            if (p != nullptr)
                p->setValue(0.45f, true, true, false);

        // A damaged count reads as none, a huge one as the object limit.
        const auto announced = layout->getStringAttribute("numChannels", "0").trim().getLargeIntValue();
        const int n = static_cast<int>(std::clamp<juce::int64>(announced, 0, maxObjects));
        // All objects get the same distance, scaled by the shortest side of the room.
        const float distance = FormatHandler::distanceFactor
                               * std::min({ model.getRoomWidth(), model.getRoomLength(), model.getRoomHeight() });
        s->setNumObjects(n);
        for (int t = 0; t < n; ++t)
        {
            // Children are looked up as C0, C1 and so on. A missing one still yields an object,
            // straight ahead at angle 0, without input or name.
            const auto* child = layout->getChildByName("C" + juce::String(t));
            const auto finite = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
            const float az = child != nullptr ? finite(child->getDoubleAttribute("azimuth")) : 0.0f;
            const float el = child != nullptr ? finite(child->getDoubleAttribute("elevation")) : 0.0f;
            s->azimuthParameter->setChannelValue(t, az, true, true);
            s->elevationParameter->setChannelValue(t, el, true, true);
            s->distanceParameter->setChannelValue(t, distance, true, true);
            auto& object = s->getObject(t);
            // An active channel takes the input of its own number, C3 input 3. The number is not
            // compared with the input count here; freeInputChannels later drops one that is too
            // high.
            object.inputChannel = child != nullptr && child->getBoolAttribute("active") ? t : -1;
            object.name = child != nullptr ? child->getStringAttribute("name") : juce::String();
        }
        // The angles and distances have to be turned into x, y and z first, because the engine
        // update below sends those.
        s->updateAllObjects();
        updateEngineSourceLayout(false);
    }
    // The old sources are destroyed only now, after the edit has ended, so their destructors do
    // not run under the lock.
    previous.clear();
    objectsChanged(true, -1);
    resendLayout();
}

bool SourcesManager::restoreFromPreset(juce::XmlElement& element)
{
    const auto announced = element.getStringAttribute("numChannels", "0").trim().getLargeIntValue();
    // A missing or unreadable count also reads as 0 and leaves the sources alone, yet counts as
    // success.
    if (announced == 0)
        return true;
    // A negative count can only be damage: the sources stay as they are.
    if (announced < 0)
        return false;
    loadSourcesLayout(&element, ! reloadingLayout);
    return true;
}

// Ties the manager to the link: two callbacks for asking and announcing, three signals for hearing
// of changes. The callbacks keep a reference to link, so it must outlive their use.
void SourcesManager::connectToLink(ConnectionManager& link)
{
    getSends = [&link] {
        std::vector<SendInfo> sends;
        // Only the first group's objects are counted. A client without groups reports 0, which
        // setSourceSendConnection takes as not announced yet.
        for (const auto& c : link.getClients())
            sends.push_back({ c.uid, c.instanceName,
                              c.groups.empty() ? 0 : static_cast<int>(c.groups.front().objects.size()) });
        return sends;
    };
    // This raises the same signal the manager listens to below, so an announced name also comes
    // back through handleSendNameChanged.
    announceSendName = [&link](juce::int64 id, const juce::String& name) { link.instanceNameChanged(id, name); };
    link.configurationChanged.connect(this, [this](int x) { handleSendConfigChanged(x); });
    link.instanceNameChanged.connect(this,
                                     [this](std::int64_t id, const juce::String& n) { handleSendNameChanged(id, n); });
    link.clientRemoved.connect(this, [this](std::int64_t id) { handleSendRemoved(id); });
}

// Binds a source to a send or back to the plug-in's inputs. sendIndex 0 means the inputs, and 1 is
// the first entry of the list. A bad index or a send that does not fit falls back to the inputs
// and returns false.
bool SourcesManager::setSourceSendConnection(int source, int sendIndex)
{
    auto* s = getSource(source);
    if (s == nullptr)
        return false;
    bool bound = true;
    if (sendIndex == 0)
        s->inputUID = 0;
    else
    {
        const auto sends = getSends ? getSends() : std::vector<SendInfo>();
        // The range is tested first because the entry is read right after. The source's own
        // objects do not count against the limit, as they are about to be replaced: 10 objects are
        // refused when the other sources leave room for 8.
        if (sendIndex < 0 || sendIndex > static_cast<int>(sends.size())
            || sends[static_cast<size_t>(sendIndex - 1)].numObjects > maxObjects - countObjectsExcept(source))
        {
            s->inputUID = 0;
            bound = false;
        }
        else
        {
            const auto& send = sends[static_cast<size_t>(sendIndex - 1)];
            s->inputUID = send.id;
            if (send.id > 0)
            {
                {
                    // The objects now hear the send, so their plug-in inputs are freed for other
                    // sources. The scope ends before setObjectInputChannel, which takes the same
                    // lock.
                    const KernelEdit edit(kernelLock);
                    for (int j = 0; j < s->getNumObjects(); ++j)
                        s->getObject(j).inputChannel = -1;
                }
                if (s->getNumObjects() > 0)
                    setObjectInputChannel(source, 0, -1);
                // Before the send has announced a group its count is left as it is.
                if (send.numObjects > 0)
                    setNumObjects(source, send.numObjects);
                s->setName(send.name);
                resendLayout();
                if (announceSendName)
                    announceSendName(send.id, send.name);
                else
                    handleSendNameChanged(send.id, send.name);
            }
        }
    }
    sourceConnectionChanged(source);
    notifyStateChanged();
    return bound;
}

// The inverse of setSourceSendConnection's index: list position plus one. A bound send that is not
// in the list at the moment gives 0, the same as the plug-in's inputs.
int SourcesManager::getSourceSendIndex(int source) const
{
    auto* s = getSource(source);
    if (s == nullptr || s->inputUID == 0 || ! getSends)
        return 0;
    const auto sends = getSends();
    for (size_t i = 0; i < sends.size(); ++i)
        if (sends[i].id == s->inputUID)
            return static_cast<int>(i) + 1;
    return 0;
}

bool SourcesManager::isSendBound(juce::int64 sendId) const
{
    for (const auto& s : model.sources)
        if (s->inputUID == sendId)
            return true;
    return false;
}

// Binds the sources of a changed send again so that they take over its new object count. Those
// that no longer fit go back to the plug-in's inputs. listIndex counts from 0, hence the added 1
// below.
void SourcesManager::handleSendConfigChanged(int listIndex)
{
    const auto sends = getSends ? getSends() : std::vector<SendInfo>();
    if (listIndex < 0 || listIndex >= static_cast<int>(sends.size()))
        return;
    const auto& send = sends[static_cast<size_t>(listIndex)];
    bool over = false, any = false;
    for (int i = 0; i < getNumSources(); ++i)
    {
        auto* s = getSource(i);
        if (s->inputUID <= 0 || s->inputUID != send.id)
            continue;
        any = true;
        // Worked out anew for each source, since binding the previous one may have changed the
        // object count.
        const int total = send.numObjects + countObjectsExcept(i);
        if (total <= maxObjects)
            setSourceSendConnection(i, listIndex + 1);
        else
        {
            setSourceSendConnection(i, 0);
            over = true;
        }
    }
    if (! any || ! postWarning)
        return;
    if (over)
        postWarning("overChannels",
                    juce::StringArray { "The channel count of at least one Send plugin has increased",
                                        "causing the number of objects in this plugin to exceed",
                                        "the maximum (" + juce::String(maxObjects) + "). Therefore the input",
                                        "of at least one source has been changed to the plugins",
                                        "audio input. Check your sources to see what has been changed." });
    else
        postWarning("overChannels", {});
}

void SourcesManager::handleSendNameChanged(juce::int64 sendId, const juce::String& name)
{
    // 0 marks a source on the plug-in's inputs; without the test, a change for id 0 would rename
    // all of those.
    for (auto& s : model.sources)
        if (sendId != 0 && s->inputUID == sendId)
            s->setName(name);
}

// The sources return to the plug-in's inputs but keep their channels as they are, so objects still
// at -1 stay silent until they are assigned.
void SourcesManager::handleSendRemoved(juce::int64 sendId)
{
    for (auto& s : model.sources)
        if (s->inputUID == sendId)
            s->inputUID = 0;
}

// In classic mode the first source takes the output layout and consecutive inputs. In both modes
// it then sets which parameters of the first source and the listener the host may automate.
void SourcesManager::matchSourcesToInput(bool classicMode, const juce::File& outputLayoutFile)
{
    if (classicMode)
    {
        if (getNumSources() == 0)
            addSource();
        auto* first = getSource(0);
        if (first == nullptr)
            return;
        first->inputUID = 0;
        if (outputLayoutFile.existsAsFile())
            first->formatHandler.loadFile(outputLayoutFile);
        autoAssignInputChannels(0);
    }
    // Fetched again, because loading a layout file can replace the whole source list and leave the
    // earlier pointer dangling.
    auto* first = getSource(0);
    if (first == nullptr)
        return;
    const bool spherical = first->isSphericalPositioning();
    // Only the coordinates in use are offered: angles and distance for a spherical source, x, y
    // and z otherwise, and the latter not in classic mode.
    for (auto* p : { first->azimuthParameter.get(), first->elevationParameter.get(), first->distanceParameter.get() })
        automation.setParameterAutomatable(p, spherical);
    for (auto* p : { first->muteParameter.get(), first->soloParameter.get(), first->spreadParameter.get(),
                     first->dryWetParameter.get(), first->volumeParameter.get() })
        automation.setParameterAutomatable(p, ! classicMode);
    for (auto* p : { first->xParameter.get(), first->yParameter.get(), first->zParameter.get() })
        automation.setParameterAutomatable(p, ! classicMode && ! spherical);
    for (auto* p : { model.listenerX.get(), model.listenerY.get(), model.listenerZ.get() })
        automation.setParameterAutomatable(p, ! classicMode);
}

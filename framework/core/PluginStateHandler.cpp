#include "framework/core/PluginStateHandler.h"

#include "framework/core/AudioKernelCommons.h"
#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateDataSource.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace KZ
{
PluginStateHandler::PluginStateHandler(PluginProcessorCommons* owner)
    : processor(owner), sharedState(std::make_unique<ParameterSet>())
{
    slots.push_back(std::make_unique<ParameterSet>());
    publishSlots();
}

PluginStateHandler::~PluginStateHandler()
{
    alive->store(false);
    for (auto* source : sources)
        source->handler = nullptr;
}

void PluginStateHandler::addSource(PluginStateDataSource* source)
{
    // Editors come and go while the host may be saving on another thread.
    const std::lock_guard<std::recursive_mutex> guard(lock);
    sources.push_back(source);
}

void PluginStateHandler::removeSource(PluginStateDataSource* source)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    const auto it = std::find(sources.begin(), sources.end(), source);
    if (it != sources.end())
        sources.erase(it);
}

void PluginStateHandler::collectState(bool slotPart)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    auto& target = slotPart ? *slots[static_cast<size_t>(currentSlot)] : *sharedState;
    const auto name = target.getName();
    target.clear();
    target.setName(name);
    for (auto* source : sources)
    {
        const auto items = source->saveState(slotPart);
        // The set's own name item stays the only one.
        for (const auto& item : items.getItems())
            if (! (item.key == ParameterSet::nameKey() && item.path.empty()))
                target.add(item);
    }
}

void PluginStateHandler::restoreState(bool slotPart)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    beforeRestore();
    // A source may go away while others restore (an editor closing); walk a copy.
    const auto snapshot = sources;
    for (auto* source : snapshot)
        if (std::find(sources.begin(), sources.end(), source) != sources.end())
            source->restoreState(*this, slotPart);
}

std::pair<bool, juce::String> PluginStateHandler::getStateValue(bool slotPart, const juce::Identifier& key,
                                                                const std::vector<juce::Identifier>& path) const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    const auto& set = slotPart ? *slots[static_cast<size_t>(currentSlot)] : *sharedState;
    return set.find(key, path);
}

void PluginStateHandler::fadeOutAndWait()
{
    auto* kernel = processor != nullptr ? processor->getAudioKernel() : nullptr;
    if (kernel == nullptr)
        return;
    // Offline the audio waits for the state: nothing to fade.
    if (kernel->isNonRealtime())
    {
        kernel->holdAudio();
        return;
    }
    kernel->getOutputGain().setTarget(0.0f, fadeSeconds);
    // Let the 20 ms fade finish on the audio thread before any source changes;
    // only audio that runs has something to fade, so a restore before playback does not wait.
    if (kernel->renderedWithin(audioRunningMs))
    {
        const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(fadeWaitMs);
        while (juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep(1);
    }
    kernel->holdAudio();
}

void PluginStateHandler::fadeIn()
{
    if (auto* kernel = processor != nullptr ? processor->getAudioKernel() : nullptr)
    {
        kernel->releaseAudio();
        kernel->getOutputGain().setTarget(1.0f, fadeSeconds);
    }
}

void PluginStateHandler::switchNow(int slot)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (! isValidSlot(slot))
        return;
    const AudioPause pause(*this);
    collectState(true);
    currentSlot = slot;
    restoreState(true);
}

void PluginStateHandler::switchToSlot(int slot, bool async)
{
    if (! async)
    {
        switchNow(slot);
        return;
    }
    juce::MessageManager::callAsync([this, slot, flag = alive] {
        if (flag->load())
            switchNow(slot);
    });
}

void PluginStateHandler::copyStateSlot(int from, int to)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (! isValidSlot(from) || ! isValidSlot(to))
        return;
    const AudioPause pause(*this);
    collectState(true);
    if (from != to)
        slots[static_cast<size_t>(to)]->assign(*slots[static_cast<size_t>(from)]);
    publishSlots();
    restoreState(true);
}

void PluginStateHandler::insertSlot(int index)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    index = std::clamp(index, 0, static_cast<int>(slots.size()));

    // The live edits go into the current slot first, so the copy carries them.
    collectState(true);
    slots.insert(slots.begin() + index, std::make_unique<ParameterSet>());
    publishSlots();

    int source = currentSlot;
    if (index == currentSlot)
        source = currentSlot + 1; // the new slot takes the current number
    else if (index < currentSlot)
        source = ++currentSlot;   // keep pointing at the same slot
    copyStateSlot(source, index);
}

bool PluginStateHandler::removeSlot(int index)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (slots.size() < 2 || ! isValidSlot(index))
        return false;

    if (index != currentSlot)
    {
        collectState(true);
        slots.erase(slots.begin() + index);
        // The current slot moved down with the erase: follow it.
        if (index < currentSlot)
            --currentSlot;
        publishSlots();
        return true;
    }

    // Removing the live slot: load the slot that takes its number (the one
    // before it when it was the last).
    const AudioPause pause(*this);
    slots.erase(slots.begin() + index);
    currentSlot = std::min(index, static_cast<int>(slots.size()) - 1);
    publishSlots();
    restoreState(true);
    return true;
}

void PluginStateHandler::publishSlots()
{
    std::vector<juce::String> names;
    names.reserve(slots.size());
    for (const auto& slot : slots)
        names.push_back(slot->getName());
    const std::lock_guard<std::mutex> guard(namesLock);
    slotNames.swap(names);
    numSlots = static_cast<int>(slotNames.size());
}

juce::String PluginStateHandler::getSlotName(int index) const
{
    const std::lock_guard<std::mutex> guard(namesLock);
    return index >= 0 && index < static_cast<int>(slotNames.size()) ? slotNames[static_cast<size_t>(index)]
                                                                   : juce::String();
}

void PluginStateHandler::setSlotName(int index, const juce::String& name)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (isValidSlot(index))
    {
        slots[static_cast<size_t>(index)]->setName(name);
        publishSlots();
    }
}

int PluginStateHandler::getNumSlots() const
{
    return numSlots.load();
}

int PluginStateHandler::getCurrentSlot() const
{
    return currentSlot.load();
}

void PluginStateHandler::writeToXml(juce::XmlElement& root)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    collectState(false);
    collectState(true);
    sharedState->writeToXml(root, 0);
    for (size_t k = 0; k < slots.size(); ++k)
        slots[k]->writeToXml(root, static_cast<int>(k + 1));
}

void PluginStateHandler::readFromXml(const juce::XmlElement& root)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    // Children are matched by position; one walk finds them (the toolkit's
    // look-up by position walks from the first child every time), and no
    // more slots are read than the snapshot list can hold.
    std::vector<const juce::XmlElement*> children;
    for (const auto* child : root.getChildIterator())
    {
        if (children.size() > static_cast<size_t>(maxSlots))
            break;
        children.push_back(child);
    }
    // A state without slot children still leaves one empty slot.
    const size_t count = std::max<size_t>(1, children.size() < 2 ? 1 : children.size() - 1);
    slots.resize(count);
    for (auto& slot : slots)
        if (slot == nullptr)
            slot = std::make_unique<ParameterSet>();

    ParameterSet::IdentifierBudget budget;
    if (children.size() >= 2)
        for (size_t k = 1; k < children.size(); ++k)
            slots[k - 1]->readElement(*children[k], budget);
    else
        slots[0] = std::make_unique<ParameterSet>();
    if (children.empty())
        sharedState->clear();
    else
        sharedState->readElement(*children[0], budget);

    currentSlot = 0;
    publishSlots();
    // The audio waits for the whole state, not for each of its parts.
    const AudioPause pause(*this);
    struct Restoring
    {
        explicit Restoring(int& c) : count(c) { ++count; }
        ~Restoring() { --count; }
        int& count;
    } const restoringNow(restoring);
    restoreState(true);
    restoreState(false);
    afterRestore();
}
} // namespace KZ

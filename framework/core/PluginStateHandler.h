#pragma once

#include "framework/core/ParameterSet.h"
#include "framework/core/Signals.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace KZ
{
class PluginProcessorCommons;
class PluginStateDataSource;

// Gathers the state owners' items into the shared part and the state slots
// (snapshots), switches slots behind a short silent gap, and turns the whole
// state into the plug-in state XML and back.
//
// Threads: the host may save the state on any thread; everything else runs on
// the message thread. One lock serialises saving against every slot operation
// and restore, so a save never sees half-switched sets. The slot count, names
// and current slot are read without it: editors read them while holding their
// render lock, which a restore takes after this one.
class PluginStateHandler : public Receiver
{
public:
    static constexpr float fadeSeconds = 0.02f;
    static constexpr int fadeWaitMs = 20;
    // Audio that rendered a block this recently counts as running.
    static constexpr juce::uint32 audioRunningMs = 200;
    // The most slots a state brings: the snapshot list holds no more.
    static constexpr int maxSlots = 100;

    explicit PluginStateHandler(PluginProcessorCommons* processor);
    ~PluginStateHandler() override;

    void addSource(PluginStateDataSource* source);
    void removeSource(PluginStateDataSource* source);

    void collectState(bool slotPart);
    void restoreState(bool slotPart);
    std::pair<bool, juce::String> getStateValue(bool slotPart, const juce::Identifier& key,
                                                const std::vector<juce::Identifier>& path) const;

    // With async the switch is posted to the message thread and the call returns at once.
    void switchToSlot(int slot, bool async);
    void copyStateSlot(int from, int to);
    // Inserts a slot holding the current state; index is clamped to 0..number of slots.
    void insertSlot(int index);
    // Refused (false) when only one slot exists or the index is invalid.
    bool removeSlot(int index);

    juce::String getSlotName(int index) const;
    void setSlotName(int index, const juce::String& name);
    int getNumSlots() const;
    int getCurrentSlot() const;

    void writeToXml(juce::XmlElement& root);
    void readFromXml(const juce::XmlElement& root);

    // Read-only views for the snapshot list and tests.
    const ParameterSet& getSlot(int index) const { return *slots.at(static_cast<size_t>(index)); }
    const ParameterSet& getSharedState() const { return *sharedState; }

    // The lock that serialises saving against slot operations and restores.
    std::recursive_mutex& getLock() noexcept { return lock; }

    // Message thread: true while readFromXml restores, up to and with
    // afterRestore. The audio is held meanwhile, so an editor leaves its
    // rebuilds for after it.
    bool isRestoring() const noexcept { return restoring > 0; }

    Sender<> beforeRestore;
    Sender<> afterRestore;

private:
    // Fade out (when audio runs) and hold the audio road; fadeIn releases it.
    void fadeOutAndWait();
    void fadeIn();
    struct AudioPause
    {
        explicit AudioPause(PluginStateHandler& h) : handler(h) { handler.fadeOutAndWait(); }
        ~AudioPause() { handler.fadeIn(); }
        AudioPause(const AudioPause&) = delete;
        AudioPause& operator=(const AudioPause&) = delete;
        PluginStateHandler& handler;
    };
    void switchNow(int slot);
    bool isValidSlot(int index) const noexcept { return index >= 0 && index < static_cast<int>(slots.size()); }
    // Called with the lock held after the slot list or a slot's name changed.
    void publishSlots();

    PluginProcessorCommons* processor = nullptr;
    std::vector<std::unique_ptr<ParameterSet>> slots;
    std::unique_ptr<ParameterSet> sharedState;
    std::atomic<int> currentSlot { 0 };
    int restoring = 0;
    std::vector<PluginStateDataSource*> sources;
    mutable std::recursive_mutex lock;
    // What the readers see of the slots; the names' lock is taken last and alone.
    std::atomic<int> numSlots { 1 };
    std::vector<juce::String> slotNames;
    mutable std::mutex namesLock;
    // Lets a switch posted to the message thread notice that the handler is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};
} // namespace KZ

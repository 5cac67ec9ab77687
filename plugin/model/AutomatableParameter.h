#pragma once

#include "framework/core/ParameterDescriptor.h"
#include "framework/core/ParameterSet.h"
#include "framework/core/Signals.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace KZ
{
class AudioParameter;
class PluginStateHandler;
} // namespace KZ

class AutomationManager;

// One model value (a reverb, source, listener or snapshot parameter). Its
// value is normalised; its creator installs the conversions to the plain value
// and text. Automation lanes bind it to generic host slots. Optional
// per-channel offsets let one parameter serve every object of a source:
// channel value = value + offset.
class AutomatableParameter : public KZ::Receiver
{
public:
    // Registers with the manager under groupName (an empty name registers nothing).
    AutomatableParameter(AutomationManager* manager, const KZ::ParameterDescriptor& description,
                         const juce::String& instance, int index, const juce::String& groupName,
                         const juce::String& category);
    ~AutomatableParameter() override;

    AutomatableParameter(const AutomatableParameter&) = delete;
    AutomatableParameter& operator=(const AutomatableParameter&) = delete;

    // While one lives on a thread, the lane values that thread's parameters
    // send wait in it and go out when the outermost one ends, once per
    // parameter with its value then. Writers open one before they take the
    // kernel lock, so the host hears of a value only after the lock is
    // released: a host may answer at once, and its answer takes the lock.
    class DeferredLaneOutput
    {
    public:
        DeferredLaneOutput() noexcept;
        ~DeferredLaneOutput();
        DeferredLaneOutput(const DeferredLaneOutput&) = delete;
        DeferredLaneOutput& operator=(const DeferredLaneOutput&) = delete;

    private:
        friend class AutomatableParameter;
        static DeferredLaneOutput*& outermost() noexcept;
        std::vector<AutomatableParameter*> waiting;
        bool owner = false; // the outermost of this thread
        bool flushing = false;
    };

    void setValue(float v, bool notifyLane, bool emitChanged, bool mapInput);
    void setChannelValue(int channel, float v, bool mapInput, bool notify);
    float getValue(bool mapOutput, bool clamp) const;
    float getChannelValue(int channel, bool mapOutput, bool clamp) const;
    void addChannel(float v, bool mapInput);
    void removeChannel(int channel);
    int getNumChannels() const noexcept { return static_cast<int>(deltas.size()); }
    const std::vector<float>& getDeltas() const noexcept { return deltas; }

    // Open and close a gesture on the bound host slot; unbalanced calls are harmless.
    void beginChangeGesture();
    void endChangeGesture();

    // State items: the owner's anchor (its value becomes this parameter's
    // index), then "AutomatableParameter" N/value, N/numChannels, N/k/delta.
    void saveState(KZ::ParameterSet::Item& anchor, KZ::ParameterSet& items, bool forSlot) const;
    void restoreState(const KZ::ParameterSet::Item& anchor, KZ::PluginStateHandler& handler, bool forSlot);
    static constexpr int maxChannels = 256;
    // The largest index a state may give a parameter; a larger one is damage
    // and its items are not taken.
    static constexpr int maxStoredIndex = 1 << 24;

    void setAttached(bool isAttached);
    bool isAttached() const noexcept { return attached.load(); }
    // Takes over a stored index, moving any parameter that holds it to a fresh one.
    void setIndex(int newIndex);
    void setInstance(const juce::String& newInstance) { instance = newInstance; }
    void setHostParameter(KZ::AudioParameter* parameter) noexcept { hostParameter = parameter; }

    const juce::String& getId() const noexcept { return id; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getUnit() const noexcept { return unit; }
    const juce::String& getCategory() const noexcept { return category; }
    const juce::String& getInstance() const noexcept { return instance; }
    int getIndex() const noexcept { return index; }
    int getGroupIndex() const noexcept { return groupIndex; }
    bool isAutomatable() const noexcept { return automatable; }
    bool isSingleValue() const noexcept { return singleValue; }
    bool isStoredInSlots() const noexcept { return storedInSlots; }
    bool isPersistent() const noexcept { return persistent; }
    float getDefaultValue() const noexcept { return defaultValue; }
    int getNumberOfSteps() const noexcept { return numberOfSteps; }
    KZ::AudioParameter* getHostParameter() const noexcept { return hostParameter; }
    float getRawValue() const noexcept { return value; }

    std::function<float(float)> fromNormalised = [](float v) { return v; };
    std::function<float(float)> toNormalised = [](float v) { return v; };
    std::function<juce::String(float)> valueToText = [](float) { return juce::String(); };
    std::function<float(const juce::String&)> textToValue = [](const juce::String&) { return -1.0f; };

    KZ::Sender<AutomatableParameter*> parameterChanged;
    KZ::Sender<AutomatableParameter*, int> channelChanged;
    KZ::Sender<float> laneOutput; // the value clamped to [0, 1], for the lane's host slot
    KZ::Sender<bool> attachedChanged;

private:
    friend class AutomationManager;
    static float clamp01(float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
    void sendToLane();

    AutomationManager* manager = nullptr;
    int groupIndex = 0;
    juce::String name;
    bool automatable = true;
    float defaultValue = 0.0f;
    std::atomic<bool> attached { false };
    juce::String instance;
    juce::String unit;
    juce::String category;
    float value = 0.0f;
    int numberOfSteps = 0;
    int index = 0;
    bool singleValue = true;
    bool storedInSlots = false;
    bool persistent = true;
    KZ::AudioParameter* hostParameter = nullptr;
    juce::String id;
    std::vector<float> deltas;
    bool laneOutputWaiting = false; // in this thread's DeferredLaneOutput
};

#pragma once

#include "framework/core/ParameterDescriptor.h"
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace KZ
{
class PluginProcessorCommons;

// One host-automatable parameter: a normalised value kept atomically (the host
// may set it on its audio thread), exchangeable conversions to plain values
// and text, and a signal for the rest of the system.
class AudioParameter : public juce::AudioProcessorParameter, public PluginStateDataSource
{
public:
    AudioParameter(PluginProcessorCommons& processor, const ParameterDescriptor& descriptor, int index);
    ~AudioParameter() override;

    float getValue() const override { return value.load(); }
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return numberOfSteps > 0; }
    bool isAutomatable() const override { return automatable; }
    juce::String getText(float normalisedValue, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;

    // State items "PluginAudioParameter" with the path (index, field).
    ParameterSet saveState(bool slotPart) override;
    void restoreState(PluginStateHandler& handler, bool slotPart) override;

    static const juce::Identifier& stateKey();

    // The system's way to set a value, e.g. from a slider.
    void setValueNotifying(float newValue, bool informHost, bool notify, bool convert);

    float getConvertedValue() const { return convertFromNormalised(getValue()); }
    void getRange(float& minimum, float& maximum) const;

    void beginGesture();
    void endGesture();

    void setName(const juce::String& newName);
    void setUnit(const juce::String& newUnit);
    void setNumberOfSteps(int steps) noexcept { numberOfSteps = steps; }
    void setDefaultValue(float plainDefault) noexcept { defaultValue = plainDefault; }
    // A gesture this plug-in opened is in progress; read on the host's threads.
    bool isInGesture() const noexcept { return inGesture.load(); }
    const juce::String& getId() const noexcept { return id; }
    int getIndex() const noexcept { return index; }
    int getNumberOfSteps() const noexcept { return numberOfSteps; }
    bool isInSlotPart() const noexcept { return inSlotPart; }
    bool isSavedInState() const noexcept { return savedInState; }
    bool lastStoreChangedValue() const noexcept { return changed.load(); }

    std::function<float(float)> convertFromNormalised = [](float v) { return v; };
    std::function<float(float)> convertToNormalised = [](float v) { return v; };
    std::function<juce::String(float)> valueToText = [](float) { return juce::String(); };
    // -1 means the text gave no value.
    std::function<float(juce::String)> textToValue = [](juce::String) { return -1.0f; };

    Sender<int, float> valueChanged;  // (parameter index, new normalised value)
    Sender<int, float> valueRestored; // (parameter index, restored value)

private:
    void store(float newValue);

    std::atomic<float> defaultValue { 0.0f };
    PluginProcessorCommons* processor = nullptr;
    std::atomic<float> value { 0.0f };
    // Replaced whole under the lock; the host may read them from any thread.
    juce::String name;
    const juce::String untitledName;
    juce::String id;
    juce::String unit;
    juce::CriticalSection textLock;
    std::atomic<int> numberOfSteps { 0 };
    bool inSlotPart = false;
    bool savedInState = true;
    bool automatable = true;
    std::atomic<bool> changed { true };
    std::atomic<bool> inGesture { false };
    int index = -1;
};
} // namespace KZ

#include "framework/core/AudioParameter.h"

#include "framework/core/PluginProcessorCommons.h"

#include <cmath>

namespace KZ
{
namespace
{
// The toolkit's "no step count" value for continuous parameters.
constexpr int continuousStepCount = 0x7fffffff;
constexpr int defaultTextLimit = 128;
} // namespace

AudioParameter::AudioParameter(PluginProcessorCommons& owner, const ParameterDescriptor& descriptor, int parameterIndex)
    : defaultValue(descriptor.defaultValue),
      processor(&owner),
      name(descriptor.name),
      id(descriptor.id),
      unit(descriptor.unit),
      numberOfSteps(descriptor.numberOfSteps),
      inSlotPart(descriptor.inSlotPart),
      savedInState(descriptor.savedInState),
      index(parameterIndex)
{
    if (descriptor.setup)
        descriptor.setup(*this);
    changed = true;
    value = convertToNormalised(defaultValue);
}

AudioParameter::~AudioParameter() = default;

void AudioParameter::store(float newValue)
{
    const float old = value.load();
    // NaN on either side counts as a change.
    const bool differs = ! (old == newValue);
    changed = differs;
    value = newValue;
}

void AudioParameter::setValue(float newValue)
{
    store(newValue);
    if (changed.load())
        valueChanged(index, value.load());
}

float AudioParameter::getDefaultValue() const
{
    return convertToNormalised(defaultValue);
}

juce::String AudioParameter::getName(int maximumStringLength) const
{
    juce::String text;
    {
        const juce::ScopedLock lock(textLock);
        text = name;
    }
    if (juce::PluginHostType().isProTools() && processor->numberParameterNamesInProTools())
        text = juce::String(index + 1) + ": " + text;
    return text.substring(0, juce::jmax(0, maximumStringLength));
}

juce::String AudioParameter::getLabel() const
{
    const juce::ScopedLock lock(textLock);
    return unit;
}

int AudioParameter::getNumSteps() const
{
    return numberOfSteps != 0 ? numberOfSteps + 1 : continuousStepCount;
}

juce::String AudioParameter::getText(float normalisedValue, int maximumStringLength) const
{
    const int limit = maximumStringLength != 0 ? maximumStringLength : defaultTextLimit;
    const float plain = convertFromNormalised(normalisedValue);
    const auto text = valueToText(plain).substring(0, limit);
    if (text.isNotEmpty())
        return text;
    return juce::String(plain).substring(0, limit);
}

float AudioParameter::getValueForText(const juce::String& text) const
{
    const float v = textToValue(text);
    const float plain = v != -1.0f ? v : text.getFloatValue();
    return convertToNormalised(plain);
}

void AudioParameter::setValueNotifying(float newValue, bool informHost, bool notify, bool convert)
{
    if (convert)
        newValue = convertToNormalised(newValue);
    store(newValue);
    if (informHost)
        sendValueChangedMessageToListeners(newValue);
    if (notify && changed.load())
        valueChanged(index, value.load());
}

void AudioParameter::getRange(float& minimum, float& maximum) const
{
    minimum = convertFromNormalised(0.0f);
    maximum = convertFromNormalised(1.0f);
}

void AudioParameter::beginGesture()
{
    if (inGesture)
        return;
    inGesture = true;
    beginChangeGesture();
}

void AudioParameter::endGesture()
{
    if (! inGesture)
        return;
    inGesture = false;
    endChangeGesture();
}

void AudioParameter::setName(const juce::String& newName)
{
    const juce::ScopedLock lock(textLock);
    name = newName;
}

void AudioParameter::setUnit(const juce::String& newUnit)
{
    const juce::ScopedLock lock(textLock);
    unit = newUnit;
}
} // namespace KZ

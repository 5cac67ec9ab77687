/*
 * Holds a parameter's normalised value and carries it between the host, the rest of the plug-in
 * and the saved state. Host writes and the plug-in's own writes both pass through store, which
 * records whether the value differed, and valueChanged is sent on the strength of that flag. A
 * state restore writes the value directly and signals unconditionally. Names and units are read
 * and replaced under textLock, while the numbers are atomics.
 */
#include "framework/core/AudioParameter.h"

#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateHandler.h"

#include <cmath>

namespace KZ
{
namespace
{
// The toolkit's "no step count" value for continuous parameters.
constexpr int continuousStepCount = 0x7fffffff;
constexpr int defaultTextLimit = 128;
} // namespace

namespace
{
// Function-local so they never depend on the order of static initialisation.
const juce::Identifier& nameField() { static const juce::Identifier id { "name" }; return id; }
const juce::Identifier& unitField() { static const juce::Identifier id { "unit" }; return id; }
const juce::Identifier& stepsField() { static const juce::Identifier id { "numberOfSteps" }; return id; }
const juce::Identifier& valueField() { static const juce::Identifier id { "value" }; return id; }
} // namespace

const juce::Identifier& AudioParameter::stateKey()
{
    static const juce::Identifier id { "PluginAudioParameter" };
    return id;
}

AudioParameter::AudioParameter(PluginProcessorCommons& owner, const ParameterDescriptor& descriptor, int parameterIndex)
    : PluginStateDataSource(owner.stateHandler.get()),
      defaultValue(descriptor.defaultValue),
      processor(&owner),
      name(descriptor.name),
      untitledName(descriptor.untitledName),
      id(descriptor.id),
      unit(descriptor.unit),
      numberOfSteps(descriptor.numberOfSteps),
      inSlotPart(descriptor.inSlotPart),
      savedInState(descriptor.savedInState),
      automatable(descriptor.automatable),
      index(parameterIndex)
{
    // Runs before the default is normalised, because setup may replace convertToNormalised or the
    // default itself. With a plain range of 0 to 10 and a default of 5, the value below becomes
    // 0.5 only once that conversion is in place.
    if (descriptor.setup)
        descriptor.setup(*this);
    changed = true;
    value = convertToNormalised(defaultValue.load());
}

AudioParameter::~AudioParameter() = default;

void AudioParameter::store(float newValue)
{
    const float old = value.load();
    // NaN on either side counts as a change.
    const bool differs = ! (old == newValue);
    // Describes the latest store only: writing 0.5 over 0.5 clears the flag again.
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
    return convertToNormalised(defaultValue.load());
}

juce::String AudioParameter::getName(int maximumStringLength) const
{
    juce::String text;
    {
        const juce::ScopedLock lock(textLock);
        text = name.isNotEmpty() ? name : untitledName;
    }
    // The host type comes from the host's executable path; hosts ask for every
    // name at once, so it is looked up once per process.
    static const bool proTools = juce::PluginHostType().isProTools();
    // The prefix counts from one, so index 0 named "Gain" reads "1: Gain". It goes on before the
    // cut below and therefore uses up part of the permitted length.
    if (proTools && processor->numberParameterNames())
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
    // A step count of 4 means 5 positions, which is what the host is told.
    return numberOfSteps != 0 ? numberOfSteps + 1 : continuousStepCount;
}

juce::String AudioParameter::getText(float normalisedValue, int maximumStringLength) const
{
    // Zero asks for the default limit here, whereas in getName it gives an empty text.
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
    // A text that really means -1 also lands in the fallback, which reads -1 from it again. Text
    // without a leading number ends up as plain 0.
    const float plain = v != -1.0f ? v : text.getFloatValue();
    return convertToNormalised(plain);
}

void AudioParameter::setValueNotifying(float newValue, bool informHost, bool notify, bool convert)
{
    if (convert)
        newValue = convertToNormalised(newValue);
    store(newValue);
    // The value is already stored, so a listener that calls getValue sees the new one. Listeners
    // are told even when nothing changed, unlike valueChanged below.
    if (informHost)
        sendValueChangedMessageToListeners(newValue);
    if (notify && changed.load())
        valueChanged(index, value.load());
}

ParameterSet AudioParameter::saveState(bool slotPart)
{
    ParameterSet items;
    // Drops the name item that a new ParameterSet starts with, so the result holds this
    // parameter's four items or none.
    items.clear();
    juce::String currentName, currentUnit;
    {
        const juce::ScopedLock lock(textLock);
        currentName = name;
        currentUnit = unit;
    }
    // Unnamed generic slots carry nothing until an automation lane names them.
    if (currentName.isEmpty() || ! savedInState || slotPart != inSlotPart)
        return items;
    const juce::Identifier indexId { juce::String(index) };
    items.add(stateKey(), { indexId, nameField() }, currentName);
    items.add(stateKey(), { indexId, unitField() }, currentUnit);
    items.add(stateKey(), { indexId, stepsField() }, juce::String(numberOfSteps.load()));
    // Saved normalised; restoreState puts it back without conversion.
    items.add(stateKey(), { indexId, valueField() }, juce::String(getValue()));
    return items;
}

void AudioParameter::restoreState(PluginStateHandler& stateHandler, bool slotPart)
{
    if (! savedInState || slotPart != inSlotPart)
        return;
    const juce::Identifier indexId { juce::String(index) };
    // The name serves as the marker for the whole group, since saveState writes all four items
    // together. Without it the current values stay.
    const auto [hasName, restoredName] = stateHandler.getStateValue(slotPart, stateKey(), { indexId, nameField() });
    if (! hasName)
        return;
    const auto restoredUnit = stateHandler.getStateValue(slotPart, stateKey(), { indexId, unitField() }).second;
    const auto stepsText = stateHandler.getStateValue(slotPart, stateKey(), { indexId, stepsField() }).second;
    const auto valueText = stateHandler.getStateValue(slotPart, stateKey(), { indexId, valueField() }).second;
    {
        const juce::ScopedLock lock(textLock);
        name = restoredName;
        unit = restoredUnit;
    }
    // Takes leading digits only: "12x" gives 12, while "-3" or a missing item gives 0, which is
    // continuous.
    numberOfSteps = stepsText.initialSectionContainingOnly("0123456789").getIntValue();
    value = valueText.getFloatValue();
    // Sent after every field is in place, so receivers see the restored name, unit and steps too.
    valueRestored(index, value.load());
    valueChanged(index, value.load());
}

void AudioParameter::getRange(float& minimum, float& maximum) const
{
    minimum = convertFromNormalised(0.0f);
    maximum = convertFromNormalised(1.0f);
}

void AudioParameter::beginGesture()
{
    // The exchange tests and sets in one step, so the host gets one begin per open gesture.
    // Gestures are not counted: after two begins, the first end closes it.
    if (inGesture.exchange(true))
        return;
    beginChangeGesture();
}

void AudioParameter::endGesture()
{
    if (! inGesture.exchange(false))
        return;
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

/*
 * Holds one normalised value with per-channel offsets and passes changes on to receivers and to
 * the automation lane. setValue is the central path: it stores, signals parameterChanged and then
 * sends to the lane, either at once or, while a DeferredLaneOutput lives on this thread, when the
 * outermost one ends. Channels are stored as differences from the main value, so moving it moves
 * them all. Saving and restoring are keyed by the parameter's index, which setIndex keeps distinct
 * among the manager's parameters.
 */
#include "plugin/model/AutomatableParameter.h"

#include "framework/core/AudioParameter.h"
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/StateText.h"

#include <algorithm>
#include <cmath>

AutomatableParameter::AutomatableParameter(AutomationManager* automationManager,
                                           const KZ::ParameterDescriptor& description,
                                           const juce::String& owningInstance, int parameterIndex,
                                           const juce::String& groupName, const juce::String& groupCategory)
    : manager(automationManager),
      name(description.name),
      defaultValue(description.defaultValue),
      instance(owningInstance),
      unit(description.unit),
      category(groupCategory),
      value(description.defaultValue),
      numberOfSteps(description.numberOfSteps),
      index(parameterIndex),
      storedInSlots(description.inSlotPart),
      persistent(description.savedInState),
      id(description.id)
{
    if (manager != nullptr)
        manager->registerParameter(this, groupName);
}

AutomatableParameter::~AutomatableParameter()
{
    // Leaves this thread's waiting list, whose plain pointer the flush would otherwise follow to a
    // destroyed object.
    if (laneOutputWaiting)
        if (auto* deferred = DeferredLaneOutput::outermost())
        {
            auto& waiting = deferred->waiting;
            waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
        }
    if (manager != nullptr)
        manager->unregisterParameter(this);
}

AutomatableParameter::DeferredLaneOutput*& AutomatableParameter::DeferredLaneOutput::outermost() noexcept
{
    static thread_local DeferredLaneOutput* current = nullptr;
    return current;
}

// Only the first object on a thread becomes the owner; one made within its lifetime does nothing,
// and the values set meanwhile wait for the outer one.
AutomatableParameter::DeferredLaneOutput::DeferredLaneOutput() noexcept
{
    if (outermost() == nullptr)
    {
        outermost() = this;
        owner = true;
    }
}

AutomatableParameter::DeferredLaneOutput::~DeferredLaneOutput()
{
    if (! owner)
        return;
    // Values set by the receivers go out at once; a parameter they destroy leaves the list.
    flushing = true;
    while (! waiting.empty())
    {
        // Taken off the list and unmarked before the output runs: a receiver may destroy p, so
        // nothing may touch p after that call.
        auto* p = waiting.front();
        waiting.erase(waiting.begin());
        p->laneOutputWaiting = false;
        p->laneOutput(clamp01(p->value));
    }
    outermost() = nullptr;
}

void AutomatableParameter::sendToLane()
{
    if (auto* deferred = DeferredLaneOutput::outermost(); deferred != nullptr && ! deferred->flushing)
    {
        // The mark keeps a parameter in the list once, and the value is read at the flush: set to
        // 0.2, 0.5 and 0.8 in one scope, it goes out once as 0.8.
        if (! laneOutputWaiting)
        {
            laneOutputWaiting = true;
            deferred->waiting.push_back(this);
        }
        return;
    }
    laneOutput(clamp01(value));
}

void AutomatableParameter::setValue(float v, bool notifyLane, bool emitChanged, bool mapInput)
{
    if (mapInput)
        v = toNormalised(v);
    if (v == value)
        return;
    value = v;
    if (emitChanged)
        parameterChanged(this);
    if (notifyLane)
        sendToLane();
}

void AutomatableParameter::setChannelValue(int channel, float v, bool mapInput, bool notify)
{
    if (channel < 0 || channel >= static_cast<int>(deltas.size()))
        return;
    if (mapInput)
        v = toNormalised(v);
    if (deltas.size() == 1 && singleValue)
    {
        // A lone object follows the main value, so its host lane sees it.
        deltas[0] = 0.0f;
        // v is normalised already, so mapping is switched off; parameterChanged goes out in place
        // of channelChanged.
        setValue(v, true, notify, false);
        return;
    }
    // With the main value at 0.5, a channel set to 0.7 stores 0.2; moving the main value to 0.6
    // then makes it read 0.8.
    deltas[static_cast<size_t>(channel)] = v - value;
    if (notify)
        channelChanged(this, channel);
}

float AutomatableParameter::getValue(bool mapOutput, bool clamp) const
{
    float v = clamp ? clamp01(value) : value;
    return mapOutput ? fromNormalised(v) : v;
}

float AutomatableParameter::getChannelValue(int channel, bool mapOutput, bool clamp) const
{
    float v = value;
    if (channel >= 0 && channel < static_cast<int>(deltas.size()))
        v += deltas[static_cast<size_t>(channel)];
    // Clamped only when read: 0.9 with an offset of 0.2 reads 1.0, but the offset stays whole and
    // the channel's distance returns when the main value drops.
    if (clamp)
        v = clamp01(v);
    return mapOutput ? fromNormalised(v) : v;
}

void AutomatableParameter::addChannel(float v, bool mapInput)
{
    if (mapInput)
        v = toNormalised(v);
    deltas.push_back(v - value);
}

void AutomatableParameter::removeChannel(int channel)
{
    if (channel >= 0 && channel < static_cast<int>(deltas.size()))
        deltas.erase(deltas.begin() + channel);
}

// A second begin is ignored, so gestures do not nest and the first end closes the gesture.
void AutomatableParameter::beginChangeGesture()
{
    if (! attached.load() || hostParameter == nullptr || hostParameter->isInGesture())
        return;
    hostParameter->beginGesture();
}

void AutomatableParameter::endChangeGesture()
{
    if (! attached.load() || hostParameter == nullptr || ! hostParameter->isInGesture())
        return;
    hostParameter->endGesture();
}

void AutomatableParameter::setAttached(bool isAttached)
{
    attached.store(isAttached);
    attachedChanged(isAttached);
}

void AutomatableParameter::setIndex(int newIndex)
{
    if (manager != nullptr)
    {
        // Any other parameter holding this index is moved to a fresh one first, as two with the
        // same index would write their saved state under the same keys.
        for (const auto& group : manager->getGroups())
            for (const auto& row : group.rows)
                for (auto* other : row)
                    if (other != this && other->index == newIndex)
                        other->setIndex(manager->takeNextIndex());
        // Index 7 raises the counter to 8; at maxStoredIndex nothing is added, so the counter is
        // not pushed beyond that limit.
        manager->raiseNextIndex(newIndex < maxStoredIndex ? newIndex + 1 : maxStoredIndex);
    }
    index = newIndex;
}

namespace
{
const juce::Identifier& parameterKey()
{
    static const juce::Identifier id { "AutomatableParameter" };
    return id;
}
} // namespace

void AutomatableParameter::saveState(KZ::ParameterSet::Item& anchor, KZ::ParameterSet& items, bool forSlot) const
{
    // A saved parameter belongs either to the slot part or to the rest of the state, so one of the
    // two calls writes nothing.
    if (! persistent || forSlot != storedInSlots)
        return;
    const juce::Identifier n { juce::String(index) };
    anchor.value = juce::String(index);
    items.add(anchor);
    items.add(parameterKey(), { n, "value" }, StateText::fromFloat(value));
    items.add(parameterKey(), { n, "numChannels" }, juce::String(static_cast<int>(deltas.size())));
    for (size_t k = 0; k < deltas.size(); ++k)
        items.add(parameterKey(), { n, juce::Identifier(juce::String(static_cast<int>(k))), "delta" },
                  StateText::fromFloat(deltas[k]));
}

void AutomatableParameter::restoreState(const KZ::ParameterSet::Item& anchor, KZ::PluginStateHandler& handler,
                                        bool forSlot)
{
    if (! persistent || forSlot != storedInSlots)
        return;
    const auto [found, text] = handler.getStateValue(forSlot, anchor.key, anchor.path);
    if (! found)
        return;
    // Indices are handed out one by one: one this large can only be damage,
    // and taking it over would run the counter past the largest int.
    const int storedIndex = StateText::toInt(text);
    if (storedIndex < 0 || storedIndex > maxStoredIndex)
        return;
    // Must come before the reads below: value and offsets were saved under the stored index, not
    // under the one this object was created with.
    setIndex(storedIndex);

    const juce::Identifier n { juce::String(index) };
    float restored = StateText::toFloat(handler.getStateValue(forSlot, parameterKey(), { n, "value" }).second);
    // Not a number or infinite is no setting at all: the default sounds instead.
    if (! std::isfinite(restored))
        restored = defaultValue;
    // Set directly and not through setValue, so receivers hear of the change but the lane does
    // not.
    if (restored != value)
    {
        value = restored;
        parameterChanged(this);
    }
    // A damaged count must not allocate without bound: no source has more objects.
    const int channels = juce::jlimit(
        0, maxChannels, StateText::toInt(handler.getStateValue(forSlot, parameterKey(), { n, "numChannels" }).second));
    deltas.assign(static_cast<size_t>(channels), 0.0f);
    for (int k = 0; k < channels; ++k)
    {
        const float delta = StateText::toFloat(
            handler.getStateValue(forSlot, parameterKey(), { n, juce::Identifier(juce::String(k)), "delta" }).second);
        deltas[static_cast<size_t>(k)] = std::isfinite(delta) ? delta : 0.0f;
    }
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace KZ
{
class AudioParameter;

// Describes a host parameter (or an automatable model value) before it exists.
struct ParameterDescriptor
{
    float defaultValue = 0.0f;          // plain value, before normalisation
    juce::String id;
    juce::String name;
    juce::String unit;
    int numberOfSteps = 0;              // 0 continuous, n > 0 gives n + 1 positions
    bool inSlotPart = false;            // state items in the slot part, else the shared part
    bool savedInState = true;
    bool automatable = true;            // false hides it from the host's automation
    std::function<void(AudioParameter&)> setup; // may replace the conversion functions
    juce::String untitledName;          // what the host shows while `name` is empty; never saved
};
} // namespace KZ

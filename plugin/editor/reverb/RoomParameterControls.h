#pragma once

#include "plugin/editor/reverb/ReverbControlBinding.h"

#include <functional>
#include <vector>

// The reverb page's controls bound to one room parameter each, through the
// reverb manager and a control attachment. They hold no value: every update
// reads the parameter's plain value, every user edit sets it (under the audio
// kernel's lock, the project marked changed unless the host owns the
// parameter and sees the change itself).
namespace RoomParameterControls
{
// An on/off switch or one of a row of choice buttons: a click without Alt
// writes `valueWhenClicked(on)` unless the parameter already holds that
// value; lit while `isOn(plain value)`.
struct Switch
{
    juce::String parameterId;
    int roomParameter = 0;
    std::function<float(bool on)> valueWhenClicked;
    std::function<bool(float plain)> isOn;
    // Opens and closes the host gesture on press and release (Alt-press
    // offers the parameter for automation either way).
    bool hostGestures = true;
    juce::Rectangle<int> hintArea;
    std::vector<juce::String> hintLines;
};
void setUpSwitch(KZ::GUIButton& button, MainPageContext& pages, const Switch& spec);

// A knob over room parameter `roomParameter` of the engine. It shows
// `scale` times the engine's value plus `offset` (percent: 100 and 0).
struct Knob
{
    juce::String parameterId;
    int roomParameter = 0;
    double scale = 1.0;
    double offset = 0.0;
    int decimals = 0;
    juce::String unit;
    float doubleClickValue = 0.0f;
    // With an arc: one picture turning through three quarters of a circle,
    // and the arc drawing behind it following the value shown.
    juce::String arcId;
    // A disabled knob shows an empty ring.
    bool emptyRingWhenDisabled = false;
    bool hostGestures = true;
    juce::Rectangle<int> hintArea;
    std::vector<juce::String> hintLines;
};
void setUpKnob(KZ::GUISlider& slider, MainPageContext& pages, const Knob& spec);
} // namespace RoomParameterControls

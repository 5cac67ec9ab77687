#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace KZ
{
class GUIButton;
class GUISlider;
struct ButtonDescription;
struct SliderDescription;
struct LabelDescription;
class GUIDescription;
} // namespace KZ
struct MainPageContext;

// The lower reverb panels' controls bound to one room parameter each, through
// the reverb manager. They hold no value: every update reads the parameter's
// plain value, every user edit sets it (under the audio kernel's lock, the
// project marked changed unless the host owns the parameter and sees the
// change itself).
namespace RoomParameterControls
{
// An on/off switch or one of a row of choice buttons: a click without Alt
// writes `valueWhenClicked(on)` unless `isOn` already holds for the value the
// click asks for; lit while `isOn(plain value)`.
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

// A rotary knob over room parameter `roomParameter` of the engine, with the
// arc drawing behind it.
struct Knob
{
    juce::String parameterId;
    int roomParameter = 0;
    // Shown as percent of the engine's value.
    bool percent = false;
    int decimals = 0;
    juce::String unit;
    float doubleClickValue = 0.0f;
    juce::String arcId;
    // A disabled knob shows an empty ring.
    bool emptyRingWhenDisabled = false;
    bool hostGestures = true;
    juce::Rectangle<int> hintArea;
    std::vector<juce::String> hintLines;
};
void setUpKnob(KZ::GUISlider& slider, MainPageContext& pages, const Knob& spec);
} // namespace RoomParameterControls

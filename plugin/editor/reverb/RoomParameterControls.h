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
class AutomatableParameter;

// The lower reverb panels' controls bound to one reverb parameter each. They
// hold no value: every update reads the parameter, every user edit writes it
// under the audio kernel's lock and marks the project changed unless the
// host owns the parameter (the host then sees the change itself).
namespace RoomParameterControls
{
// The reverb parameter of that id; the processor makes them all.
AutomatableParameter* find(MainPageContext& pages, const juce::String& id);
// Its plain value (normalised value clamped, through its to-plain function).
float plainValue(const AutomatableParameter& parameter);
// A user edit of the plain value.
void write(MainPageContext& pages, AutomatableParameter& parameter, float plain);
// Alt-press: offers the parameter for automation instead of editing it.
void requestAutomation(MainPageContext& pages, const juce::String& id);

// The press of a control whose gesture the host should see: opens one host
// change gesture (when attached and none is open), then Alt requests automation.
void beginPress(MainPageContext& pages, const juce::String& id, const juce::MouseEvent& e);
void endPress(MainPageContext& pages, const juce::String& id);

// An on/off switch or one of a row of choice buttons: a click without Alt
// writes `valueWhenClicked(on)` unless `isOn` already holds for the value the
// click asks for; lit while `isOn(plain value)`.
struct Switch
{
    juce::String parameterId;
    std::function<float(bool on)> valueWhenClicked;
    std::function<bool(float plain)> isOn;
    // Opens and closes host gestures on press and release.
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

// The value field under a slider: transparent, in the value colour.
void colourValueField(KZ::GUISlider& slider);
} // namespace RoomParameterControls

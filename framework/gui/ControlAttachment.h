#pragma once

#include "framework/core/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KZ
{
class GUIButton;
class GUISlider;

// What a bound control edits, as functions of the page: the plain value it
// shows, a user's edit of it, the host gesture a press opens and its release
// closes, and the offer of the parameter for automation on an Alt-press.
// Empty gesture or automation functions leave that part out.
struct ControlBinding
{
    std::function<float()> read;
    std::function<void(float)> write;
    std::function<void()> beginGesture;
    std::function<void()> endGesture;
    std::function<void()> requestAutomation;
};

// One per bound control, owned by the control (the element's attachment):
// the control's poll reads the value, user edits write it, a press opens the
// gesture and its release closes it. A control that goes while held closes
// the gesture as it goes, or the host keeps the parameter touched. The poll's
// refresh never writes back. Message thread only.
class ControlAttachment : public Receiver
{
public:
    ~ControlAttachment() override;
    ControlAttachment(const ControlAttachment&) = delete;
    ControlAttachment& operator=(const ControlAttachment&) = delete;

    const ControlBinding& getBinding() const noexcept { return binding; }

protected:
    explicit ControlAttachment(ControlBinding binding);
    void openGesture();
    void press(const juce::MouseEvent& e);
    void release();

    ControlBinding binding;

private:
    bool held = false;
};

// A knob or fader without a host parameter of its own: shows `read`, writes
// its user edits through `write`.
class SliderAttachment : public ControlAttachment
{
public:
    // Made for the slider and handed to it, which then owns it.
    static SliderAttachment& attach(GUISlider& slider, ControlBinding binding);

private:
    SliderAttachment(GUISlider& slider, ControlBinding binding);
};

// An on/off switch or one of a row of choice buttons: lit while `isOn(value)`;
// a click (not an Alt-click) writes `valueWhenClicked(on)` unless the value
// already is that, so a click on the choice made changes nothing.
class ButtonAttachment : public ControlAttachment
{
public:
    static ButtonAttachment& attach(GUIButton& button, ControlBinding binding,
                                    std::function<float(bool on)> valueWhenClicked,
                                    std::function<bool(float value)> isOn);

private:
    ButtonAttachment(GUIButton& button, ControlBinding binding, std::function<float(bool)> valueWhenClicked,
                     std::function<bool(float)> isOn);
};
} // namespace KZ

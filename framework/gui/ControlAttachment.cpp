#include "framework/gui/ControlAttachment.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"

namespace KZ
{
ControlAttachment::ControlAttachment(ControlBinding b) : binding(std::move(b)) {}

ControlAttachment::~ControlAttachment()
{
    if (held && binding.endGesture)
        binding.endGesture();
}

void ControlAttachment::openGesture()
{
    // A press while one is open (its release lost) keeps that one.
    if (held || ! binding.beginGesture)
        return;
    binding.beginGesture();
    held = true;
}

void ControlAttachment::press(const juce::MouseEvent& e)
{
    openGesture();
    if (e.mods.isAltDown() && binding.requestAutomation)
        binding.requestAutomation();
}

void ControlAttachment::release()
{
    held = false;
    if (binding.endGesture)
        binding.endGesture();
}

SliderAttachment& SliderAttachment::attach(GUISlider& slider, ControlBinding binding)
{
    auto* attachment = new SliderAttachment(slider, std::move(binding));
    slider.setAttachment(std::unique_ptr<Receiver>(attachment));
    return *attachment;
}

SliderAttachment::SliderAttachment(GUISlider& slider, ControlBinding b) : ControlAttachment(std::move(b))
{
    slider.setValueSource([read = binding.read](int) { return read(); });
    // User edits only: the value the poll sets must not be written back.
    slider.userValueChanged.connect(this, [this](int, float v) { binding.write(v); });
    // The slider emits its press and release only while no host parameter of its own drives it.
    slider.mouseDownSignal.connect(this, [this](int, const juce::MouseEvent& e) { press(e); });
    slider.dragEnded.connect(this, [this](int, float) { release(); });
}

ButtonAttachment& ButtonAttachment::attach(GUIButton& button, ControlBinding binding,
                                           std::function<float(bool)> valueWhenClicked, std::function<bool(float)> isOn)
{
    auto* attachment = new ButtonAttachment(button, std::move(binding), std::move(valueWhenClicked), std::move(isOn));
    button.setAttachment(std::unique_ptr<Receiver>(attachment));
    return *attachment;
}

ButtonAttachment::ButtonAttachment(GUIButton& button, ControlBinding b, std::function<float(bool)> valueWhenClicked,
                                   std::function<bool(float)> isOn)
    : ControlAttachment(std::move(b))
{
    button.toggledByClick.connect(this, [this, valueWhenClicked](bool on, const juce::MouseEvent& e) {
        // An Alt-press only asks for automation.
        if (e.mods.isAltDown())
            return;
        const float value = valueWhenClicked(on);
        if (binding.read() == value)
            return;
        // A button that clicks on the press clicks before it reports the
        // press: the value still goes to the host inside the gesture.
        openGesture();
        binding.write(value);
    });
    button.setStateCallback([read = binding.read, isOn] { return isOn(read()); });
    button.mousePressed.connect(this, [this](const juce::MouseEvent& e) { press(e); });
    button.mouseReleased.connect(this, [this] { release(); });
}
} // namespace KZ

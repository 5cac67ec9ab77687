#include "plugin/editor/reverb/RoomParameterControls.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/reverb/ReverbControlBinding.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "reverb/engine/QRT3DReverb.h"

namespace RoomParameterControls
{
namespace
{
// Alt-press offers the parameter for automation; with host gestures the
// press also opens one (when attached and none is open) and the release closes it.
void bindPress(KZ::GUIButton& button, MainPageContext& pages, const juce::String& id, bool hostGestures)
{
    if (hostGestures)
        ReverbControlBinding::bindGestures(button, pages, id);
    else
        button.mousePressed.connect(&pages.editor, [&pages, id](const juce::MouseEvent& e) {
            if (ReverbControlBinding::isAltPress(e))
                ReverbControlBinding::requestAutomation(pages, id);
        });
}

void bindPress(KZ::GUISlider& slider, MainPageContext& pages, const juce::String& id, bool hostGestures)
{
    if (hostGestures)
        ReverbControlBinding::bindGestures(slider, pages, [id] { return std::vector<juce::String> { id }; },
                                           [id] { return id; });
    else
        slider.mouseDownSignal.connect(&pages.editor, [&pages, id](int, const juce::MouseEvent& e) {
            if (ReverbControlBinding::isAltPress(e))
                ReverbControlBinding::requestAutomation(pages, id);
        });
}
} // namespace

void setUpSwitch(KZ::GUIButton& button, MainPageContext& pages, const Switch& spec)
{
    auto& reverb = pages.processor.getReverbManager();
    const int room = spec.roomParameter;
    if (! spec.hintLines.empty())
        ReverbControlBinding::setHint(button, spec.hintArea, spec.hintLines);
    button.toggledByClick.connect(&pages.editor, [&reverb, room, spec](bool on, const juce::MouseEvent& e) {
        if (ReverbControlBinding::isAltPress(e))
            return;
        const float value = spec.valueWhenClicked(on);
        // A click on the choice already made changes nothing, the project included.
        if (reverb.getParameterValue(room) == value)
            return;
        reverb.setParameterValue(room, value);
    });
    button.setStateCallback([&reverb, room, isOn = spec.isOn] { return isOn(reverb.getParameterValue(room)); });
    bindPress(button, pages, spec.parameterId, spec.hostGestures);
}

void setUpKnob(KZ::GUISlider& slider, MainPageContext& pages, const Knob& spec)
{
    auto& reverb = pages.processor.getReverbManager();
    const int room = spec.roomParameter;
    if (! spec.hintLines.empty())
        ReverbControlBinding::setHint(slider, spec.hintArea, spec.hintLines);
    // One picture that turns through three quarters of a circle.
    slider.setInstanceFrame(0, 1, 1, nullptr, 3);
    slider.setRotaryParameters(0.7853982f, 5.4977875f, true);

    const int index = QRT3DReverb::getRoomParameterIndex(room);
    const double scale = spec.percent ? 100.0 : 1.0;
    const auto toProportion = [index, scale](float v) {
        return static_cast<float>(QRT3DReverb::convertTo0to1(index, static_cast<double>(v) / scale));
    };
    slider.setValueToProportionFunction([toProportion](int, float v) { return toProportion(v); });
    slider.setProportionToValueFunction([index, scale](int, float p) {
        return static_cast<float>(scale * QRT3DReverb::convertFrom0to1(index, static_cast<double>(p)));
    });
    slider.setValueSource([&slider, &pages, &reverb, room, toProportion, arcId = spec.arcId,
                           empty = spec.emptyRingWhenDisabled](int) {
        const float v = reverb.getParameterValue(room);
        // Looked up when polled: the drawings may be made after the sliders.
        if (auto* arc = dynamic_cast<KZ::GUIDrawing*>(pages.editor.findElement(arcId)))
        {
            arc->setInstanceParams4(30.0f, 30.0f, 225.0f, 135.0f);
            arc->setInstanceParams3(25.0f, 23.0f, empty && ! slider.isEnabledState() ? 0.0f : toProportion(v));
        }
        return v;
    });
    slider.setNumberOfSteps(QRT3DReverb::getParameterNumSteps(index));
    slider.decimals = spec.decimals;
    slider.unit = spec.unit;
    slider.defaultValueFunction = [value = spec.doubleClickValue](int) { return value; };
    ReverbControlBinding::setValueTextColours(slider);

    slider.userValueChanged.connect(&pages.editor, [&reverb, room](int, float v) { reverb.setParameterValue(room, v); });
    bindPress(slider, pages, spec.parameterId, spec.hostGestures);
}
} // namespace RoomParameterControls

/*
 * Connects a button or a knob to one room parameter of the engine. Both set-up functions build a
 * binding from the spec and attach the control to it; the knob first gets conversions between
 * shown value and slider proportion. A knob with an arc also redraws that arc on each value change
 * it signals.
 */
#include "plugin/editor/reverb/RoomParameterControls.h"

#include "framework/gui/ControlAttachment.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "reverb/engine/QRT3DReverb.h"

namespace RoomParameterControls
{
void setUpSwitch(KZ::GUIButton& button, MainPageContext& pages, const Switch& spec)
{
    if (! spec.hintLines.empty())
        ReverbControlBinding::setHint(button, spec.hintArea, spec.hintLines);
    KZ::ButtonAttachment::attach(
        button, ReverbControlBinding::roomBinding(pages, spec.roomParameter, spec.parameterId, spec.hostGestures),
        spec.valueWhenClicked, spec.isOn);
}

void setUpKnob(KZ::GUISlider& slider, MainPageContext& pages, const Knob& spec)
{
    if (! spec.hintLines.empty())
        ReverbControlBinding::setHint(slider, spec.hintArea, spec.hintLines);
    const int index = QRT3DReverb::getRoomParameterIndex(spec.roomParameter);
    // Copied out so that the conversions below do not hold on to spec, which may be gone when they
    // run.
    const double scale = spec.scale, offset = spec.offset;
    const auto toProportion = [index, scale, offset](float v) {
        // Undoes the display scaling before asking the engine: a shown 50 with scale 100 and
        // offset 0 is passed on as 0.5. The scale must not be 0.
        return static_cast<float>(QRT3DReverb::convertTo0to1(index, (static_cast<double>(v) - offset) / scale));
    };
    slider.setValueToProportionFunction([toProportion](int, float v) { return toProportion(v); });
    slider.setProportionToValueFunction([index, scale, offset](int, float p) {
        return static_cast<float>(scale * QRT3DReverb::convertFrom0to1(index, static_cast<double>(p)) + offset);
    });
    slider.setNumberOfSteps(QRT3DReverb::getParameterNumSteps(index));
    slider.decimals = spec.decimals;
    slider.unit = spec.unit;
    slider.defaultValueFunction = [value = spec.doubleClickValue](int) { return value; };
    ReverbControlBinding::setValueTextColours(slider);
    const auto& attachment = KZ::SliderAttachment::attach(
        slider, ReverbControlBinding::roomBinding(pages, spec.roomParameter, spec.parameterId, spec.hostGestures));

    if (spec.arcId.isEmpty())
        return;
    slider.setInstanceFrame(0, 1, 1, nullptr, 3);
    // The angles are in radians, 45 and 315 degrees, which leaves a turn of 270.
    slider.setRotaryParameters(0.7853982f, 5.4977875f, true);
    // Every value the knob takes, polled or edited, and its enabled state's refresh.
    slider.valueChanged.connect(
        &slider,
        [&slider, &pages, toProportion, read = attachment.getBinding().read, arcId = spec.arcId,
         empty = spec.emptyRingWhenDisabled](int, float) {
            // Looked up each time: the drawings may be made after the sliders.
            if (auto* arc = dynamic_cast<KZ::GUIDrawing*>(pages.editor.findElement(arcId)))
            {
                arc->setInstanceParams4(30.0f, 30.0f, 225.0f, 135.0f);
                // The signal's own value is ignored and the parameter is read afresh, so the arc
                // shows what the engine side holds. A disabled knob that asks for an empty ring
                // gets 0.
                arc->setInstanceParams3(25.0f, 23.0f, empty && ! slider.isEnabledState() ? 0.0f : toProportion(read()));
            }
        });
}
} // namespace RoomParameterControls

#include "plugin/editor/reverb/RoomParameterControls.h"

#include "framework/core/AudioKernelCommons.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "reverb/engine/QRT3DReverb.h"

#include <mutex>

namespace RoomParameterControls
{
namespace
{
const juce::Colour valueColour { 0xff66ccff };
const juce::String hintAtlas { "hlabels" };
} // namespace

AutomatableParameter* find(MainPageContext& pages, const juce::String& id)
{
    auto* parameter = pages.processor.getAutomationManager().findParameter(id, {});
    jassert(parameter != nullptr); // the reverb manager makes every parameter these panels name
    return parameter;
}

float plainValue(const AutomatableParameter& parameter)
{
    return parameter.getValue(true, true);
}

void write(MainPageContext& pages, AutomatableParameter& parameter, float plain)
{
    {
        std::unique_lock<std::mutex> guard;
        if (auto* kernel = pages.processor.getAudioKernel())
            guard = std::unique_lock<std::mutex>(kernel->getLock());
        parameter.setValue(plain, true, true, true);
    }
    if (! parameter.isAttached())
        pages.processor.markStateChanged();
}

void requestAutomation(MainPageContext& pages, const juce::String& id)
{
    if (pages.automationMenu != nullptr)
        pages.automationMenu->requestParameterAutomation(id, false);
}

void beginPress(MainPageContext& pages, const juce::String& id, const juce::MouseEvent& e)
{
    if (auto* parameter = find(pages, id))
        parameter->beginChangeGesture();
    if (e.mods.isAltDown())
        requestAutomation(pages, id);
}

void endPress(MainPageContext& pages, const juce::String& id)
{
    if (auto* parameter = find(pages, id))
        parameter->endChangeGesture();
}

void setUpSwitch(KZ::GUIButton& button, MainPageContext& pages, const Switch& spec)
{
    auto* parameter = find(pages, spec.parameterId);
    if (parameter == nullptr)
        return;
    if (! spec.hintLines.empty())
        button.setHint(spec.hintArea, hintAtlas, spec.hintLines, {});
    button.toggledByClick.connect(&pages.editor, [&pages, parameter, spec](bool on, const juce::MouseEvent& e) {
        if (e.mods.isAltDown())
            return;
        const float value = spec.valueWhenClicked(on);
        // A click on the choice already made changes nothing, the project included.
        if (plainValue(*parameter) == value)
            return;
        write(pages, *parameter, value);
    });
    button.setStateCallback([parameter, isOn = spec.isOn] { return isOn(plainValue(*parameter)); });
    const auto id = spec.parameterId;
    if (spec.hostGestures)
    {
        button.mousePressed.connect(&pages.editor, [&pages, id](const juce::MouseEvent& e) { beginPress(pages, id, e); });
        button.mouseReleased.connect(&pages.editor, [&pages, id] { endPress(pages, id); });
    }
    else
        button.mousePressed.connect(&pages.editor, [&pages, id](const juce::MouseEvent& e) {
            if (e.mods.isAltDown())
                requestAutomation(pages, id);
        });
}

void setUpKnob(KZ::GUISlider& slider, MainPageContext& pages, const Knob& spec)
{
    auto* parameter = find(pages, spec.parameterId);
    if (parameter == nullptr)
        return;
    if (! spec.hintLines.empty())
        slider.setHint(spec.hintArea, hintAtlas, spec.hintLines, {});
    // One picture that turns through three quarters of a circle.
    slider.setInstanceFrame(0, 1, 1, nullptr, 3);
    slider.setRotaryParameters(0.7853982f, 5.4977875f, true);

    const int index = QRT3DReverb::getRoomParameterIndex(spec.roomParameter);
    const double scale = spec.percent ? 100.0 : 1.0;
    const auto toProportion = [index, scale](float v) {
        return static_cast<float>(QRT3DReverb::convertTo0to1(index, static_cast<double>(v) / scale));
    };
    slider.setValueToProportionFunction([toProportion](int, float v) { return toProportion(v); });
    slider.setProportionToValueFunction([index, scale](int, float p) {
        return static_cast<float>(scale * QRT3DReverb::convertFrom0to1(index, static_cast<double>(p)));
    });
    slider.setValueSource([&slider, &pages, parameter, toProportion, arcId = spec.arcId,
                           empty = spec.emptyRingWhenDisabled](int) {
        const float v = plainValue(*parameter);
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
    colourValueField(slider);

    slider.userValueChanged.connect(&pages.editor, [&pages, parameter](int, float v) { write(pages, *parameter, v); });
    const auto id = spec.parameterId;
    if (spec.hostGestures)
    {
        slider.mouseDownSignal.connect(&pages.editor, [&pages, id](int, const juce::MouseEvent& e) { beginPress(pages, id, e); });
        slider.dragEnded.connect(&pages.editor, [&pages, id](int, float) { endPress(pages, id); });
    }
    else
        slider.mouseDownSignal.connect(&pages.editor, [&pages, id](int, const juce::MouseEvent& e) {
            if (e.mods.isAltDown())
                requestAutomation(pages, id);
        });
}

void colourValueField(KZ::GUISlider& slider)
{
    auto* field = slider.getTextField();
    if (field == nullptr)
        return;
    auto& text = field->textEditor;
    text.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    text.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    text.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    text.setColour(juce::TextEditor::textColourId, valueColour);
    text.applyColourToAllText(valueColour);
}
} // namespace RoomParameterControls

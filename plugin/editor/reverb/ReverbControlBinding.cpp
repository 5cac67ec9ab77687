/*
 * Builds the bindings through which the reverb page's controls reach the host, the automation menu
 * and the reverb manager. hostBinding supplies gestures and the automation request but no value
 * access; roomBinding starts from it and adds reading and writing of one room parameter. The
 * functions in a binding keep references to the managers and the page context, so those have to
 * outlive the control.
 */
#include "plugin/editor/reverb/ReverbControlBinding.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

namespace ReverbControlBinding
{
void setValueTextColours(KZ::GUISlider& slider)
{
    // The slider's own justification: its value text sits right in the field.
    if (auto* field = slider.getTextField())
        OutputRecords::setFieldLook(*field, juce::Justification::centredRight);
}

void setHint(KZ::GUISlider& slider, juce::Rectangle<int> box, std::vector<juce::String> lines)
{
    slider.setHint(box, "hlabels", lines, {});
}

void setHint(KZ::GUIButton& button, juce::Rectangle<int> box, std::vector<juce::String> lines)
{
    button.setHint(box, "hlabels", lines, {});
}

KZ::ControlBinding hostBinding(MainPageContext& pages, std::function<std::vector<juce::String>()> ids,
                               std::function<juce::String()> automationId)
{
    // The automation manager outlives the editor: a gesture still open when a control goes is closed through it.
    auto& automation = pages.processor.getAutomationManager();
    // Runs one step, begin or end, on every parameter that `ids` names at that moment. The list
    // function is copied into the lambda, so it may not refer to locals of the caller. Identifiers
    // the automation manager doesn't find are skipped.
    const auto each = [&automation, ids](void (AutomatableParameter::*step)()) {
        for (const auto& id : ids())
            if (auto* parameter = automation.findParameter(id, ""))
                (parameter->*step)();
    };
    // `read` and `write` stay empty here; the caller has to set them before attaching the binding.
    KZ::ControlBinding binding;
    binding.beginGesture = [each] { each(&AutomatableParameter::beginChangeGesture); };
    binding.endGesture = [each] { each(&AutomatableParameter::endChangeGesture); };
    // The menu pointer is checked at each request instead of being captured, so the binding can be
    // made before the menu exists.
    binding.requestAutomation = [&pages, automationId] {
        if (pages.automationMenu != nullptr)
            pages.automationMenu->requestParameterAutomation(automationId(), false);
    };
    return binding;
}

KZ::ControlBinding roomBinding(MainPageContext& pages, int room, const juce::String& id, bool hostGestures)
{
    auto binding = hostBinding(
        pages, [id] { return std::vector<juce::String> { id }; }, [id] { return id; });
    // Clears both gestures but keeps requestAutomation, which hostBinding has already set.
    if (! hostGestures)
        binding.beginGesture = binding.endGesture = nullptr;
    auto& reverb = pages.processor.getReverbManager();
    // The value is fetched from the manager at each call and no copy is kept in the binding.
    binding.read = [&reverb, room] { return reverb.getParameterValue(room); };
    binding.write = [&reverb, room](float v) { reverb.setParameterValue(room, v); };
    return binding;
}
} // namespace ReverbControlBinding

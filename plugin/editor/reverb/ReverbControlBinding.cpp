#include "plugin/editor/reverb/ReverbControlBinding.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/PluginProcessor.h"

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

AutomatableParameter* findParameter(MainPageContext& pages, const juce::String& id)
{
    return pages.processor.getAutomationManager().findParameter(id, "");
}

void beginGestures(MainPageContext& pages, const std::vector<juce::String>& ids)
{
    for (const auto& id : ids)
        if (auto* parameter = findParameter(pages, id))
            parameter->beginChangeGesture();
}

void endGestures(MainPageContext& pages, const std::vector<juce::String>& ids)
{
    for (const auto& id : ids)
        if (auto* parameter = findParameter(pages, id))
            parameter->endChangeGesture();
}

bool isAltPress(const juce::MouseEvent& e)
{
    return e.mods.isAltDown();
}

void requestAutomation(MainPageContext& pages, const juce::String& id)
{
    if (pages.automationMenu != nullptr)
        pages.automationMenu->requestParameterAutomation(id, false);
}

void bindGestures(KZ::GUISlider& slider, MainPageContext& pages, std::function<std::vector<juce::String>()> ids,
                  std::function<juce::String()> automationId)
{
    slider.mouseDownSignal.connect(&pages.editor, [&pages, ids, automationId](int, const juce::MouseEvent& e) {
        beginGestures(pages, ids());
        if (isAltPress(e))
            requestAutomation(pages, automationId());
    });
    slider.dragEnded.connect(&pages.editor, [&pages, ids](int, float) { endGestures(pages, ids()); });
}

void bindGestures(KZ::GUIButton& button, MainPageContext& pages, const juce::String& id)
{
    button.mousePressed.connect(&pages.editor, [&pages, id](const juce::MouseEvent& e) {
        beginGestures(pages, { id });
        if (isAltPress(e))
            requestAutomation(pages, id);
    });
    button.mouseReleased.connect(&pages.editor, [&pages, id] { endGestures(pages, { id }); });
}
} // namespace ReverbControlBinding

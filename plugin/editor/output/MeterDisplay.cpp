#include "plugin/editor/output/MeterDisplay.h"

#include "framework/gui/GUIElement.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <cmath>

namespace
{
const char* const inputFormatIds[] = { "label_informat_meterpage", "label_inspeakersetup_selectormeterpage_text",
                                       "image_inspeakersetup_selectormeterpage_text",
                                       "button_inspeakerSetup_selector_meterpage" };
const char* const outputFormatIds[] = { "label_format_meterpage", "label_speakersetup_selectormeterpage_text",
                                        "image_speakersetup_selectormeterpage_text",
                                        "button_speakerSetup_selector_meterpage" };
const char* const instanceNameIds[] = { "label_InstanceName_meterpage", "textField_InstanceName_meterpage",
                                        "textField_InstanceName_1", "textField_InstanceName_2",
                                        "textField_InstanceName_3" };
} // namespace

MeterDisplay::MeterDisplay(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p) {}

MeterDisplay::~MeterDisplay() = default;

float MeterDisplay::levelFraction(float peak)
{
    const float p = std::isfinite(peak) ? std::max(peak, 0.00001f) : 0.00001f;
    const float f = std::max(20.0f * std::log10(p), -60.0f) / 60.0f + 1.0f;
    return f * f;
}

void MeterDisplay::connectElements()
{
    onModeChanged(processor.getMode());
    onBinauralModeChanged(processor.getOutputChannelLayoutManager().getOutputFormat());
}

void MeterDisplay::onModeChanged(bool classic)
{
    auto* meters = editor.findElement("metering_output");
    if (meters == nullptr)
        return;
    meters->layout();
    if (auto* ears = editor.findElement("metering_output_bin"))
        ears->layout();
    for (const auto* id : inputFormatIds)
        show(id, classic);
    for (const auto* id : outputFormatIds)
        if (auto* element = editor.findElement(id))
            element->layout();
    if (classic)
        if (auto* label = dynamic_cast<KZ::GUILabel*>(editor.findElement("label_inspeakersetup_selectormeterpage_text")))
            if (auto* source = processor.getSourcesManager().getSource(0))
                if (auto* handler = source->formatHandler.getPresetHandler())
                    label->setText({ handler->getCurrentPresetName() }, true);
}

void MeterDisplay::onBinauralModeChanged(int)
{
    auto* meters = editor.findElement("metering_output");
    if (meters == nullptr)
        return;
    meters->layout();
    showMeters();
    if (auto* ears = editor.findElement("metering_output_bin"))
        ears->layout();
}

void MeterDisplay::show(const char* id, bool visible)
{
    if (auto* element = editor.findElement(id); element != nullptr && element->isVisible() != visible)
        element->setVisible(visible, 0);
}

void MeterDisplay::showMeters()
{
    const bool audio = framesWithoutAudio < framesUntilNoAudio;
    const bool binaural = processor.getOutputChannelLayoutManager().getOutputFormat() > 0;
    show("metering_output", audio);
    show("metering_output_bin", audio && binaural);
    show("label_noAudio", ! audio);
}

void MeterDisplay::frameUpdate()
{
    if (processor.blockProcessed.exchange(false))
        framesWithoutAudio = 0;
    else if (framesWithoutAudio < framesUntilNoAudio)
        ++framesWithoutAudio;
    auto* group = editor.findElement("group_reverb_meterDisplay");
    if (group == nullptr || ! group->isVisible())
        return;
    // A page shown again shows all its elements: the group's own rules hold over that.
    showMeters();
    const bool classic = processor.getMode();
    for (const auto* id : inputFormatIds)
        show(id, classic);
    const bool linked = processor.getMpeghManager().isRegistered();
    for (const auto* id : instanceNameIds)
        show(id, linked);
}

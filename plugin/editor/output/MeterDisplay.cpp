/*
 * Keeps the meter group in step with the processor. connectElements applies the current state
 * once, and the two change handlers then take over through the connections made in
 * buildMeterGroup. Both handlers look elements up by id each time and do nothing while the output
 * meter does not exist. levelFraction stands apart: it is the scale that both meters' level
 * callbacks use.
 */
#include "plugin/editor/output/MeterDisplay.h"

#include "framework/gui/GUIElement.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <cmath>

namespace
{
const char* const inputFormatIds[] = { OutputGroupIds::informatMeterpageLabel,
                                       OutputGroupIds::inspeakersetupSelectormeterpageTextLabel,
                                       OutputGroupIds::inspeakersetupSelectormeterpageTextImage,
                                       OutputGroupIds::inspeakerSetupSelectorMeterpageButton };
const char* const outputFormatIds[] = { OutputGroupIds::formatMeterpageLabel,
                                        OutputGroupIds::speakersetupSelectormeterpageTextLabel,
                                        OutputGroupIds::speakersetupSelectormeterpageTextImage,
                                        OutputGroupIds::speakerSetupSelectorMeterpageButton };
} // namespace

MeterDisplay::MeterDisplay(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p) {}

MeterDisplay::~MeterDisplay() = default;

float MeterDisplay::levelFraction(float peak)
{
    // The floor keeps log10 away from zero; NaN and infinity are replaced by it and so read as
    // empty.
    const float p = std::isfinite(peak) ? std::max(peak, 0.00001f) : 0.00001f;
    // Maps -60 dB to 0 and 0 dB to 1. A peak of 0.1 is -20 dB, giving 0.667 here and 0.444 once
    // squared. Nothing caps the top: a peak of 10 returns about 1.78.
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
    auto* meters = editor.findElement(OutputGroupIds::outputMeter);
    if (meters == nullptr)
        return;
    meters->layout();
    if (auto* ears = editor.findElement(OutputGroupIds::outputBinMeter))
        ears->layout();
    for (const auto* id : inputFormatIds)
        show(id, classic);
    for (const auto* id : outputFormatIds)
        if (auto* element = editor.findElement(id))
            element->layout();
    // The label ignores layout changes outside Classic mode (see followFormat in buildMeterGroup),
    // so entering Classic has to fetch the current name.
    if (classic)
        if (auto* label = dynamic_cast<KZ::GUILabel*>(
                editor.findElement(OutputGroupIds::inspeakersetupSelectormeterpageTextLabel)))
            if (auto* source = processor.getSourcesManager().getSource(0))
                if (auto* handler = source->formatHandler.getPresetHandler())
                    label->setText({ handler->getCurrentPresetName() }, true);
}

void MeterDisplay::onBinauralModeChanged(int mode)
{
    auto* meters = editor.findElement(OutputGroupIds::outputMeter);
    if (meters == nullptr)
        return;
    meters->layout();
    // Same test as the `binaural` layout flag in buildMeterGroup: format 0 is the plain output.
    show(OutputGroupIds::outputBinMeter, mode > 0);
    if (auto* ears = editor.findElement(OutputGroupIds::outputBinMeter))
        ears->layout();
}

void MeterDisplay::show(const char* id, bool visible)
{
    // Touches the element only when its visibility really changes.
    if (auto* element = editor.findElement(id); element != nullptr && element->isVisible() != visible)
        element->setVisible(visible, 0);
}

/*
 * Gives the nine reverb-time faders their behaviour by storing a setup function in each slider
 * record that is already in the description. When a setup function runs, it installs the scale
 * conversions, the hint and the number format, then attaches the slider to the reverb manager. The
 * value lives in the manager, and the slider reads and writes it through the binding.
 */
#include "plugin/editor/reverb/ReverbTimeDisplay.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/output/OutputRecords.h"
#include "plugin/editor/reverb/ReverbControlBinding.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "reverb/engine/QRT3DReverb.h"

namespace ReverbTimeDisplay
{
void setUp(KZ::GUIDescription& description, MainPageContext& pages, float maximum, float minimum)
{
    for (int b = 0; b < numBands; ++b)
    {
        // Ids count from 1 while bands count from 0. A band without a record is skipped and the
        // others are still set up.
        auto* record = KZ::DescriptionBuilding::findRecord(description.sliders, "slider_freq" + juce::String(b + 1));
        if (record == nullptr)
            continue;
        // The band and the range are copied because they are gone when the function runs; pages is
        // held by reference and has to outlive it.
        record->setup = [&pages, b, maximum, minimum](KZ::GUISlider& slider) {
            ReverbControlBinding::setHint(slider, { -50, -30, 120, 40 }, { "Reverb length for", "the band " + bandText(b) + "." });
            slider.setValueToProportionFunction([maximum, minimum](int, float v) { return proportionOf(v, maximum, minimum); });
            slider.setProportionToValueFunction(
                [maximum, minimum](int, float p) { return secondsAt(p, maximum, minimum); });
            slider.setNumberOfSteps(QRT3DReverb::getParameterNumSteps(QRT3DReverb::getSpectralBandParameterIndex(0, b, true)));
            slider.decimals = 2;
            slider.fixedDecimals = true;
            slider.unit = "s";
            slider.defaultValueFunction = [](int) { return 3.5f; };
            ReverbControlBinding::setValueTextColours(slider);

            // The gesture is the band's own; a request reserves the whole group
            // of nine bands, named by its first.
            const auto id = ReverbManager::bandText(b);
            auto binding = ReverbControlBinding::hostBinding(
                pages, [id] { return std::vector<juce::String> { id }; }, [] { return ReverbManager::bandText(0); });
            auto& reverb = pages.processor.getReverbManager();
            binding.read = [&reverb, b] { return reverb.getReverbTimeValue(b); };
            binding.write = [&reverb, b](float v) { reverb.setReverbTimeValue(b, v); };
            KZ::SliderAttachment::attach(slider, std::move(binding));
        };
    }
}
} // namespace ReverbTimeDisplay

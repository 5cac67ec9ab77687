/*
 * Sets up the source rendering tab of the reverb display: its tab button, a row of knobs taken
 * from a table, and the direct delay switch. The records are appended first, then looked up by id,
 * and each one found receives a setup function that does the real work when its control is made.
 * Knobs and switch differ only in the specs filled in here; the binding to the room parameters is
 * left to RoomParameterControls.
 */
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/output/OutputRecords.h"
#include "plugin/editor/reverb/ReverbPage.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/editor/reverb/RoomParameterControls.h"
#include "plugin/editor/reverb/SourceRenderingKnobs.h"
#include "plugin/editor/widgets/ReverbDisplayTabs.h"
#include "reverb/model/ReverbParameterIndex.h"

namespace
{
// The area goes to the control's hint together with its lines, one string per line of text.
struct Hint
{
    juce::Rectangle<int> area;
    std::vector<juce::String> lines;
};

// By knob, in the order of SourceRenderingKnobs::all.
const Hint& knobHint(int k)
{
    // The shared beginning of the two spread hints. It breaks off in mid-sentence, so each text
    // added to it has to go on from "in close".
    static const std::vector<juce::String> spreadIntro { "When a moving object passes through the listener,",
                                                         "a jump of the perceived direction occurs. To smooth out",
                                                         "the transition, spread can be increased in close" };
    // Works on a copy, so the shared beginning stays as it is for the next hint.
    const auto withIntro = [](std::vector<juce::String> rest) {
        auto lines = spreadIntro;
        lines.insert(lines.end(), rest.begin(), rest.end());
        return lines;
    };
    // Built once, on the first call, and kept, which is why a reference to an entry can be
    // returned.
    static const Hint hints[] = {
        { { -40, -60, 270, 70 },
          { "Sets how many of the early refletions", "of each object are calculated according to",
            "its position in the room, hence moving when", "it is moving, or have a fixed pattern." } },
        { { -100, -60, 300, 70 },
          { "Positive values emphasize the early reflections", "of each object in the same direction where the",
            "object is located. Negative values emphasize the", "early reflections in the opposite direction." } },
        { { -100, -60, 300, 70 },
          { "This value is the decrease in volume of each", "object (dry only) per doubling of its distance",
            "to the listener. In short, the further away", "the object the less its volume. 0dB = no change." } },
        { { -100, -60, 310, 70 },
          { "This value is the reverb volume change (wet only)", "for each individual object depending on its distance",
            "to the listener. It works similar", "to Distance Gain Dry. 0dB = no change." } },
        { { -100, -90, 340, 100 },
          withIntro({ "proximity to the listener. This value is the radius",
                      "in % of the room size within which the spread",
                      "value gradually increases up to 100% at 0 distance." }) },
        { { -100, -90, 340, 100 },
          withIntro({ "proximity to the listener. This value determines", "the curve for the gradual increase up to 100%",
                      "at 0 distance. 0 dB represents a linear curve." }) },
    };
    // The index is not checked: k must be 0 to 5, so a knob added to the table needs its hint here
    // at the same position.
    return hints[k];
}
} // namespace

void buildSourceRenderingGroup(KZ::GUIDescription& description, MainPageContext& pages)
{
    // This has to come first, since the lookups below search the records it appends.
    ReverbPageDescription::appendSourceRenderingGroup(description);

    if (auto* tab = KZ::DescriptionBuilding::findRecord(description.buttons, "button_reverb_rendering"))
        tab->setup = [&pages](KZ::GUIButton& button) {
            ReverbDisplayTabs::setUp(button, pages, ReverbDisplayTabs::sourceRendering, "group_sourceRendering");
        };

    // Counts table entries, not records found, because the hints are matched to the knobs by
    // position.
    int k = 0;
    for (const auto& entry : SourceRenderingKnobs::all)
    {
        const juce::String key(entry.key);
        if (auto* record = KZ::DescriptionBuilding::findRecord(description.sliders, "slider_" + key))
        {
            RoomParameterControls::Knob knob;
            knob.parameterId = entry.parameterId;
            knob.roomParameter = entry.roomParameter;
            // A percent knob shows a hundred times the engine's value, so 0.25 reads as 25; the
            // offset keeps its default of 0.
            knob.scale = entry.percent ? 100.0 : 1.0;
            knob.decimals = entry.decimals;
            knob.unit = entry.unit;
            knob.doubleClickValue = entry.doubleClickValue;
            // Naming an arc makes setUpKnob turn on the rotary display and look for a drawing with
            // this id.
            knob.arcId = "drawing_slider_" + key;
            // Only the knobs marked as distance knobs empty their ring while disabled; the others
            // go on showing their value.
            knob.emptyRingWhenDisabled = entry.distanceKnob;
            // These knobs only offer their parameter for automation; the host's
            // gesture is the attached host parameter's own.
            knob.hostGestures = false;
            knob.hintArea = knobHint(k).area;
            knob.hintLines = knobHint(k).lines;
            // The spec is captured by value, as the local one ends with this pass of the loop,
            // while pages is captured by reference and must still exist when the slider is set up.
            record->setup = [&pages, knob](KZ::GUISlider& slider) { RoomParameterControls::setUpKnob(slider, pages, knob); };
        }
        // Stands outside the test, so a knob without a record does not shift the hints of those
        // after it.
        ++k;
    }

    if (auto* record = KZ::DescriptionBuilding::findRecord(description.buttons, "button_directdelay"))
        record->setup = [&pages](KZ::GUIButton& button) {
            RoomParameterControls::Switch delay;
            delay.parameterId = "Direct Delay";
            delay.roomParameter = ReverbParameterIndex::roomParameter(ReverbParameterIndex::directDelay);
            // The parameter is a number, so on and off are written as 1 and 0 and read back
            // against 0.5, which needs no exact comparison of floats.
            delay.valueWhenClicked = [](bool on) { return on ? 1.0f : 0.0f; };
            delay.isOn = [](float plain) { return plain > 0.5f; };
            delay.hostGestures = false;
            delay.hintArea = { -100, -110, 320, 120 };
            delay.hintLines = { "In the real world sound takes time to travel from",
                                "a sound source to the listener. If this option",
                                "is enabled a delay is put on the dry sound of",
                                "each object with a delay time according to its",
                                "distance to the listener. The resulting sound",
                                "is more realistic but might throw off timing",
                                "in your session and make live playback not feasible." };
            // The spec is local to this function, so setUpSwitch has to take what it needs from it
            // before returning.
            RoomParameterControls::setUpSwitch(button, pages, delay);
        };
}

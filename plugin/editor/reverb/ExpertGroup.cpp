/*
 * Adds the expert tab of the reverb page in two steps: the records of its controls are appended
 * first, then found again by id and given set-up functions. A set-up function runs later, on the
 * finished element, and hands a Knob or Switch specification to RoomParameterControls, which ties
 * the control to a room parameter. The lambdas hold the page context by reference, so it has to
 * outlive them, while specifications and loop numbers are copied into them. An id without a record
 * is passed over, and its control gets no set-up.
 */
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/output/OutputRecords.h"
#include "plugin/editor/reverb/ReverbPage.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/editor/reverb/ReverbTimeDisplay.h"
#include "plugin/editor/reverb/RoomParameterControls.h"
#include "plugin/editor/widgets/ReverbDisplayTabs.h"
#include "reverb/engine/QRT3DReverb.h"
#include "reverb/model/ReverbParameterIndex.h"

namespace
{
using RoomParameterControls::Switch;

// Completes `spec` as a plain two-state switch, 1 for on and 0 for off, so callers fill in just
// the parameter and the hint. `spec` is taken by value and copied again into the set-up lambda, so
// the caller's Switch may go out of scope before the button exists.
void setUpOnOff(KZ::GUIDescription& description, MainPageContext& pages, const char* buttonId, Switch spec)
{
    spec.valueWhenClicked = [](bool on) { return on ? 1.0f : 0.0f; };
    // Exact comparison: a stored 0.9 would show as off.
    spec.isOn = [](float plain) { return plain == 1.0f; };
    if (auto* record = KZ::DescriptionBuilding::findRecord(description.buttons, buttonId))
        record->setup = [&pages, spec](KZ::GUIButton& button) { RoomParameterControls::setUpSwitch(button, pages, spec); };
}
} // namespace

void buildExpertGroup(KZ::GUIDescription& description, MainPageContext& pages)
{
    // The reverb-time bands' range, from the engine's first band.
    const int bandIndex = QRT3DReverb::getSpectralBandParameterIndex(0, 0, true);
    // The engine converts the ends of the 0..1 range into the parameter's own unit; 1.0 gives the
    // longest time and 0.0 the shortest.
    const auto maximum = static_cast<float>(QRT3DReverb::convertFrom0to1(bandIndex, 1.0));
    const auto minimum = static_cast<float>(QRT3DReverb::convertFrom0to1(bandIndex, 0.0));

    // Has to come before the lookups below: findRecord searches what has been appended so far, and
    // a null result skips the set-up silently.
    ReverbPageDescription::appendExpertGroup(description);

    if (auto* tab = KZ::DescriptionBuilding::findRecord(description.buttons, "button_reverb_character_expert"))
        tab->setup = [&pages](KZ::GUIButton& button) {
            ReverbDisplayTabs::setUp(button, pages, ReverbDisplayTabs::expert, "group_revExpert");
            button.painterName = "buttonpainter";
        };

    // The density is stored as 0..1 and shown as a percentage: with scale 100 and one decimal, 0.5
    // reads 50.0 %.
    if (auto* density = KZ::DescriptionBuilding::findRecord(description.sliders, "slider_density"))
        density->setup = [&pages](KZ::GUISlider& slider) {
            RoomParameterControls::Knob knob;
            knob.parameterId = "Density";
            knob.roomParameter = ReverbParameterIndex::roomParameter(ReverbParameterIndex::density);
            knob.scale = 100.0;
            knob.decimals = 1;
            knob.unit = "%";
            knob.doubleClickValue = 100.0f;
            knob.arcId = "drawing_slider_density";
            knob.hintArea = { -20, -30, 180, 40 };
            knob.hintLines = { "Adjust the density of", "the reverb tail." };
            RoomParameterControls::setUpKnob(slider, pages, knob);
        };

    // Twelve buttons share one parameter and act as a radio group. Each writes its own number
    // whatever its toggle state, and is lit only while the parameter equals that number: at 5,
    // button 5 is on and the other eleven are off. Clicking the lit button writes the same number
    // again, so the group can't be switched off.
    for (int i = 1; i <= 12; ++i)
        if (auto* record = KZ::DescriptionBuilding::findRecord(description.buttons, "button_matSeed" + juce::String(i)))
            record->setup = [&pages, i](KZ::GUIButton& button) {
                Switch seed;
                seed.parameterId = "Matrix Seed";
                seed.roomParameter = ReverbParameterIndex::roomParameter(ReverbParameterIndex::matrixSeed);
                const auto value = static_cast<float>(i);
                // `i` is already a copy inside this lambda, and `value` is copied once more,
                // because both functions outlive the set-up call. Whole numbers from 1 to 12 are
                // exact as floats, so comparing with == works.
                seed.valueWhenClicked = [value](bool) { return value; };
                seed.isOn = [value](float plain) { return plain == value; };
                seed.hintArea = { -50, -30, 180, 40 };
                seed.hintLines = { "Select one of 12 ways to", "calculate reflection patterns." };
                RoomParameterControls::setUpSwitch(button, pages, seed);
            };

    Switch roomModes;
    roomModes.parameterId = "Room Modes";
    roomModes.roomParameter = ReverbParameterIndex::roomParameter(ReverbParameterIndex::roomModes);
    roomModes.hintArea = { -10, -80, 230, 90 };
    roomModes.hintLines = { "If on, reflections are calculated", "based on room dimensions which",
                            "tends to sounds more realistic.", "If off reflections are optimized for",
                            "density producing a smoother sound." };
    setUpOnOff(description, pages, "button_roomModes", roomModes);

    Switch diffuse;
    diffuse.parameterId = "Diffuse Early Reflections";
    diffuse.roomParameter = ReverbParameterIndex::roomParameter(ReverbParameterIndex::randomizeEarlyReflections);
    diffuse.hintArea = { -20, -20, 170, 40 };
    diffuse.hintLines = { "Additional stage of diffusion", "for early reflections." };
    setUpOnOff(description, pages, "button_diffuseEarlies", diffuse);

    // The longest time goes in before the shortest.
    ReverbTimeDisplay::setUp(description, pages, maximum, minimum);
}

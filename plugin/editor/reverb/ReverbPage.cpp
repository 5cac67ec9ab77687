/*
 * Builds the reverb page: buildReverbPage appends the records, gives the upper panel's controls
 * their set-up functions and then adds the lower groups; connectReverbPage finishes what needs
 * existing elements. Room knobs and switches come from two tables and go through
 * RoomParameterControls. The average reverb time and the tail equaliser are different, as one knob
 * there stands for several parameters: reading takes a mean from the reverb manager, and writing
 * first limits the common change so that no band or direction leaves its range.
 */
#include "plugin/editor/reverb/ReverbPage.h"

#include "framework/gui/ControlAttachment.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationGroups.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/output/OutputGroups.h"
#include "plugin/editor/reverb/ReverbControlBinding.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/editor/reverb/RoomParameterControls.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "reverb/model/ReverbParameterIndex.h"

#include <cmath>

namespace
{
using namespace ReverbControlBinding;
using Ids = std::vector<juce::String>;

// The toolkit's grey brightened by 0.4 (each channel 255 - (255 - c) / 1.4).
const juce::Colour switchColour { 0xffa4a4a4 };
// DrawableButton's text colour: the colour the switch keeps on the component path.
constexpr int switchColourSlot = 2;

namespace Index = ReverbParameterIndex;
// Turns a ReverbParameterIndex entry into the engine's parameter number. The tables store the
// converted number, so comparisons against them have to convert as well.
constexpr int room(int index) { return Index::roomParameter(index); }

ReverbManager& reverbOf(MainPageContext& pages)
{
    return pages.processor.getReverbManager();
}

// A knob bound to room parameter k of the engine through its control.
struct RoomKnob
{
    // The record's element id; a row whose id has no record is skipped.
    const char* id;
    const char* parameter;
    int room;
    int decimals;
    const char* unit;
    float resetValue;
    juce::Rectangle<int> hintBox;
    const char* hintLines[2];
};

// clang-format off
const RoomKnob roomKnobs[] = {
    { "slider_roomSizeX", "Width (X)", room(Index::roomSizeX), 1, "m", 13.3f, { -15, -30, 120, 40 }, { "Width of the", "virtual room in m." } },
    { "slider_roomSizeY", "Length (Y)", room(Index::roomSizeY), 1, "m", 17.8f, { -35, -30, 120, 40 }, { "Length of the", "virtual room in m." } },
    { "slider_roomSizeZ", "Height (Z)", room(Index::roomSizeZ), 1, "m", 8.5f, { -15, -30, 120, 40 }, { "Height of the", "virtual room in m." } },
    { "slider_predelay", "Pre Delay", room(Index::preDelay), 0, "ms", 0.0f, { -20, -30, 90, 40 }, { "Predelay time", "in ms." } },
    { "slider_wetVol", "Wet Volume", room(Index::volume), 1, "dB", 0.0f, { -55, -30, 120, 40 }, { "Volume adjustment", "for the wet signal." } },
    { "slider_drywet", "Dry/Wet Ratio", room(Index::dryWetRatio), 0, "%", 0.0f, { -45, -30, 140, 40 }, { "Mix balance between", "dry and wet signal." } },
    { "slider_modulationFreq", "Modulation Frequency", room(Index::modulationFrequency), 1, "Hz", 0.7f, { -35, -30, 120, 40 }, { "Frequency of the", "reverb modulation." } },
    { "slider_modulationAmp", "Modulation Amplitude", room(Index::modulationAmplitude), 0, "%", 0.0f, { -35, -30, 120, 40 }, { "Strength of the", "reverb modulation." } },
};
// clang-format on

// The knob's shown value and the engine parameter's 0..1: the dry/wet ratio
// shows -100 .. 100 %, the modulation amplitude 0 .. 100 %.
double shownScale(int k)
{
    // `k` is the engine's number, not a row of the table. Shown value = stored value * scale +
    // offset: a dry/wet ratio stored as 0.75 shows 0.75 * 200 - 100 = 50 %.
    return k == room(Index::dryWetRatio) ? 200.0 : k == room(Index::modulationAmplitude) ? 100.0 : 1.0;
}
// Only the dry/wet ratio is shifted, so that its stored middle of 0.5 shows as 0 %.
double shownOffset(int k) { return k == room(Index::dryWetRatio) ? -100.0 : 0.0; }

void setUpRoomKnob(KZ::GUISlider& s, MainPageContext& pages, const RoomKnob& k)
{
    const bool modulation = k.room == room(Index::modulationFrequency) || k.room == room(Index::modulationAmplitude);
    // The modulation knobs show a dimmed cap while disabled.
    s.setInstanceFrame(0, 128, 32, nullptr, modulation ? 2 : 0);
    if (modulation)
        s.setInstanceFrame(1, 1, 1, nullptr, 4);
    RoomParameterControls::Knob knob;
    knob.parameterId = k.parameter;
    knob.roomParameter = k.room;
    knob.scale = shownScale(k.room);
    knob.offset = shownOffset(k.room);
    knob.decimals = k.decimals;
    knob.unit = k.unit;
    knob.doubleClickValue = k.resetValue;
    knob.hintArea = k.hintBox;
    knob.hintLines = { k.hintLines[0], k.hintLines[1] };
    RoomParameterControls::setUpKnob(s, pages, knob);
}

// A switch between two plain values of a room parameter.
struct RoomSwitch
{
    const char* id;
    const char* parameter;
    int room;
    // The plain value written when switched on; off writes 0. It also picks the test for showing
    // the state: 1 has to match exactly, while a larger value counts as on from just above on -
    // 0.5.
    float on;
    juce::Rectangle<int> hintBox;
    const char* hintLines[2];
};

// clang-format off
const RoomSwitch roomSwitches[] = {
    { "button_dry", "Dry On/Off", room(Index::dryToggle), 1.0f, { -25, -30, 100, 40 }, { "Enable/disable", "dry signal." } },
    { "button_wet", "Wet On/Off", room(Index::wetToggle), 1.0f, { -45, -30, 100, 40 }, { "Enable/disable", "wet signal." } },
    { "button_lateReverberation", "Late Reverberation", room(Index::enableLateReverberation), 1.0f, { -45, -30, 150, 40 },
      { "Lets you enable/disable", "the entire reverb tail." } },
    { "button_modulationOn", "Use Modulation", room(Index::modulationType), 3.0f, { -45, -30, 140, 40 },
      { "Enables the matrix", "modulation of the tail." } },
};
// clang-format on

void setUpRoomSwitch(KZ::GUIButton& b, MainPageContext& pages, const RoomSwitch& k)
{
    RoomParameterControls::Switch spec;
    spec.parameterId = k.parameter;
    spec.roomParameter = k.room;
    spec.valueWhenClicked = [on = k.on](bool state) { return state ? on : 0.0f; };
    // Modulation is stored as 3 when on: anything up to 2.5 shows off.
    spec.isOn = [on = k.on](float v) { return on > 1.0f ? v > on - 0.5f : v == on; };
    spec.hintArea = k.hintBox;
    spec.hintLines = { k.hintLines[0], k.hintLines[1] };
    RoomParameterControls::setUpSwitch(b, pages, spec);
    b.setColour(switchColourSlot, switchColour);
}

const char* const densityHint[] = {
    "With these buttons you select the density of the reverb tail.",
    "1 = low density, 2 = medium density",
    "3 = high density (ideal for binaural rendering of most rooms)",
    "4 = ultra high density (only useful for extremely large rooms)",
    "The higher the density value, the higher the impact on the CPU.",
};

// The manager silences the kernel, rebuilds the delay network and flushes
// it with silence before the audio road resumes.
void setUpDensityButton(KZ::GUIButton& b, MainPageContext& pages, int j)
{
    // Four buttons share this parameter: each writes its own number j, whatever its toggle state,
    // and is lit only while the stored value equals it.
    RoomParameterControls::Switch spec;
    spec.parameterId = "Complexity";
    spec.roomParameter = ReverbManager::complexityRoomParameter;
    const auto density = static_cast<float>(j);
    spec.valueWhenClicked = [density](bool) { return density; };
    spec.isOn = [density](float v) { return v == density; };
    spec.hintArea = { -50, -90, 370, 100 };
    spec.hintLines = { std::begin(densityHint), std::end(densityHint) };
    RoomParameterControls::setUpSwitch(b, pages, spec);
    b.setColour(switchColourSlot, switchColour);
}

// The average reverb time's curve: logarithmic around 2.4 s at the centre,
// finer near the middle than at the ends.
struct TimeCurve
{
    // toValue needs both above zero, since it raises their quotient to a power. The order matters
    // to the brace initialisation in attachUpperPanel: maximum first.
    float maxTime, minTime;

    // Maps knob travel to seconds. `e` is the position on the logarithmic scale: p = 0 gives e =
    // 0, p = 1 gives e = 1, and p = 0.5 gives t = 0.758, u = 0.516 and e = 0.685. At p = 0.177, t
    // is 0.5 and u is 0, the middle of the scale, where the power of 1.5 makes the curve flattest.
    // The result is clamped to the two limits.
    float toValue(float p) const
    {
        const float t = std::pow(p, 0.4f);
        const float u = 2.0f * t - 1.0f;
        // The sign is handled apart from the power, because pow of a negative base with a
        // fractional exponent is NaN.
        const float e = 0.5f + 0.5f * (u < 0.0f ? -1.0f : 1.0f) * std::pow(std::abs(u), 1.5f);
        return juce::jlimit(minTime, maxTime, 0.01f * std::pow(maxTime / minTime, e));
    }
    float toProportion(float seconds) const
    {
        // Undoes toValue step by step: 100 cancels its factor 0.01, and the exponents 2/3 and 2.5
        // are the reciprocals of 1.5 and 0.4. A change to one function needs the matching change
        // in the other, or the knob would jump when its value is read back.
        const float u = 2.0f * std::log(100.0f * seconds) / std::log(maxTime / minTime) - 1.0f;
        const float q = std::pow(0.5f + 0.5f * (u < 0.0f ? -1.0f : 1.0f) * std::pow(std::abs(u), 0.6666667f), 2.5f);
        // A proportion: clamped to the knob's travel (NaN for times at or below zero goes to 0).
        return q > 0.0f ? std::min(q, 1.0f) : 0.0f;
    }
};

// The identifiers of all the bands' reverb times. Moving the average changes the bands together,
// so the host gesture has to cover each of them.
Ids bandIds()
{
    Ids ids;
    for (int b = 0; b < ReverbManager::numBands; ++b)
        ids.push_back(ReverbManager::bandText(b));
    return ids;
}

void setUpAverageTime(KZ::GUISlider& s, MainPageContext& pages, TimeCurve curve)
{
    setHint(s, { -75, -30, 280, 60 },
            { "Average tail length in seconds across all", "9 frequency bands. On the Room Character tab",
              "you can adjust them separately." });
    s.setInstanceFrame(0, 128, 16, nullptr, 0);
    setValueTextColours(s);
    s.setValueToProportionFunction([curve](int, float v) { return curve.toProportion(v); });
    s.setProportionToValueFunction([curve](int, float p) { return curve.toValue(p); });
    // A gesture opens and closes on all the bands, whereas the automation request can name just
    // one parameter and offers the first band.
    auto binding = hostBinding(pages, bandIds, [] { return ReverbManager::bandText(0); });
    // Index numBands, one past the last band, addresses the average.
    binding.read = [&pages] { return reverbOf(pages).getReverbTimeValue(ReverbManager::numBands); };
    // Turns the requested average into one factor for all the bands, which keeps their
    // proportions. The lambda holds the slider by reference and is stored in that slider's own
    // attachment.
    binding.write = [&pages, &s, curve](float x) {
        auto& reverb = reverbOf(pages);
        // The bands' limits are the knob's own end points, taken through the curve.
        const float hi = curve.toValue(1.0f), lo = curve.toValue(0.0f);
        const float mean = reverb.getReverbTimeValue(ReverbManager::numBands);
        // Written as a negation so that NaN is caught along with zero and below; the division that
        // follows needs a positive average.
        if (! (mean > 0.0f))
            return;
        // Each band at a limit narrows the factor for the bands after it.
        float ratio = x / mean;
        // Example with an upper limit of 10 s, bands at 2 s and 8 s and an average of 5 s: asking
        // for 10 s starts with a factor of 2. The first band would reach 4 s and leaves it alone;
        // the second would reach 16 s, is held at 10 s and cuts it to 1.25. The average then
        // becomes 6.25 s. With the bands inside their limits, the factor only moves towards 1, so
        // bands already checked stay within range.
        for (int i = 0; i < ReverbManager::numBands; ++i)
        {
            const float b = reverb.getReverbTimeValue(i);
            if (! (b > 0.0f))
                continue;
            ratio = juce::jlimit(lo, hi, b * ratio) / b;
        }
        reverb.setReverbTimeValue(ReverbManager::numBands, ratio * mean);
        // Puts the average actually reached on the knob, which may be short of the `x` the user
        // asked for.
        s.setValue(ratio * mean, false, false, 0);
    };
    KZ::SliderAttachment::attach(s, std::move(binding));
    s.setNumberOfSteps(0);
    s.decimals = 2;
    s.defaultValueFunction = [](int) { return 3.5f; };
    s.unit = "s";
}

const Ids& directionNames()
{
    // Built at the first call and kept, so the returned reference stays valid.
    static const Ids names = [] {
        Ids n;
        for (int d = 0; d < ReverbManager::numDirections; ++d)
            n.push_back(ReverbManager::directionText(d));
        return n;
    }();
    return names;
}

// One band of the tail equaliser: the mean over the eight directions, moved
// together so their differences stay.
void setUpTailBand(KZ::GUISlider& s, MainPageContext& pages, int j)
{
    const auto band = ReverbManager::bandText(j);
    setHint(s, { -20, -30, 90, 40 }, { "Reverb tail EQ", "Band: " + band });
    // The range of the first band and direction serves all the equaliser knobs, both for their
    // travel and for the limits in `write`.
    const int index = QRT3DReverb::getSpectralBandParameterIndex(0, 0, false);
    s.setValueToProportionFunction(
        [index](int, float v) { return static_cast<float>(QRT3DReverb::convertTo0to1(index, v)); });
    s.setProportionToValueFunction(
        [index](int, float p) { return static_cast<float>(QRT3DReverb::convertFrom0to1(index, p)); });
    // One past the last direction: as a direction index it addresses the mean over all of them.
    constexpr int all = ReverbManager::numDirections;
    // The gesture covers this band in each direction, with identifiers made of direction, space
    // and band. The automation request offers the front direction alone.
    auto binding = hostBinding(
        pages,
        [band] {
            Ids ids;
            for (const auto& direction : directionNames())
                ids.push_back(direction + " " + band);
            return ids;
        },
        [band] { return "Front " + band; });
    binding.read = [&pages, j] { return reverbOf(pages).getSpatialEQValue(all, j); };
    // The limited value set below comes back on the every-set signal, not as a user edit.
    binding.write = [&pages, &s, j, index](float v) {
        auto& reverb = reverbOf(pages);
        const auto max = static_cast<float>(QRT3DReverb::convertFrom0to1(index, 1.0));
        const auto min = static_cast<float>(QRT3DReverb::convertFrom0to1(index, 0.0));
        const float mean = reverb.getSpatialEQValue(all, j);
        // A shared offset in dB, where the reverb times use a factor. Example with an upper limit
        // of 6 dB, two directions at 0 and 4 and a mean of 2: asking for 7 starts with d = 5. The
        // first direction would reach 5 and passes; the second would reach 9, is held at 6 and
        // cuts d to 2. The target is then 4 dB and the difference of 4 dB is kept.
        float d = v - mean;
        for (int i = 0; i < all; ++i)
        {
            const float g = reverb.getSpatialEQValue(i, j);
            d = juce::jlimit(min, max, g + d) - g;
        }
        const float target = mean + d;
        s.setValue(target, false, false, 0);
        reverb.setSpatialEQValue(all, j, target);
    };
    KZ::SliderAttachment::attach(s, std::move(binding));
    s.decimals = 1;
    s.unit = "dB";
    setValueTextColours(s);
}

// Gives the records of the upper panel their set-up functions. Needs appendPage to have run, as it
// finds them by id. Each pointer from findRecord is used at once and not kept, since later groups
// append to the same lists and may move the records.
void attachUpperPanel(KZ::GUIDescription& description, MainPageContext& pages)
{
    auto& sliders = description.sliders;
    // Capturing `k` by reference is fine here because it refers to an element of a table with
    // static lifetime, not to a loop copy. The same holds for the switches below, while the
    // numeric loop variables have to be captured by value.
    for (const auto& k : roomKnobs)
        if (auto* record = findRecord(sliders, k.id))
            record->setup = [&pages, &k](KZ::GUISlider& s) { setUpRoomKnob(s, pages, k); };
    for (const auto& k : roomSwitches)
        if (auto* record = findRecord(description.buttons, k.id))
            record->setup = [&pages, &k](KZ::GUIButton& b) { setUpRoomSwitch(b, pages, k); };
    for (int j = 1; j <= 4; ++j)
        if (auto* record = findRecord(description.buttons, "button_complexity" + juce::String(j)))
            record->setup = [&pages, j](KZ::GUIButton& b) { setUpDensityButton(b, pages, j); };

    // The limits of the reverb time, as the page is built.
    const int timeIndex = QRT3DReverb::getSpectralBandParameterIndex(0, 0, true);
    // Maximum first, as TimeCurve declares its fields. The knob's functions copy the curve, so the
    // limits stay as they were at this point.
    const TimeCurve curve { static_cast<float>(QRT3DReverb::convertFrom0to1(timeIndex, 1.0)),
                            static_cast<float>(QRT3DReverb::convertFrom0to1(timeIndex, 0.0)) };
    if (auto* record = findRecord(sliders, "slider_freqall"))
        record->setup = [&pages, curve](KZ::GUISlider& s) { setUpAverageTime(s, pages, curve); };
    // Element ids count from 1 and bands from 0: slider_mfreq1 edits band 0.
    for (int j = 0; j < ReverbManager::numBands; ++j)
        if (auto* record = findRecord(sliders, "slider_mfreq" + juce::String(j + 1)))
            record->setup = [&pages, j](KZ::GUISlider& s) { setUpTailBand(s, pages, j); };
}
} // namespace

void connectReverbPage(MainPageContext& pages)
{
    // An id that isn't found, or an element that is no drawing, gives null from the cast and is
    // skipped.
    for (const char* id :
         { "drawing_linerev1", "drawing_linerev2", "drawing_linerev3", "drawing_linerev3c", "drawing_linerev4" })
        if (auto* line = dynamic_cast<KZ::GUIDrawing*>(pages.editor.findElement(id)))
            line->setReplacementColour(KZ::Palette::raised);
}

void buildReverbPage(KZ::GUIDescription& description, MainPageContext& pages)
{
    // The page's records come first, since attachUpperPanel looks them up.
    ReverbPageDescription::appendPage(description);
    attachUpperPanel(description, pages);

    // Each of these builders adds its own group to the same description, after the page that
    // precedes them.
    buildExpertGroup(description, pages);
    buildSpatialEqGroup(description, pages);
    buildSourceRenderingGroup(description, pages);
    buildSnapshotsGroup(description, pages);
    buildAutomationGroup(description, pages);
    buildRoutingGroup(description, pages);
    buildMeterGroup(description, pages);
}

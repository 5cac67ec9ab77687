// The reverb page's upper panel on the main editor: every control edits its
// reverb parameter, shows what automation and the host set, and brackets its
// edits with host gestures.
#include "tests/plugin/editor/reverb/ReverbPageFixture.h"

#include "framework/gui/GUITextField.h"

#include <cmath>

namespace
{
struct KnobCase
{
    const char* slider;
    const char* parameter;
    int room;
    float edit;
    const char* shownText;
    float automatedNormalised;
};

const KnobCase knobCases[] = {
    { "slider_roomSizeX", "Width (X)", 0, 25.5f, "25.5 m", 0.1f },
    { "slider_roomSizeY", "Length (Y)", 1, 10.0f, "10 m", 0.9f },
    { "slider_roomSizeZ", "Height (Z)", 2, 5.5f, "5.5 m", 0.3f },
    { "slider_predelay", "Pre Delay", 4, 40.0f, "40 ms", 0.25f },
    { "slider_wetVol", "Wet Volume", 9, -6.5f, "-6.5 dB", 0.75f },
    { "slider_drywet", "Dry/Wet Ratio", 6, -100.0f, "-100 %", 0.8f },
    { "slider_modulationFreq", "Modulation Frequency", 16, 2.5f, "2.5 Hz", 0.6f },
    { "slider_modulationAmp", "Modulation Amplitude", 17, 40.0f, "40 %", 0.2f },
};
} // namespace

TEST_F(ReverbPageOnDisplay, KnobsEditTheirParameterAndFollowHostAutomation)
{
    for (const auto& k : knobCases)
    {
        SCOPED_TRACE(k.slider);
        auto& s = slider(k.slider);
        auto* parameter = automation().findParameter(k.parameter, "");
        ASSERT_NE(parameter, nullptr);

        // A user edit writes the parameter (and so the engine) and marks the state.
        processor.forgetStateChanged();
        s.setValue(k.edit, false, true);
        EXPECT_NEAR(reverb().getParameterValue(k.room), k.edit, 0.01f);
        EXPECT_TRUE(processor.isStateChangedPending());
        settle();
        EXPECT_EQ(s.getValueText(), k.shownText);

        // On a lane the host drives it: the knob shows the host's value, and
        // edits leave the state flag to the host.
        automation().automateParameter(k.parameter);
        auto* host = parameter->getHostParameter();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(parameter->isAttached());
        host->setValueNotifyingHost(k.automatedNormalised);
        settle();
        EXPECT_NEAR(parameter->getValue(false, true), k.automatedNormalised, 1e-4f);
        EXPECT_NEAR(s.getValue(), reverb().getParameterValue(k.room), 0.01f);
        processor.forgetStateChanged();
        s.setValue(k.edit, false, true);
        EXPECT_FALSE(processor.isStateChangedPending());
    }
    // The dry/wet knob's far left is the ratio 0 in the engine.
    slider("slider_drywet").setValue(-100.0f, false, true);
    EXPECT_NEAR(reverb().getEngine().getRoomParameter(6), 0.0, 1e-6);
}

// The room width sits at half travel at 25.5 m; double-clicks reset each knob
// to its own value.
TEST_F(ReverbPageOnDisplay, KnobsResetOnDoubleClickAndMapTheirRanges)
{
    auto& width = slider("slider_roomSizeX");
    width.setValue(25.5f, false, true);
    EXPECT_NEAR(width.getProportion(), 0.5f, 1e-6f);
    width.setValueFromProportion(0.0f, false, true);
    EXPECT_NEAR(reverb().getParameterValue(0), 1.0f, 1e-4f);
    width.setValueFromProportion(1.0f, false, true);
    EXPECT_NEAR(reverb().getParameterValue(0), 50.0f, 1e-3f);

    const struct
    {
        const char* slider;
        int room;
        float reset;
        const char* text;
    } resets[] = {
        { "slider_roomSizeX", 0, 13.3f, "13.3 m" }, { "slider_roomSizeY", 1, 17.8f, "17.8 m" },
        { "slider_roomSizeZ", 2, 8.5f, "8.5 m" },   { "slider_drywet", 6, 0.0f, "0 %" },
        { "slider_wetVol", 9, 0.0f, "0 dB" },       { "slider_predelay", 4, 0.0f, "0 ms" },
        { "slider_modulationFreq", 16, 0.7f, "0.7 Hz" }, { "slider_modulationAmp", 17, 0.0f, "0 %" },
    };
    for (const auto& r : resets)
    {
        SCOPED_TRACE(r.slider);
        auto& s = slider(r.slider);
        s.setValueFromProportion(0.9f, false, true);
        auto& c = *s.getSliderComponent();
        const auto centre = c.getLocalBounds().getCentre();
        ASSERT_TRUE(c.hitTest(centre.x, centre.y));
        c.mouseDoubleClick(mouseAt(c, juce::ModifierKeys::leftButtonModifier, centre.toFloat(), 2));
        settle();
        EXPECT_NEAR(reverb().getParameterValue(r.room), r.reset, 0.01f);
        EXPECT_EQ(s.getValueText(), r.text);
    }
    // The even mix is the ratio 0.5 in the engine.
    EXPECT_NEAR(reverb().getEngine().getRoomParameter(6), 0.5, 1e-6);
}

// A press opens the host gesture of a parameter on a lane once, the release
// closes it; an Alt-press still opens it, and an Alt-drag moves nothing.
TEST_F(ReverbPageOnDisplay, PressAndReleaseBracketTheHostGesture)
{
    automation().automateParameter("Pre Delay");
    automation().automateParameter("Height (Z)");
    listenToHost();
    auto& preDelay = slider("slider_predelay");
    drag(preDelay, 10);
    EXPECT_EQ(hostLog.begins, 1);
    EXPECT_EQ(hostLog.ends, 1);
    EXPECT_GT(hostLog.values, 0);
    EXPECT_GT(reverb().getParameterValue(4), 0.5f);

    // A second press while the gesture is open opens no second one.
    auto& c = *preDelay.getSliderComponent();
    const auto centre = c.getLocalBounds().getCentre();
    c.hitTest(centre.x, centre.y);
    c.mouseDown(mouseAt(c, juce::ModifierKeys::leftButtonModifier, centre.toFloat()));
    c.mouseDown(mouseAt(c, juce::ModifierKeys::leftButtonModifier, centre.toFloat()));
    c.mouseUp(mouseAt(c, juce::ModifierKeys::leftButtonModifier, centre.toFloat()));
    EXPECT_EQ(hostLog.begins, 2);
    EXPECT_EQ(hostLog.ends, 2);

    const float height = reverb().getParameterValue(2);
    drag(slider("slider_roomSizeZ"), 10, true);
    EXPECT_EQ(hostLog.begins, 3);
    EXPECT_EQ(hostLog.ends, 3);
    EXPECT_EQ(reverb().getParameterValue(2), height);

    // Switches on a lane: the same bracket around the click.
    automation().automateParameter("Dry On/Off");
    click(button("button_dry"));
    EXPECT_EQ(hostLog.begins, 4);
    EXPECT_EQ(hostLog.ends, 4);
}

TEST_F(ReverbPageOnDisplay, SwitchesToggleTheirParameterButNotOnAnAltClick)
{
    const struct
    {
        const char* button;
        int room;
        float on;
    } switches[] = {
        { "button_dry", 7, 1.0f },
        { "button_wet", 8, 1.0f },
        { "button_lateReverberation", 20, 1.0f },
        { "button_modulationOn", 18, 3.0f },
    };
    for (const auto& k : switches)
    {
        SCOPED_TRACE(k.button);
        auto& b = button(k.button);
        reverb().setParameterValue(k.room, 0.0f);
        settle();
        EXPECT_FALSE(b.getToggleState());
        click(b);
        EXPECT_EQ(reverb().getParameterValue(k.room), k.on);
        EXPECT_TRUE(b.getToggleState());
        click(b, true);
        EXPECT_EQ(reverb().getParameterValue(k.room), k.on) << "an Alt-click only asks for automation";
        EXPECT_TRUE(b.getToggleState());
        click(b);
        EXPECT_EQ(reverb().getParameterValue(k.room), 0.0f);
        EXPECT_FALSE(b.getToggleState());
    }
    // Modulation counts as on only when stored as 3: a preset's 2 shows off.
    reverb().setParameterValue(18, 2.0f);
    settle();
    EXPECT_FALSE(button("button_modulationOn").getToggleState());
}

// The density buttons form a radio group through their state; the one that
// is on does nothing, another one rebuilds the delay network.
TEST_F(ReverbPageOnDisplay, DensityButtonsChooseTheNumberOfDelayLines)
{
    const double lines[] = { 8, 16, 32, 64 };
    for (int j = 1; j <= 4; ++j)
    {
        SCOPED_TRACE(j);
        click(button("button_complexity" + juce::String(j)));
        EXPECT_EQ(reverb().getParameterValue(14), static_cast<float>(j));
        EXPECT_EQ(reverb().getEngine().getRoomParameter(14), lines[j - 1]);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(button("button_complexity" + juce::String(k)).getToggleState(), k == j) << k;
    }
    processor.forgetStateChanged();
    click(button("button_complexity4"));
    EXPECT_FALSE(processor.isStateChangedPending()) << "the density that is on changes nothing";
    click(button("button_complexity1"), true);
    EXPECT_EQ(reverb().getParameterValue(14), 4.0f) << "Alt only asks for automation";
}

// The average reverb time scales every band by one factor, narrowed by any
// band at a limit; the knob shows the mean reached.
TEST_F(ReverbPageOnDisplay, AverageReverbTimeScalesAllBandsWithinTheirLimits)
{
    auto& knob = slider("slider_freqall");
    auto& r = reverb();
    for (int b = 0; b < 9; ++b)
        r.setReverbTimeValue(b, 2.0f);
    settle();
    EXPECT_NEAR(knob.getValue(), 2.0f, 1e-3f);
    knob.setValue(4.0f, false, true);
    for (int b = 0; b < 9; ++b)
        EXPECT_NEAR(r.getReverbTimeValue(b), 4.0f, 4e-3f) << b;
    EXPECT_NEAR(knob.getValue(), 4.0f, 4e-3f);
    EXPECT_EQ(knob.getValueText(), "4 s");

    // One band at 29 s: doubling the mean stops every band's factor at 30 / 29.
    for (int b = 0; b < 9; ++b)
        r.setReverbTimeValue(b, 1.0f);
    r.setReverbTimeValue(4, 29.0f);
    const float mean = r.getReverbTimeValue(9);
    const float bands[] = { r.getReverbTimeValue(0), r.getReverbTimeValue(4) };
    knob.setValue(2.0f * mean, false, true);
    const float factor = 30.0f / 29.0f;
    EXPECT_NEAR(r.getReverbTimeValue(0), bands[0] * factor, 0.01f);
    EXPECT_NEAR(r.getReverbTimeValue(4), 30.0f, 0.05f);
    EXPECT_NEAR(knob.getValue(), mean * factor, 0.02f);

    // The curve's ends and centre; a tiny mean sits at the bottom of the travel.
    knob.setValueFromProportion(0.0f, false, false);
    EXPECT_NEAR(knob.getValue(), 0.01f, 1e-5f);
    knob.setValueFromProportion(1.0f, false, false);
    EXPECT_NEAR(knob.getValue(), 30.0f, 1e-3f);
    knob.setValueFromProportion(0.5f, false, false);
    EXPECT_NEAR(knob.getValue(), 2.4f, 0.1f);
    knob.setValue(0.005f, false, false);
    EXPECT_EQ(knob.getProportion(), 0.0f);

    // A press opens the gestures of the nine bands on their lane.
    automation().automateParameter("62.5Hz");
    listenToHost();
    drag(knob, 0);
    EXPECT_EQ(hostLog.begins, 9);
    EXPECT_EQ(hostLog.ends, 9);
}

// Each tail-EQ fader moves its band in all eight directions together,
// keeping their differences, and never past a direction's limit.
TEST_F(ReverbPageOnDisplay, TailEqFadersShiftTheirBandForAllDirections)
{
    auto& r = reverb();
    for (int band = 0; band < 9; ++band)
    {
        SCOPED_TRACE(band);
        auto& fader = slider("slider_mfreq" + juce::String(band + 1));
        // All at -10 dB, Front at -2 dB (mean -9): to 0 dB moves the band by 2 dB only.
        for (int d = 0; d < 8; ++d)
            r.setSpatialEQValue(d, band, d == 0 ? -2.0f : -10.0f);
        settle();
        EXPECT_NEAR(fader.getValue(), -9.0f, 1e-4f);
        fader.setValue(0.0f, false, true);
        EXPECT_NEAR(r.getSpatialEQValue(0, band), 0.0f, 1e-4f);
        EXPECT_NEAR(r.getSpatialEQValue(5, band), -8.0f, 1e-4f);
        EXPECT_NEAR(fader.getValue(), -7.0f, 1e-4f);
        EXPECT_EQ(fader.getValueText(), "-7 dB");

        // All at 0 dB, Back at -20 (mean -2.5): to -10 dB moves it by -5 dB only.
        for (int d = 0; d < 8; ++d)
            r.setSpatialEQValue(d, band, d == 1 ? -20.0f : 0.0f);
        fader.setValue(-10.0f, false, true);
        EXPECT_NEAR(r.getSpatialEQValue(1, band), -25.0f, 1e-4f);
        EXPECT_NEAR(r.getSpatialEQValue(0, band), -5.0f, 1e-4f);
        EXPECT_NEAR(fader.getValue(), -7.5f, 1e-4f);
        // The other bands stay.
        EXPECT_NEAR(r.getSpatialEQValue(0, (band + 1) % 9), (band + 1) % 9 < band ? -5.0f : 0.0f, 1e-4f);
    }
    // Equal directions follow the fader over its whole range.
    auto& first = slider("slider_mfreq1");
    for (int d = 0; d < 8; ++d)
        r.setSpatialEQValue(d, 0, -12.5f);
    for (const float v : { -25.0f, -3.0f, 0.0f })
    {
        first.setValue(v, false, true);
        for (int d = 0; d < 8; ++d)
            EXPECT_NEAR(r.getSpatialEQValue(d, 0), v, 1e-4f) << v;
        EXPECT_NEAR(first.getValue(), v, 1e-4f);
    }

    // A press opens the band's eight gestures (its lane holds the eight directions).
    automation().automateParameter("Front 1kHz");
    listenToHost();
    drag(slider("slider_mfreq5"), 3);
    EXPECT_EQ(hostLog.begins, 8);
    EXPECT_EQ(hostLog.ends, 8);
}

// The controls show what a preset or another page set on their next frame and
// write nothing back: no edit is made, and the project is not marked changed.
TEST_F(ReverbPageOnDisplay, APollShowsModelChangesWithoutWritingThemBack)
{
    auto& r = reverb();
    r.setParameterValue(6, 40.0f);
    r.setParameterValue(4, 25.0f);
    r.setReverbTimeValue(9, 3.0f);
    for (int d = 0; d < 8; ++d)
        r.setSpatialEQValue(d, 2, -4.0f - static_cast<float>(d));
    processor.forgetStateChanged();
    ours->frameTick();
    EXPECT_FALSE(processor.isStateChangedPending());
    EXPECT_NEAR(slider("slider_drywet").getValue(), 40.0f, 0.01f);
    EXPECT_NEAR(slider("slider_predelay").getValue(), 25.0f, 0.01f);
    EXPECT_NEAR(slider("slider_freqall").getValue(), 3.0f, 0.01f);
    EXPECT_NEAR(slider("slider_mfreq3").getValue(), -7.5f, 1e-4f);
    EXPECT_NEAR(r.getSpatialEQValue(7, 2), -11.0f, 1e-4f);
}

// Cuts down to -20.3 dB: every value field shows its whole text from the sign
// on, where the narrow field would scroll to the text's end.
TEST_F(ReverbPageOnDisplay, TailEqFieldsShowTheSignOfACut)
{
    ours->getHelpOverlays().close();
    auto& r = reverb();
    for (int band = 0; band < 9; ++band)
        for (int d = 0; d < 8; ++d)
            r.setSpatialEQValue(d, band, -12.3f - static_cast<float>(band));
    settle();
    for (int band = 0; band < 9; ++band)
    {
        auto& fader = slider("slider_mfreq" + juce::String(band + 1));
        ASSERT_NE(fader.getTextField(), nullptr);
        auto& te = fader.getTextField()->textEditor;
        EXPECT_EQ(te.getText(), "-" + juce::String(12.3 + band, 1) + " dB") << band;
        EXPECT_EQ(te.getTextIndexAt({ te.getLeftIndent() + te.getBorder().getLeft() + 1, te.getHeight() / 2 }), 0) << band;
    }
    DisplayTesting::settle(*view, 20000);
    EXPECT_TRUE(DisplayTesting::saveArtifact(TestHost::captureScreenArea(editor->getScreenBounds()), "reverb-tail-eq-cuts.png"));
}

// A host closing the editor while a knob is held: the gesture the press
// opened ends with the knob, or the host keeps the parameter touched.
TEST_F(ReverbPageOnDisplay, ClosingTheEditorMidDragEndsTheHostGesture)
{
    automation().automateParameter("Pre Delay");
    listenToHost();
    auto* host = automation().findParameter("Pre Delay", "")->getHostParameter();
    ASSERT_NE(host, nullptr);
    auto& c = *slider("slider_predelay").getSliderComponent();
    const auto centre = c.getLocalBounds().getCentre();
    ASSERT_TRUE(c.hitTest(centre.x, centre.y));
    c.mouseDown(mouseAt(c, juce::ModifierKeys::leftButtonModifier, centre.toFloat()));
    ASSERT_TRUE(host->isInGesture());
    window.reset();
    editor.reset();
    EXPECT_FALSE(host->isInGesture());
    EXPECT_EQ(hostLog.begins, 1);
    EXPECT_EQ(hostLog.ends, 1);
}

// A switch clicks on the press, before it reports the press: its value still
// reaches the host inside the gesture, as a knob's does.
TEST_F(ReverbPageOnDisplay, ASwitchClickReachesTheHostInsideItsGesture)
{
    struct Order : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { events.push_back("value"); }
        void parameterGestureChanged(int, bool starting) override { events.push_back(starting ? "begin" : "end"); }
        std::vector<std::string> events;
    } order;
    automation().automateParameter("Dry On/Off");
    auto* host = automation().findParameter("Dry On/Off", "")->getHostParameter();
    ASSERT_NE(host, nullptr);
    host->addListener(&order);
    click(button("button_dry"));
    host->removeListener(&order);
    ASSERT_FALSE(order.events.empty());
    EXPECT_EQ(order.events.front(), "begin");
    EXPECT_EQ(order.events.back(), "end");
    EXPECT_NE(std::find(order.events.begin(), order.events.end(), "value"), order.events.end());
}

// The directional equaliser group of the reverb page's lower panel: its tab,
// the band selection, the overwrite mode and reset, and the nine direction
// knobs with their limited shifts and host gestures.
#include "framework/gui/AlignerReference.h"
#include "framework/gui/GUIDescription.h"
#include "framework/gui/PluginEditorBase.h"
#include "plugin/editor/frame/MainGUIResources.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/reverb/ReverbPage.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "tests/plugin/editor/reverb/ReverbPageFixture.h"

namespace
{
// Checks the directional equaliser from three sides: through the full editor with clicks, drags
// and host changes, through its layout rules alone, and through a small editor that paints without
// OpenGL. The state under test lives in the reverb manager as a table of eight directions by nine
// bands, plus the selected band and the overwrite switch. Direction index 8 and band index 9 read
// as means, and a band selection of 9 stands for all bands. Controls pick up model changes on a
// frame, so a test that writes to the model runs one before it reads a control.
const char* const knobIds[] = { ReverbPageIds::eqFrontSlider,     ReverbPageIds::eqBackSlider,
                                ReverbPageIds::eqLeftFrontSlider, ReverbPageIds::eqRightFrontSlider,
                                ReverbPageIds::eqLeftBackSlider,  ReverbPageIds::eqRightBackSlider,
                                ReverbPageIds::eqTopSlider,       ReverbPageIds::eqBottomSlider,
                                ReverbPageIds::eqAllSlider };

class PaintedEqEditor;

// The page's panels and the equaliser group alone, painted as components.
struct PaintedEqDescription : KZ::GUIDescription
{
    // Only declared here, because the body reads a member of the editor, which is still an
    // incomplete type at this point.
    explicit PaintedEqDescription(PaintedEqEditor& editor);
};

class PaintedEqEditor : public KZ::PluginEditorBase<PluginProcessor, PaintedEqEditor, PaintedEqDescription>
{
public:
    explicit PaintedEqEditor(PluginProcessor& p) : PluginEditorBase(p), pages { *this, p } {}
    // The tests switch the lower panel's tab through this object, the same one the equaliser group
    // is built with.
    MainPageContext pages;
};

PaintedEqDescription::PaintedEqDescription(PaintedEqEditor& editor)
{
    sizeSettings = std::make_unique<KZ::EditorSizeDescription>();
    // Both entries are equal, so this editor has a single size, the 1115 x 807 at which the
    // snapshot is taken.
    sizeSettings->sizes = { { 0, 0, 1115, 807 }, { 0, 0, 1115, 807 } };
    MainGUIResources::addResourceDescriptors(*this, MainPictures::get);
    ReverbPageDescription::appendPage(*this);
    buildSpatialEqGroup(*this, editor.pages);
}

// Takes the place of an element in layout rules. It reports itself as laid out and returns the
// rectangle it was given, so a rule can be evaluated without any editor, and the result of one
// rule can be wrapped as the reference for the next.
struct FixedReference : KZ::AlignerReference
{
    explicit FixedReference(juce::Rectangle<int> r) : bounds(r) {}
    juce::Rectangle<int> getBounds() const override { return bounds; }
    bool isLaidOut() const override { return true; }
    juce::Rectangle<int> bounds;
};
} // namespace

// A new editor's lower panel starts on the first tab: the group shows once
// its tab is chosen and hides again for another tab.
TEST_F(ReverbPageOnDisplay, TheEqTabShowsTheGroupWithTheFirstBandLit)
{
    auto& tab = button(ReverbPageIds::reverbReverbEqButton);
    auto* group = ours->findElement(ReverbPageIds::specFadersGroup);
    ASSERT_NE(group, nullptr);
    // One frame before the first check, so that the group's visibility and the tab's light reflect
    // the model and not their state at construction.
    settle();
    EXPECT_FALSE(group->isVisible());
    EXPECT_FALSE(tab.getToggleState());
    click(tab);
    EXPECT_EQ(ours->getPages().reverbDisplayTab, 1);
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(tab.getToggleState());
    // The buttons count from 1 and the selection from 0, so the first button lit means selection
    // 0.
    EXPECT_TRUE(button("button_spcFreq1").getToggleState());
    EXPECT_FALSE(button(ReverbPageIds::spcOverwriteButton).getToggleState());

    // Set on the model and not by a click: the group and the tab button have to notice the change
    // by themselves on the next frame.
    ours->getPages().reverbDisplayTab = 0;
    settle();
    EXPECT_FALSE(group->isVisible());
    EXPECT_FALSE(tab.getToggleState());
}

// Works on the selection and the lights together: after a click the model holds the index and
// exactly one of the ten buttons may be lit.
TEST_F(ReverbPageOnDisplay, BandButtonsSelectOneBandOrAllButNotOnAnAltClick)
{
    click(button(ReverbPageIds::reverbReverbEqButton));
    // Collects the lit buttons as selection values, 0 to 8 for the bands and 9 for all. Comparing
    // the whole list also catches two buttons lit at once, or none.
    const auto lit = [&] {
        std::vector<int> on;
        for (int k = 1; k <= 9; ++k)
            if (button(ReverbPageIds::spcFreqButtonStem + juce::String(k)).getToggleState())
                on.push_back(k - 1);
        if (button(ReverbPageIds::spcFreqAllButton).getToggleState())
            on.push_back(9);
        return on;
    };
    click(button("button_spcFreq5"));
    EXPECT_EQ(reverb().spatialEQBandSelection, 4);
    EXPECT_EQ(lit(), std::vector<int> { 4 });
    click(button("button_spcFreq5"));
    EXPECT_EQ(lit(), std::vector<int> { 4 }) << "the lit button stays lit";
    // The selection has to stay at 4 although band 1 was clicked. The helper also dismisses the
    // dialog that an Alt-press raises, which would otherwise take the next click.
    click(button("button_spcFreq2"), true);
    EXPECT_EQ(reverb().spatialEQBandSelection, 4) << "Alt only asks for automation";
    click(button(ReverbPageIds::spcFreqAllButton));
    EXPECT_EQ(reverb().spatialEQBandSelection, 9);
    EXPECT_EQ(lit(), std::vector<int> { 9 });

    // Every knob then shows a mean over the nine bands of its direction.
    reverb().setSpatialEQValue(2, 3, -9.0f);
    settle();
    EXPECT_NEAR(slider(ReverbPageIds::eqLeftFrontSlider).getValue(), -1.0f, 1e-4f);
    EXPECT_NEAR(slider(ReverbPageIds::eqAllSlider).getValue(), -9.0f / 72.0f, 1e-4f);
}

// Each pass clicks the overwrite button once, so the first turns the mode on and the second turns
// it off; the reset is tried in both modes.
TEST_F(ReverbPageOnDisplay, OverwriteSwitchesAndResetClearsEveryCell)
{
    click(button(ReverbPageIds::reverbReverbEqButton));
    auto& overwrite = button(ReverbPageIds::spcOverwriteButton);
    for (const bool on : { true, false })
    {
        SCOPED_TRACE(on);
        click(overwrite);
        EXPECT_EQ(reverb().spatialEQOverwrite, on);
        EXPECT_EQ(overwrite.getToggleState(), on);
        // A selection other than the initial one, so the check after the reset can tell a kept
        // selection from one put back to the start.
        click(button("button_spcFreq3"));
        for (int d = 0; d < 8; ++d)
            for (int b = 0; b < 9; ++b)
                reverb().setSpatialEQValue(d, b, -static_cast<float>((d + b) % 20));
        click(button(ReverbPageIds::spcResetButton));
        for (int d = 0; d < 8; ++d)
            for (int b = 0; b < 9; ++b)
                ASSERT_EQ(reverb().getSpatialEQValue(d, b), 0.0f) << d << ", " << b;
        // The reset touches the cells only: band selection and overwrite mode come through
        // unchanged.
        EXPECT_EQ(reverb().spatialEQBandSelection, 2);
        EXPECT_EQ(reverb().spatialEQOverwrite, on);
    }
}

// One band: a knob sets its one cell. All bands: the row's shift is limited so
// no band leaves -25 .. 0 dB, relatively or, with overwrite, absolutely.
TEST_F(ReverbPageOnDisplay, DirectionKnobsShiftTheirCellsWithinTheRange)
{
    click(button(ReverbPageIds::reverbReverbEqButton));
    auto& r = reverb();
    auto& back = slider(ReverbPageIds::eqBackSlider);
    // Button 7 selects band index 6, the only cell of the row that the next edits may change.
    click(button("button_spcFreq7"));
    back.setValue(-12.0f, false, true);
    EXPECT_NEAR(r.getSpatialEQValue(1, 6), -12.0f, 1e-4f);
    EXPECT_EQ(r.getSpatialEQValue(1, 5), 0.0f);
    // Proportion 0 is the knob's lower end, -25 dB.
    back.setValueFromProportion(0.0f, false, true);
    EXPECT_NEAR(r.getSpatialEQValue(1, 6), -25.0f, 1e-4f);
    settle();
    EXPECT_EQ(back.getValueText(), "-25 dB");

    click(button(ReverbPageIds::spcFreqAllButton));
    // Copies a direction's nine cells, so that the values from before an edit can be compared with
    // those after it.
    const auto row = [&](int d) {
        std::vector<float> v;
        for (int b = 0; b < 9; ++b)
            v.push_back(r.getSpatialEQValue(d, b));
        return v;
    };
    // A row holding -25 and 0 cannot move: the knob snaps back to the mean.
    for (const bool overwrite : { false, true })
    {
        SCOPED_TRACE(overwrite);
        r.spatialEQOverwrite = overwrite;
        // The row is -25, 0 and seven times -10, with a mean of -95 / 9, about -10.56. Raising it
        // by 3 would push the second band above 0, so the permitted shift is 0. Relative mode then
        // leaves the cells as they were, whereas overwrite still writes the unshifted mean into
        // all nine, which flattens the row.
        for (int b = 0; b < 9; ++b)
            r.setSpatialEQValue(1, b, b == 0 ? -25.0f : b == 1 ? 0.0f : -10.0f);
        const auto before = row(1);
        // Band index 9 reads the mean over the row. It is taken before the edit, since the knob is
        // expected to return to it.
        const float mean = r.getSpatialEQValue(1, 9);
        back.setValue(mean + 3.0f, false, true);
        EXPECT_NEAR(back.getValue(), mean, 1e-4f);
        for (int b = 0; b < 9; ++b)
            EXPECT_NEAR(r.getSpatialEQValue(1, b), overwrite ? mean : before[static_cast<size_t>(b)], 1e-4f) << b;
    }
    // Bands between -20 and -5 follow 3 dB either way, or take the value with overwrite.
    for (const bool overwrite : { false, true })
        for (const float step : { 3.0f, -3.0f })
        {
            SCOPED_TRACE(juce::String(step) + (overwrite ? " overwrite" : " relative"));
            r.spatialEQOverwrite = overwrite;
            for (int b = 0; b < 9; ++b)
                r.setSpatialEQValue(3, b, -20.0f + 15.0f * static_cast<float>(b) / 8.0f);
            const auto before = row(3);
            auto& knob = slider(ReverbPageIds::eqRightFrontSlider);
            const float target = r.getSpatialEQValue(3, 9) + step;
            knob.setValue(target, false, true);
            EXPECT_NEAR(knob.getValue(), target, 1e-4f);
            for (int b = 0; b < 9; ++b)
                EXPECT_NEAR(r.getSpatialEQValue(3, b), overwrite ? target : before[static_cast<size_t>(b)] + step, 1e-4f);
        }
    // Back to relative shifts: with overwrite on, the all-directions edit below would give its
    // eight cells one common value.
    r.spatialEQOverwrite = false;

    // The all-directions knob limits over the eight directions, one band too.
    click(button("button_spcFreq1"));
    for (int d = 0; d < 8; ++d)
        r.setSpatialEQValue(d, 0, d == 6 ? -1.0f : -10.0f);
    auto& all = slider(ReverbPageIds::eqAllSlider);
    const float mean = r.getSpatialEQValue(8, 0);
    all.setValue(mean + 5.0f, false, true);
    EXPECT_NEAR(r.getSpatialEQValue(6, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(r.getSpatialEQValue(0, 0), -9.0f, 1e-4f);
    EXPECT_NEAR(all.getValue(), mean + 1.0f, 1e-4f);
}

// With all bands a press on a direction knob opens its nine cells' gestures,
// on the all-directions knob all 72; the release closes the set of its moment.
TEST_F(ReverbPageOnDisplay, DirectionKnobsOpenTheGesturesOfEveryCoveredCell)
{
    click(button(ReverbPageIds::reverbReverbEqButton));
    // The last part of this test looks two of these parameters up by name and follows their host
    // side.
    for (int b = 0; b < 9; ++b)
        automation().automateParameter("Front " + ReverbManager::bandText(b));
    listenToHost();
    click(button("button_spcFreq4"));
    // The cells start at 0 dB, the top of the range, so an upward drag cannot raise them. The
    // gesture is counted all the same, as it belongs to the press and the release and not to a
    // change of value.
    drag(slider(ReverbPageIds::eqTopSlider), 2);
    EXPECT_EQ(hostLog.begins, 1);
    EXPECT_EQ(hostLog.ends, 1);

    click(button(ReverbPageIds::spcFreqAllButton));
    drag(slider(ReverbPageIds::eqTopSlider), 2);
    // The log is never cleared, so each expectation adds to the one before: 1, then 1 + 9 = 10,
    // then 10 + 8 * 9 = 82.
    EXPECT_EQ(hostLog.begins, 1 + 9);
    EXPECT_EQ(hostLog.ends, 1 + 9);
    drag(slider(ReverbPageIds::eqAllSlider), -2);
    EXPECT_EQ(hostLog.begins, 10 + 72);
    EXPECT_EQ(hostLog.ends, 10 + 72);

    // A wheel step edits like a drag step but brackets no gesture.
    click(button("button_spcFreq1"));
    const int begins = hostLog.begins;
    auto& wheeled = *slider(ReverbPageIds::eqBottomSlider).getSliderComponent();
    const auto middle = wheeled.getLocalBounds().getCentre();
    ASSERT_TRUE(wheeled.hitTest(middle.x, middle.y));
    const float before = reverb().getSpatialEQValue(7, 0);
    juce::MouseWheelDetails wheel {};
    // Turned downwards, the direction in which a cell at or near 0 dB still has room to move.
    wheel.deltaY = -1.0f;
    wheeled.mouseWheelMove(PointerTesting::mouseEventOn(wheeled, middle.toFloat(), {}), wheel);
    EXPECT_NE(reverb().getSpatialEQValue(7, 0), before);
    EXPECT_EQ(hostLog.begins, begins);

    // The band changes between press and release: the release closes the new band's.
    auto& c = *slider(ReverbPageIds::eqFrontSlider).getSliderComponent();
    const auto centre = c.getLocalBounds().getCentre();
    ASSERT_TRUE(c.hitTest(centre.x, centre.y));
    // The selection is written to the model and no frame runs between press and release, so the
    // knob can only learn of the change by reading the selection as it handles each mouse event.
    reverb().spatialEQBandSelection = 0;
    c.mouseDown(PointerTesting::mouseEventOn(c, centre.toFloat(), juce::ModifierKeys::leftButtonModifier));
    reverb().spatialEQBandSelection = 1;
    // The press was made with selection 0, the 62.5 Hz band; selection 1 is the 125 Hz band.
    auto* other = automation().findParameter("Front 125Hz", "")->getHostParameter();
    auto* pressed = automation().findParameter("Front 62.5Hz", "")->getHostParameter();
    c.mouseUp(PointerTesting::mouseEventOn(c, centre.toFloat(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(pressed->isInGesture());
    EXPECT_FALSE(other->isInGesture());
    // With the first selection restored, a second release covers the 62.5 Hz cell again and ends
    // the gesture still open on it.
    reverb().spatialEQBandSelection = 0;
    c.mouseUp(PointerTesting::mouseEventOn(c, centre.toFloat(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE(pressed->isInGesture());
}

// The group's buttons hang from its right edge; its knobs scale with it, to
// 90 and 140 pixels at 495 x 290.
TEST(SpatialEqLayout, ButtonsHangFromTheRightAndKnobsScaleWithTheGroup)
{
    // Only the description is filled and no editor is made, so this test needs no display.
    KZ::GUIDescription d;
    ReverbPageDescription::appendSpatialEqGroup(d);
    // Finds the layout rule of a button or a slider by id. It throws for an unknown id, since it
    // returns a reference into the description and has nothing to refer to otherwise.
    const auto rule = [&](const juce::String& id) -> const KZ::ElementDescription& {
        for (const auto& b : d.buttons)
            if (b.id == id)
                return b;
        for (const auto& s : d.sliders)
            if (s.id == id)
                return s;
        throw std::runtime_error(id.toStdString());
    };
    using R = juce::Rectangle<int>;
    // Positions count from the group's own corner: the first row's y of 30 is less than the
    // group's 46. The right column ends 38 pixels before the right edge, 767 - 38 - 65 = 664, and
    // the left one starts 80 further left. Rows are 35 apart, so button 9, the fifth row's first,
    // sits at 30 + 4 * 35 = 170.
    FixedReference group(R(0, 46, 767, 269));
    const std::vector<const KZ::AlignerReference*> onGroup { &group };
    EXPECT_EQ(rule("button_spcFreq1").layout(0, onGroup), R(584, 30, 65, 20));
    EXPECT_EQ(rule("button_spcFreq2").layout(0, onGroup), R(664, 30, 65, 20));
    EXPECT_EQ(rule("button_spcFreq9").layout(0, onGroup), R(584, 170, 65, 20));
    EXPECT_EQ(rule(ReverbPageIds::spcFreqAllButton).layout(0, onGroup), R(664, 170, 65, 20));
    EXPECT_EQ(rule(ReverbPageIds::spcOverwriteButton).layout(0, onGroup), R(664, 209, 65, 39));
    EXPECT_EQ(rule(ReverbPageIds::spcResetButton).layout(0, onGroup), R(584, 209, 65, 39));

    // At scale 1 the knobs keep their own sizes; a knob's anchor is its knob.
    FixedReference panel(R(10, 0, 495, 290));
    // These knobs hang on one another: the bottom knob takes the top one as its first reference,
    // and the all-directions knob takes the bottom one. They have to be evaluated in this order,
    // with the panel passed last.
    FixedReference top(rule(ReverbPageIds::eqTopSlider).layout(0, { &panel }));
    FixedReference bottom(rule(ReverbPageIds::eqBottomSlider).layout(0, { &top, &panel }));
    EXPECT_EQ(rule(ReverbPageIds::eqFrontSlider).layout(0, { &panel }), R(105, 25, 90, 90));
    EXPECT_EQ(rule(ReverbPageIds::eqLeftFrontSlider).layout(0, { &panel }).getWidth(), 90);
    const auto allKnob = rule(ReverbPageIds::eqAllSlider).layout(0, { &bottom, &panel });
    EXPECT_EQ(allKnob.getWidth(), 140);
    EXPECT_EQ(allKnob.getHeight(), 140);
    EXPECT_EQ(rule(ReverbPageIds::eqAllSlider).layout(1, { &bottom, &panel }),
              R(allKnob.getX() + 40, allKnob.getY() + 100, 54, 16));
    // Measured from the knob's centre at (150, 70): 28 to the left and 5 down, which gives (122,
    // 75).
    EXPECT_EQ(rule(ReverbPageIds::eqFrontSlider).layout(1, { &panel }), R(105 + 45 - 28, 25 + 45 + 5, 53, 16));
}

// Without OpenGL the group paints itself: the rings show the cells' values.
TEST(SpatialEqPainted, TheRingsShowTheSelectedBandWithoutOpenGL)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    // Declared before the editor, so that the editor is destroyed first.
    PluginProcessor processor;
    std::unique_ptr<PaintedEqEditor> editor(dynamic_cast<PaintedEqEditor*>(KZ::makePluginEditor<PaintedEqEditor>(processor)));
    ASSERT_NE(editor, nullptr);
    // No main view means no OpenGL surface. The component snapshot below can therefore show the
    // rings only if the group painted them itself.
    ASSERT_EQ(editor->getMainView(), nullptr);
    auto& r = processor.getReverbManager();
    r.setSpatialEQValue(0, 0, -6.0f);
    r.setSpatialEQValue(1, 0, -25.0f);
    // The tab and the cells are set first; the single frame that follows makes the group visible
    // and brings the values to the knobs.
    editor->pages.reverbDisplayTab = 1;
    editor->frameTick();
    auto* group = editor->findElement(ReverbPageIds::specFadersGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->isVisible());

    const auto shot = editor->createComponentSnapshot(editor->getLocalBounds());
    EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "spatial-eq-painted.png"));
    // Each ring's leftmost point, 270 degrees from up around (39, 37): lit at
    // -6 dB, dark at -25 dB.
    const auto leftmost = [&](const char* id) {
        const auto knob = editor->findElement(id)->getBoundsInEditor();
        return shot.getPixelAt(knob.getX() + 39 - 35, knob.getY() + 37);
    };
    EXPECT_GT(leftmost(ReverbPageIds::eqFrontSlider).getFloatBlue(), 0.6f);
    EXPECT_LT(leftmost(ReverbPageIds::eqBackSlider).getFloatBlue(), 0.35f);
    EXPECT_EQ(dynamic_cast<KZ::GUISlider*>(editor->findElement(ReverbPageIds::eqBackSlider))->getValueText(), "-25 dB");
}

// What the host's automation sets shows on the next frame: switches, density,
// average time, tail-EQ faders and direction knobs alike.
TEST_F(ReverbPageOnDisplay, EveryOtherControlFollowsHostAutomation)
{
    click(button(ReverbPageIds::reverbReverbEqButton));
    // Asks for the parameter to be automated and returns its host side, or null when the name is
    // not found, which the callers assert against.
    const auto hostOf = [&](const char* id) {
        automation().automateParameter(id);
        auto* p = automation().findParameter(id, "");
        return p != nullptr ? p->getHostParameter() : nullptr;
    };
    for (const auto& [id, control] : { std::pair { "Wet On/Off", ReverbPageIds::wetButton },
                                       { "Late Reverberation", ReverbPageIds::lateReverberationButton } })
    {
        SCOPED_TRACE(id);
        auto* host = hostOf(id);
        ASSERT_NE(host, nullptr);
        // Off first and then on, so that each switch is seen to follow in both directions whatever
        // state it starts in.
        for (const bool on : { false, true })
        {
            host->setValueNotifyingHost(on ? 1.0f : 0.0f);
            settle();
            EXPECT_EQ(button(control).getToggleState(), on);
        }
    }
    auto* density = hostOf("Complexity");
    ASSERT_NE(density, nullptr);
    // Four densities spread over 0 to 1 lie a third apart, so 1/3 is the second button.
    density->setValueNotifyingHost(1.0f / 3.0f);
    settle();
    EXPECT_TRUE(button("button_complexity2").getToggleState());
    EXPECT_FALSE(button("button_complexity3").getToggleState());

    auto* band = hostOf("1kHz");
    ASSERT_NE(band, nullptr);
    band->setValueNotifyingHost(0.9f);
    settle();
    // The host moved a single band while the knob shows the average, so it is compared with the
    // model's average at index 9 and not with the value sent.
    EXPECT_NEAR(slider(ReverbPageIds::freqallSlider).getValue(), reverb().getReverbTimeValue(9), 1e-3f);

    auto* cell = hostOf("Back Right 4kHz");
    ASSERT_NE(cell, nullptr);
    cell->setValueNotifyingHost(0.2f); // -20 dB
    // Band index 6 is 4 kHz. The click also runs the frames in which the knobs and faders take
    // over the host's value.
    click(button("button_spcFreq7"));
    EXPECT_NEAR(slider(ReverbPageIds::eqRightBackSlider).getValue(), -20.0f, 1e-3f);
    // The fader and the all-directions knob both show the mean over eight directions; seven are at
    // 0, so one cell at -20 gives -2.5.
    EXPECT_NEAR(slider("slider_mfreq7").getValue(), -20.0f / 8.0f, 1e-3f);
    EXPECT_NEAR(slider(ReverbPageIds::eqAllSlider).getValue(), -20.0f / 8.0f, 1e-3f);
}

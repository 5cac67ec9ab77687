// The expert reverb panel (with its spectral reverb-time faders) and the
// source rendering panel, in the main editor on a real display, over the
// processor's reverb parameters.
#include "framework/core/AudioParameter.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIGroupComponent.h"
#include "framework/gui/GUISlider.h"
#include "framework/opengl/OpenGLElement.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/frame/MainFrameDescription.h"
#include "plugin/editor/frame/MainGUIResources.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/output/OutputGroupsDescription.h"
#include "plugin/editor/panner/SourcesPageDescription.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/editor/reverb/ReverbTimeDisplay.h"
#include "plugin/editor/shell/MainFrameActions.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/plugin/editor/reverb/ReverbPageFixture.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// Checks the two panels in two stages. The plain tests build element descriptions in memory and
// examine captions, picture regions and the fader's time scale without opening an editor. The
// fixture tests then drive a live editor: they send mouse events or slider edits to an element,
// let the interface settle, and compare the parameter, the element's own state and the automation
// lanes. Most fixture checks run both ways, from the control to the parameter and from the
// parameter back to the control, so a test that sets a parameter directly must call update()
// before it reads the control.
TEST(ReverbTimeScale, CaptionsTheBandsInHertzAndKilohertz)
{
    KZ::GUIDescription d;
    ReverbTimeDisplay::appendDescription(d);
    // Indexed by band, so this needs one caption for each of numBands. The label ids count from 1:
    // band 0 is the label with suffix 1 and reads "62.5 Hz".
    const char* captions[] = { "62.5 Hz", "125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "16 kHz" };
    for (int b = 0; b < ReverbTimeDisplay::numBands; ++b)
    {
        const auto id = ReverbPageIds::freqLabelStem + juce::String(b + 1);
        const auto found = std::find_if(d.labels.begin(), d.labels.end(), [&](const auto& l) { return l.id == id; });
        // This has to stop the test, because the next line dereferences the iterator.
        ASSERT_NE(found, d.labels.end()) << id;
        EXPECT_EQ(found->lines, std::vector<juce::String> { captions[b] }) << id;
    }
}

// Every picture the two panels cut lies inside its sheet's painted area and
// is painted; no two buttons share a picture.
TEST(ReverbGroupPictures, EveryCutIsPaintedAndButtonsHaveTheirOwn)
{
    // The resource descriptors go into the same description as the panels, because findDescriptor
    // below has to turn each cut's sheet name into its image data.
    KZ::GUIDescription description;
    MainGUIResources::addResourceDescriptors(description, MainPictures::get);
    ReverbPageDescription::appendExpertGroup(description);
    ReverbPageDescription::appendSourceRenderingGroup(description);
    std::vector<std::pair<juce::String, KZ::StringItem>> cuts;
    for (const auto& e : description.images)
        for (const auto& t : e.textures)
            cuts.emplace_back(e.id, t);
    for (const auto& e : description.sliders)
        for (const auto& t : e.textures)
            cuts.emplace_back(e.id, t);
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> buttons;
    for (const auto& e : description.buttons)
        for (const auto& t : e.textures)
        {
            cuts.emplace_back(e.id, t);
            buttons.emplace_back(e.id, t.region);
            // Three state pictures at twice the button's size.
            const auto r = e.layout(0, {});
            // The states are stacked vertically, so a button of 30 by 20 needs a region 60 wide
            // and 120 high.
            EXPECT_EQ(t.region.getWidth(), 2 * r.getWidth()) << e.id;
            EXPECT_EQ(t.region.getHeight(), 3 * 2 * r.getHeight()) << e.id;
        }
    // This counts button textures. It also keeps the pairwise check below from passing on a list
    // that is empty or too short.
    EXPECT_EQ(buttons.size(), 17u);
    // Starting j after i compares each pair once. Only the regions were kept, without their sheet
    // names, so equal coordinates on two different sheets count as an overlap too.
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i].second.intersects(buttons[j].second)) << buttons[i].first << " " << buttons[j].first;

    // Decoded sheets are kept by name, so many cuts from one sheet decode it a single time.
    std::map<juce::String, juce::Image> pictures;
    for (const auto& [id, cut] : cuts)
    {
        SCOPED_TRACE(id);
        // The cast gives null for an unknown name and also for a descriptor that is not a texture
        // atlas.
        const auto* d = dynamic_cast<const KZ::OGLTextureAtlasDescriptor*>(description.findDescriptor(cut.name));
        ASSERT_NE(d, nullptr) << cut.name;
        // The first use of a name inserts an invalid image, which the next step fills through this
        // reference.
        auto& picture = pictures[cut.name];
        if (! picture.isValid())
            picture = juce::ImageFileFormat::loadFrom(d->imageData, static_cast<size_t>(d->imageDataSize));
        ASSERT_TRUE(picture.isValid());
        EXPECT_TRUE(d->region.contains(cut.region)) << cut.region.toString();
        // Every second pixel in each direction is sampled, and more than a quarter must not be
        // fully transparent. A cut of 40 by 120 gives 20 * 60 = 1200 samples and needs over 300
        // painted ones. An empty cut fails as well, since 0 is not greater than 0.
        int painted = 0, samples = 0;
        for (int y = cut.region.getY(); y < cut.region.getBottom(); y += 2)
            for (int x = cut.region.getX(); x < cut.region.getRight(); x += 2, ++samples)
                painted += picture.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT(painted, samples / 4) << cut.name << " " << cut.region.toString();
    }
}

// The panels' pictures are theirs alone on the shared sheets: no other
// element of the editor cuts a region overlapping one of theirs, unless it
// cuts the very same picture or both are pieces of the shared text-field
// frame.
TEST(ReverbGroupPictures, NoOtherElementCutsIntoThem)
{
    // The second description is filled without the two calls that fill the first, so the panels
    // are not compared with themselves through those calls.
    KZ::GUIDescription ours, all;
    ReverbPageDescription::appendExpertGroup(ours);
    ReverbPageDescription::appendSourceRenderingGroup(ours);
    MainFrame::appendFrameElements(all);
    SourcesPageDescription::append(all);
    ReverbPageDescription::appendPage(all);
    ReverbPageDescription::appendSpatialEqGroup(all);
    AutomationGroupsDescription::appendSnapshotsGroup(all);
    AutomationGroupsDescription::appendAutomationGroup(all);
    OutputGroupsDescription::appendRoutingGroup(all);
    OutputGroupsDescription::appendMeterGroup(all);
    using Cuts = std::vector<std::pair<juce::String, KZ::StringItem>>;
    // Flattens a description into pairs of element id and texture, so an element with several
    // textures appears once for each.
    const auto cutsOf = [](const KZ::GUIDescription& d) {
        Cuts cuts;
        // Generic, so one loop serves the three record lists. Sheets whose name ends in "labels"
        // are left out, and overlaps on them are therefore not checked.
        const auto add = [&cuts](const auto& records) {
            for (const auto& e : records)
                for (const auto& t : e.textures)
                    if (! t.name.endsWith("labels"))
                        cuts.emplace_back(e.id, t);
        };
        add(d.images);
        add(d.buttons);
        add(d.sliders);
        return cuts;
    };
    const auto mine = cutsOf(ours);
    // Covers x from 120 to 160 and y from 600 to 640. The exemption needs both cuts inside it; a
    // cut that lies only partly inside is still tested against the others.
    const juce::Rectangle<int> fieldFrame { 120, 600, 40, 40 };
    // With no cuts of our own, the loops below would pass without comparing anything.
    ASSERT_FALSE(mine.empty());
    for (const auto& [otherId, other] : cutsOf(all))
        for (const auto& [id, cut] : mine)
        {
            if (other.name == cut.name && other.region != cut.region
                && ! (fieldFrame.contains(other.region) && fieldFrame.contains(cut.region)))
            {
                EXPECT_FALSE(other.region.intersects(cut.region))
                    << otherId << " " << other.region.toString() << " cuts into " << id << " " << cut.region.toString();
            }
        }
}

// The points show that the scale is neither linear nor a plain logarithm. Half travel is about
// 2.41 s, where a linear scale would give 15 s and a pure logarithm between the two ends about
// 0.55 s.
TEST(ReverbTimeScale, MapsTheBandRangeOntoTheFaderBothWays)
{
    constexpr float top = 30.0f, bottom = 0.01f;
    const struct
    {
        float seconds, proportion;
    } points[] = { { 0.01f, 0.0f }, { 30.0f, 1.0f }, { 2.4146f, 0.5f }, { 3.5f, 0.5713f } };
    for (const auto& p : points)
    {
        EXPECT_NEAR(ReverbTimeDisplay::proportionOf(p.seconds, top, bottom), p.proportion, 2e-4f) << p.seconds;
        // The tolerance is relative, 0.2 % of the time: 0.06 s at 30 s but only 0.00002 s at 0.01
        // s. A fixed tolerance would be too loose at the short end.
        EXPECT_NEAR(ReverbTimeDisplay::secondsAt(p.proportion, top, bottom), p.seconds, 2e-3f * p.seconds) << p.proportion;
    }
    // Steps by a constant factor to spread the samples over the short and the long times: 14
    // values from 0.02 s to about 19.8 s, each taken to the fader and back.
    for (float s = 0.02f; s < 30.0f; s *= 1.7f)
        EXPECT_NEAR(ReverbTimeDisplay::secondsAt(ReverbTimeDisplay::proportionOf(s, top, bottom), top, bottom), s, 1e-3f * s);
    // Outside the range, and where the logarithm has no value, the ends of the scale.
    for (const float s : { 0.0f, -1.0f, 0.005f, std::nanf("") })
        EXPECT_EQ(ReverbTimeDisplay::proportionOf(s, top, bottom), 0.0f) << s;
    EXPECT_EQ(ReverbTimeDisplay::proportionOf(100.0f, top, bottom), 1.0f);
    // NaN compares false with every number, so a range test alone does not settle it. The exact
    // comparison demands the bottom value itself.
    for (const float p : { -0.5f, std::nanf("") })
        EXPECT_EQ(ReverbTimeDisplay::secondsAt(p, top, bottom), bottom) << p;
    EXPECT_EQ(ReverbTimeDisplay::secondsAt(2.0f, top, bottom), top);
}

namespace
{
// The reverb page without the first-start tour over it, with the lower
// panel's parameters and pictures at hand.
class ReverbGroupsOnDisplay : public ReverbPageOnDisplay
{
protected:
    // A skip or fatal failure in the base set-up returns only from that function, so it is checked
    // here before the editor is touched. The overlays are closed afterwards, because the editor
    // exists only once the base has run.
    void SetUp() override
    {
        ReverbPageOnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ours->getHelpOverlays().close();
        settle();
    }

    void update() { settle(); }

    // Builds a left-button event at the component's centre and delivers nothing; the caller passes
    // it to the mouse handlers. The click count is what marks a double click.
    static juce::MouseEvent pressOn(juce::Component& c, bool alt, int clicks = 1)
    {
        const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier | (alt ? juce::ModifierKeys::altModifier : 0));
        return PointerTesting::mouseEventOn(c, c.getLocalBounds().getCentre().toFloat(), mods, clicks);
    }

    // Finds an element by id and type. It throws instead of using ASSERT, which needs a function
    // returning void; GoogleTest reports the exception as a failure of the running test. A wrong
    // type fails in the same way as a missing id.
    template <typename T>
    T& element(const juce::String& id)
    {
        auto* e = dynamic_cast<T*>(ours->findElement(id));
        if (e == nullptr)
            throw std::runtime_error(("no element " + id).toStdString());
        return *e;
    }
    // Throws when the id is unknown, so callers can use the result directly without a null check.
    AutomatableParameter& parameter(const char* id)
    {
        auto* p = automation().findParameter(id, {});
        if (p == nullptr)
            throw std::runtime_error(std::string("no parameter ") + id);
        return *p;
    }
    // Reads the value in the parameter's own units, such as 40 for a density of 40 %, and not as a
    // fraction of the range.
    float plain(const char* id) { return parameter(id).getValue(true, true); }

    // A press and release on the slider (and with two clicks its double click).
    void press(KZ::GUISlider& s, bool alt, int clicks = 1)
    {
        auto& c = *s.getSliderComponent();
        const auto centre = c.getLocalBounds().getCentre();
        // The events below go straight to the component and bypass the hit test a real pointer
        // passes through, so it is made here. A failed assertion leaves only this helper, and the
        // calling test goes on.
        ASSERT_TRUE(c.hitTest(centre.x, centre.y));
        const auto e = pressOn(c, alt, clicks);
        c.mouseDown(e);
        c.mouseUp(e);
        // Follows the release, the order in which JUCE itself reports a double click.
        if (clicks == 2)
            c.mouseDoubleClick(e);
        settle();
        // An Alt-press asks for automation; alerts that this raises are closed so that they do not
        // stay up during the next step.
        if (alt)
            dismissAutomationAlerts();
    }

    // Saves what is really on the screen over the editor's bounds. The picture is kept for viewing
    // and is not compared with a reference; the test only requires that it is valid and could be
    // saved.
    void shoot(const char* name)
    {
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
        // Keeps the message loop running a little longer, so that messages still queued are
        // handled before the capture.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
        ASSERT_TRUE(shot.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, name));
    }
};
} // namespace

// A group is visible only when its tab is chosen and the reverb page is shown. The test changes
// each condition separately.
TEST_F(ReverbGroupsOnDisplay, TabsShowOneGroupAtATimeWhileTheReverbPageIsShown)
{
    auto& expert = element<KZ::GUIGroupComponent>(ReverbPageIds::revExpertGroup);
    auto& rendering = element<KZ::GUIGroupComponent>(ReverbPageIds::sourceRenderingGroup);
    EXPECT_TRUE(expert.isVisible()) << "the editor opens on the expert panel";
    EXPECT_FALSE(rendering.isVisible());
    EXPECT_TRUE(element<KZ::GUIButton>(ReverbPageIds::reverbCharacterExpertButton).getToggleState());
    EXPECT_EQ(element<KZ::GUIButton>(ReverbPageIds::reverbCharacterExpertButton).painterName, "buttonpainter");

    click(element<KZ::GUIButton>(ReverbPageIds::reverbRenderingButton), false);
    // The rendering tab has the number 2 and the expert tab 0.
    EXPECT_EQ(ours->getPages().reverbDisplayTab, 2);
    EXPECT_FALSE(expert.isVisible());
    EXPECT_TRUE(rendering.isVisible());

    MainFrameActions::showSourcesPage(*ours);
    update();
    EXPECT_FALSE(rendering.isVisible()) << "hidden with the reverb page, though its tab is chosen";
    MainFrameActions::showReverbPage(*ours);
    update();
    EXPECT_TRUE(rendering.isVisible());

    click(element<KZ::GUIButton>(ReverbPageIds::reverbCharacterExpertButton), false);
    EXPECT_EQ(ours->getPages().reverbDisplayTab, 0);
    EXPECT_TRUE(expert.isVisible());
    EXPECT_FALSE(rendering.isVisible());
}

TEST_F(ReverbGroupsOnDisplay, ExpertControlsEditTheirParametersAndFollowAutomation)
{
    // Density: a user edit, a double click, a host change.
    auto& density = element<KZ::GUISlider>(ReverbPageIds::densitySlider);
    // Clears the flag first, so that the check after the edit speaks for this edit alone.
    processor.forgetStateChanged();
    density.setValue(40.0f, false, true);
    EXPECT_NEAR(plain("Density"), 40.0f, 0.01f);
    EXPECT_TRUE(processor.isStateChangedPending());
    press(density, false, 2);
    EXPECT_NEAR(plain("Density"), 100.0f, 0.01f) << "double click";
    parameter("Density").setValue(25.0f, true, true, true);
    update();
    EXPECT_NEAR(density.getValue(), 25.0f, 0.01f);
    EXPECT_EQ(density.getValueText(), "25 %");
    // Confirms that the parameter is still free. Without this, the later check that it can no
    // longer be automated would prove nothing about the Alt-press.
    ASSERT_TRUE(automation().canAutomate("Density"));
    press(density, true);
    EXPECT_NEAR(plain("Density"), 25.0f, 0.01f) << "Alt-press offers the parameter, changes nothing";
    EXPECT_FALSE(automation().canAutomate("Density")) << "the Alt-press put it on a lane";

    // Matrix seed: one lit button, the one of the value.
    parameter("Matrix Seed").setValue(7.0f, true, true, true);
    update();
    // All twelve buttons are compared, so an earlier seed's button that stayed lit fails too.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(element<KZ::GUIButton>(ReverbPageIds::matSeedButton + juce::String(i)).getToggleState(), i == 7) << i;
    click(element<KZ::GUIButton>("button_matSeed3"), false);
    EXPECT_EQ(plain("Matrix Seed"), 3.0f);
    EXPECT_TRUE(element<KZ::GUIButton>("button_matSeed3").getToggleState());
    EXPECT_FALSE(element<KZ::GUIButton>("button_matSeed7").getToggleState());
    // The click that chose seed 3 was an edit, so the flag is cleared before the same seed is
    // clicked again.
    processor.forgetStateChanged();
    click(element<KZ::GUIButton>("button_matSeed3"), false);
    EXPECT_EQ(plain("Matrix Seed"), 3.0f);
    EXPECT_FALSE(processor.isStateChangedPending()) << "the seed already chosen changes nothing";
    EXPECT_TRUE(element<KZ::GUIButton>("button_matSeed3").getToggleState());
    ASSERT_TRUE(automation().canAutomate("Matrix Seed"));
    // The twelve buttons share one parameter. An Alt-click on seed 12 puts that parameter on a
    // lane and leaves seed 3 chosen.
    click(element<KZ::GUIButton>("button_matSeed12"), true);
    EXPECT_EQ(plain("Matrix Seed"), 3.0f) << "Alt-click";
    EXPECT_FALSE(automation().canAutomate("Matrix Seed"));

    // The two switches.
    for (const auto& [buttonId, parameterId] :
         { std::pair { ReverbPageIds::roomModesButton, "Room Modes" },
           std::pair { ReverbPageIds::diffuseEarliesButton, "Diffuse Early Reflections" } })
    {
        SCOPED_TRACE(buttonId);
        auto& button = element<KZ::GUIButton>(buttonId);
        // Starts from off, so the values run 0, 1 after the click, still 1 after the Alt-click,
        // then 0. If the Alt-click toggled as well, the last click would end at 1.
        parameter(parameterId).setValue(0.0f, true, true, true);
        update();
        EXPECT_FALSE(button.getToggleState());
        click(button, false);
        EXPECT_EQ(plain(parameterId), 1.0f);
        EXPECT_TRUE(button.getToggleState());
        click(button, true);
        EXPECT_EQ(plain(parameterId), 1.0f) << "Alt-click";
        click(button, false);
        EXPECT_EQ(plain(parameterId), 0.0f);
        parameter(parameterId).setValue(1.0f, true, true, true);
        update();
        EXPECT_TRUE(button.getToggleState()) << "follows automation";
    }
    shoot("reverb-expert-group.png");
}

// Slider ids count from 1 and bands from 0, so "slider_freq1" is band 0 and "slider_freq5" is band
// 4, the 1 kHz band.
TEST_F(ReverbGroupsOnDisplay, ReverbTimeFadersSetTheirBandsAndFollowThem)
{
    auto& reverb = processor.getReverbManager();
    auto& first = element<KZ::GUISlider>("slider_freq1");
    first.setValueFromProportion(1.0f, false, true);
    EXPECT_NEAR(reverb.getReverbTimeValue(0), 30.0f, 0.01f);
    first.setValueFromProportion(0.0f, false, true);
    EXPECT_NEAR(reverb.getReverbTimeValue(0), 0.01f, 1e-4f);
    press(first, false, 2);
    EXPECT_NEAR(reverb.getReverbTimeValue(0), 3.5f, 1e-3f) << "double click";
    // The same point as in the scale test, where 3.5 s lies at 0.5713 of the travel.
    EXPECT_NEAR(first.getProportion(), 0.571f, 1e-3f);

    // A band changed elsewhere: only its fader moves.
    for (int b = 0; b < ReverbTimeDisplay::numBands; ++b)
        reverb.setReverbTimeValue(b, 1.0f);
    parameter("1kHz").setValue(2.41f, true, true, true);
    update();
    for (int b = 0; b < ReverbTimeDisplay::numBands; ++b)
        EXPECT_NEAR(element<KZ::GUISlider>(ReverbPageIds::freqSliderStem + juce::String(b + 1)).getValue(),
                    b == 4 ? 2.41f : 1.0f, 1e-3f)
            << b;
    EXPECT_EQ(element<KZ::GUISlider>("slider_freq5").getValueText(), "2.41 s");

    // Alt-press on the 1 kHz fader: a request for the whole group of bands, no change.
    ASSERT_TRUE(automation().canAutomate("62.5Hz"));
    // The nine bands go onto one lane together, so the count rises by one, not by nine.
    const int lanes = automation().getNumLanes();
    press(element<KZ::GUISlider>("slider_freq5"), true);
    EXPECT_NEAR(reverb.getReverbTimeValue(4), 2.41f, 1e-3f);
    EXPECT_EQ(automation().getNumLanes(), lanes + 1);
    // The first, the pressed and the last band stand for the whole group.
    for (const char* band : { "62.5Hz", "1kHz", "16kHz" })
        EXPECT_FALSE(automation().canAutomate(band)) << band;
    // Gives 0.4, 0.9, 1.4, 1.9 and 2.4 s, then starts again at 0.4. With one significant decimal
    // each, the fields must add the trailing zero, as in "0.40 s".
    for (int b = 0; b < ReverbTimeDisplay::numBands; ++b)
        reverb.setReverbTimeValue(b, 0.4f + 0.5f * static_cast<float>(b % 5));
    update();
    // Every field with its two decimals, so the row of values lines up.
    for (int b = 0; b < ReverbTimeDisplay::numBands; ++b)
        EXPECT_EQ(element<KZ::GUISlider>(ReverbPageIds::freqSliderStem + juce::String(b + 1)).getValueText(),
                  juce::String(0.4 + 0.5 * (b % 5), 2) + " s")
            << b;
    // The hover help of the 4 kHz fader, at once instead of after its delay.
    auto* hint = element<KZ::GUISlider>("slider_freq7").hint.get();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->getDelay(), 2000);
    hint->show();
    // Called by hand in place of the timer running out, so the test need not wait the 2000 checked
    // above.
    hint->timerCallback();
    update();
    EXPECT_NE(hint->getPopup(), nullptr);
    shoot("reverb-expert-spectral.png");
}

// Sends a press, five drags and a release to each control while its parameter is attached to the
// host, and expects exactly one begin and one end. A gesture opened again for every drag would
// show up as extra begins.
TEST_F(ReverbGroupsOnDisplay, AHostAttachedParameterGetsOneGesturePerPress)
{
    // This local hides the fixture's automation() function for the rest of the test.
    auto& automation = processor.getAutomationManager();
    const struct
    {
        const char* element;
        const char* parameter;
        bool alt;
    } presses[] = {
        { ReverbPageIds::densitySlider, "Density", false },
        { ReverbPageIds::roomModesButton, "Room Modes", false },
        { "button_matSeed5", "Matrix Seed", false },
        // The 1 kHz fader's own gesture, also while Alt offers the bands for automation.
        { "slider_freq5", "1kHz", true },
    };
    for (const auto& p : presses)
    {
        SCOPED_TRACE(p.element);
        // Only an attached parameter is required to have a host parameter here, so one that is
        // still free is put on a lane first.
        if (! parameter(p.parameter).isAttached())
        {
            ASSERT_TRUE(automation.canAutomate(p.parameter));
            automation.automateParameter(p.parameter);
        }
        auto& attached = parameter(p.parameter);
        ASSERT_TRUE(attached.isAttached());
        ASSERT_NE(attached.getHostParameter(), nullptr);
        // A new log for each row, so its counts start at zero.
        HostGestureLog log;
        attached.getHostParameter()->addListener(&log);
        juce::Component* c = nullptr;
        // The mouse handlers belong to the component inside the element: the slider component for
        // a slider, the inner button for a button.
        if (auto* slider = dynamic_cast<KZ::GUISlider*>(ours->findElement(p.element)))
            c = slider->getSliderComponent();
        else
            c = &element<KZ::GUIButton>(p.element).getInnerButton();
        const auto centre = c->getLocalBounds().getCentre();
        ASSERT_TRUE(c->hitTest(centre.x, centre.y));
        const auto e = pressOn(*c, p.alt);
        c->mouseDown(e);
        // Each position is measured from the press point, so the pointer moves up by 4, 8, 12, 16
        // and 20 pixels.
        for (int k = 1; k <= 5; ++k)
            c->mouseDrag(e.withNewPosition(e.position.translated(0.0f, static_cast<float>(-4 * k))));
        c->mouseUp(e);
        EXPECT_EQ(log.begins, 1);
        EXPECT_EQ(log.ends, 1);
        // The log ends with this pass of the loop, so the host parameter must let go of it first.
        attached.getHostParameter()->removeListener(&log);
    }
}

TEST_F(ReverbGroupsOnDisplay, SourceRenderingKnobsAndDirectDelayEditTheirParameters)
{
    // The knobs belong to the rendering panel, which is hidden while the editor shows the expert
    // tab it opens on.
    click(element<KZ::GUIButton>(ReverbPageIds::reverbRenderingButton), false);
    const struct
    {
        const char* slider;
        const char* parameter;
        // The value serves as the user's edit and later as the host's. It differs from the
        // double-click value in every row, so each step is a real change.
        float value, doubleClick;
        const char* text;
    } knobs[] = {
        { "slider_movingEarlies", "Moving Reflections", 42.5f, 100.0f, "42.5 %" },
        { "slider_directionFocus", "Direction Focus", -37.0f, 0.0f, "-37 %" },
        { "slider_directfalloff", "Dist Gain Dry", -2.25f, 0.0f, "-2.25 dB" },
        { "slider_tailbalance", "Dist Gain Wet", 3.5f, 0.0f, "3.5 dB" },
        { "slider_distspread", "Dist Spread Radius", 4.5f, 0.0f, "4.5 m" },
        { "slider_distspreadcurve", "Dist Spread Exponent", -1.25f, 0.0f, "-1.25 dB" },
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.slider);
        auto& slider = element<KZ::GUISlider>(k.slider);
        processor.forgetStateChanged();
        slider.setValue(k.value, false, true);
        EXPECT_NEAR(plain(k.parameter), k.value, 0.01f);
        EXPECT_TRUE(processor.isStateChangedPending());
        press(slider, false, 2);
        EXPECT_NEAR(plain(k.parameter), k.doubleClick, 0.01f) << "double click";
        // The double click has moved the parameter to its reset value, so the knob must now follow
        // it back. Each parameter then stays at this value, which the mode checks at the end rely
        // on.
        parameter(k.parameter).setValue(k.value, true, true, true);
        update();
        EXPECT_NEAR(slider.getValue(), k.value, 0.01f) << "follows automation";
        EXPECT_EQ(slider.getValueText(), k.text);
        ASSERT_TRUE(automation().canAutomate(k.parameter));
        press(slider, true);
        EXPECT_NEAR(plain(k.parameter), k.value, 0.01f) << "Alt-press";
        EXPECT_FALSE(automation().canAutomate(k.parameter)) << "the Alt-press put it on a lane";
    }

    auto& delay = element<KZ::GUIButton>(ReverbPageIds::directdelayButton);
    for (const bool on : { true, false })
    {
        parameter("Direct Delay").setValue(on ? 1.0f : 0.0f, true, true, true);
        update();
        EXPECT_EQ(delay.getToggleState(), on) << "follows automation";
    }
    // Starts from off, so a value of 1 can come only from the click.
    parameter("Direct Delay").setValue(0.0f, true, true, true);
    update();
    click(delay, false);
    EXPECT_EQ(plain("Direct Delay"), 1.0f);
    ASSERT_TRUE(automation().canAutomate("Direct Delay"));
    click(delay, true);
    EXPECT_EQ(plain("Direct Delay"), 1.0f) << "Alt-click";
    EXPECT_FALSE(automation().canAutomate("Direct Delay"));
    click(delay, false);
    EXPECT_EQ(plain("Direct Delay"), 0.0f);

    // Classic mode: the four distance knobs go off with empty rings (the
    // processor puts their parameters at 0), the others stay as they are.
    const auto ring = [this](const juce::String& key) {
        auto& arc = element<KZ::GUIDrawing>("drawing_slider_" + key);
        auto* gl = arc.getGLElement();
        // The arc's fill is the third component of its instance data. When the element or instance
        // is missing the result is -1, which matches no proportion, so the comparison fails
        // instead of passing by accident.
        auto* instance = gl != nullptr ? gl->findInstance(arc.getInstanceId()) : nullptr;
        return instance != nullptr ? instance->floatVec3[2] : -1.0f;
    };
    const struct
    {
        const char* key;
        // True for the four knobs that Classic mode turns off.
        bool distance;
    } rings[] = { { "movingEarlies", false }, { "directionFocus", false }, { "directfalloff", true },
                  { "tailbalance", true },    { "distspread", true },      { "distspreadcurve", true } };
    // The distance of r from the start of the array is its index, which picks the matching row of
    // knobs. Both arrays must therefore keep the same order, and r must be a reference into rings;
    // a copy would give a meaningless index.
    const auto lit = [&](const auto& r) {
        const auto& k = knobs[&r - rings];
        const auto& slider = element<KZ::GUISlider>(k.slider);
        return slider.getProportion();
    };
    // The starting point before any mode change: each ring is filled as far as its knob is turned.
    for (const auto& r : rings)
        EXPECT_NEAR(ring(r.key), lit(r), 1e-4f) << r.key;
    // Classic comes first, so the second pass also proves that the four knobs are enabled again
    // and their rings refilled.
    for (const bool classic : { true, false })
    {
        SCOPED_TRACE(classic ? "Classic mode" : "Object mode");
        processor.setMode(classic);
        update();
        for (const auto& r : rings)
        {
            const auto& k = knobs[&r - rings];
            EXPECT_EQ(element<KZ::GUISlider>(k.slider).isEnabledState(), ! (classic && r.distance)) << r.key;
            // In Classic mode a distance knob's ring must be empty whatever the knob's proportion
            // is. In every other case the ring equals the current proportion, which is read again
            // on each pass.
            EXPECT_NEAR(ring(r.key), classic && r.distance ? 0.0f : lit(r), 1e-4f) << r.key;
            if (! r.distance)
            {
                // The distance parameters are left out, since Classic mode changes them; the other
                // two must keep the value set in the knob loop through both switches.
                EXPECT_NEAR(plain(k.parameter), k.value, 0.01f) << r.key;
            }
        }
        shoot(classic ? "reverb-source-rendering-classic.png" : "reverb-source-rendering.png");
    }
}

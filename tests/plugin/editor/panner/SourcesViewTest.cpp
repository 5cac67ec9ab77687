// The sources view on an editor that holds just the elements it binds, over
// the real processor and its models.
#include "plugin/editor/panner/SourcesView.h"

#include "framework/core/AudioParameter.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorBase.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

namespace
{
// Declared ahead because the description's constructor takes the editor by reference, while the
// editor's base class needs the description type as a template argument.
class SourcesTestEditor;

// Lays the bound elements out in one row: the sliders first, then the three buttons, then the
// combo box. Their ids come from the view's own slider list and the page's id constants, so
// findElement can look them up by the same names.
struct SourcesTestDescription : KZ::GUIDescription
{
    explicit SourcesTestDescription(SourcesTestEditor&)
    {
        sizeSettings = std::make_unique<KZ::EditorSizeDescription>();
        sizeSettings->sizes = { { 0, 0, 600, 200 }, { 0, 0, 600, 200 } };
        int x = 0;
        // Fills in what the three kinds of description share and moves on by 45, which leaves a
        // gap of 5 between boxes 40 wide: the first stands at 0, the second at 45, the third at
        // 90.
        const auto place = [&x](KZ::ElementDescription& d, const juce::String& id) {
            d.id = id;
            d.references = { "" };
            // The position is captured by value: x goes on growing with each element and is gone
            // once the constructor returns, while the layout function is kept in the description.
            d.layout = [at = x](int, const std::vector<const KZ::AlignerReference*>&) {
                return juce::Rectangle<int>(at, 20, 40, 40);
            };
            x += 45;
        };
        for (const char* id : SourcesView::sliderIds)
        {
            KZ::SliderDescription d;
            place(d, id);
            sliders.push_back(d);
        }
        for (const char* id : { SourcesPageIds::pannerAutomationModeButton, SourcesPageIds::sourceAutoParamsButton,
                                SourcesPageIds::selectListenerButton })
        {
            KZ::ButtonDescription d;
            place(d, id);
            d.toggles = true;
            buttons.push_back(d);
        }
        KZ::ComboBoxDescription box;
        place(box, SourcesPageIds::pannerAutomationModeComboBox);
        comboBoxes.push_back(box);
    }
};

class SourcesTestEditor : public KZ::PluginEditorBase<PluginProcessor, SourcesTestEditor, SourcesTestDescription>
{
public:
    explicit SourcesTestEditor(PluginProcessor& p) : PluginEditorBase(p) {}
};

// Counts what the host would hear from a parameter: value changes, and the begin and end of
// gestures apart, so that a test can check that they pair up.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++values; }
    void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }
    int values = 0, begins = 0, ends = 0;
};

// Processor, editor and view wired together for one test. The order of the members matters: panner
// and sources are references taken from the processor, so it has to be declared before them, and
// it outlives the editor and the view.
struct SourcesViewRig
{
    SourcesViewRig()
    {
        editor.reset(dynamic_cast<SourcesTestEditor*>(KZ::makePluginEditor<SourcesTestEditor>(processor)));
        view = std::make_unique<SourcesView>(processor, *editor);
        view->connectElements();
    }
    // Torn down in the reverse order of construction: the view was built on the editor, and the
    // editor on the processor.
    ~SourcesViewRig()
    {
        view.reset();
        editor.reset();
    }
    KZ::GUISlider& slider(const char* id) const
    {
        auto* s = dynamic_cast<KZ::GUISlider*>(editor->findElement(id));
        EXPECT_NE(s, nullptr) << id;
        return *s;
    }
    // The X position as a fraction of the room's width, where the slider works in the width's own
    // unit: 0.25 * width on the slider reads back as 0.25 here.
    float x(int s, int o) { return sources.getObjectPositionValue1(s, o, false, false); }

    PluginProcessor processor;
    PannerManager& panner = processor.getPannerManager();
    SourcesManager& sources = processor.getSourcesManager();
    std::unique_ptr<SourcesTestEditor> editor;
    std::unique_ptr<SourcesView> view;
};
} // namespace

// The new instance's source holds two objects: a selection of both edits relatively.
TEST(SourcesView, SlidersShowAndEditTheSelection)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    SourcesViewRig rig;
    auto& xSlider = rig.slider(SourcesPageIds::sourceXSlider);
    rig.panner.clearSelection(true);
    xSlider.refreshFromSource();
    EXPECT_EQ(xSlider.getValue(), 0.0f) << "empty selection";

    ASSERT_EQ(rig.sources.getNumObjects(0), 2);
    // Two different positions, so that a relative edit can be told from an absolute one, which
    // would put both objects in the same place.
    rig.sources.setObjectPositionX(0, 0, 0.3f);
    rig.sources.setObjectPositionX(0, 1, 0.6f);
    rig.panner.selectSource(0);
    for (auto* id : SourcesView::sliderIds)
        rig.slider(id).refreshFromSource();
    const float width = rig.sources.getModel().getRoomWidth();
    EXPECT_NEAR(xSlider.getValue(), 0.0f, 1e-4f) << "two entries: no displacement in the centre";
    EXPECT_NEAR(rig.slider(SourcesPageIds::sourceelevationSlider).getProportion(), 0.5f, 1e-5f);

    // The user drags X by +10 % of the width: both objects move by that much.
    xSlider.setValue(0.1f * width, false, true);
    // 0.3 + 0.1 and 0.6 + 0.1: the distance of 0.3 between the objects is kept.
    EXPECT_NEAR(rig.x(0, 0), 0.4f, 1e-4f);
    EXPECT_NEAR(rig.x(0, 1), 0.7f, 1e-4f);

    // Levels set the same value on the selected source.
    rig.slider(SourcesPageIds::sourceVolumeSlider).setValue(-12.0f, false, true);
    EXPECT_NEAR(rig.sources.getSourceDisplayValue(0), -12.0f, 1e-3f);

    // One object: absolute values.
    rig.panner.clearSelection(false);
    rig.panner.select(0, 1, true, true);
    xSlider.refreshFromSource();
    // Object 1 still stands at the 0.7 where the relative drag left it.
    EXPECT_NEAR(xSlider.getValue(), 0.7f * width, 1e-3f);
    xSlider.setValue(0.25f * width, false, true);
    EXPECT_NEAR(rig.x(0, 1), 0.25f, 1e-4f);
    // Object 0 is no longer selected and keeps its 0.4 from the drag before.
    EXPECT_NEAR(rig.x(0, 0), 0.4f, 1e-4f);

    // Disables the slider even though an object is still selected.
    rig.view->updateSliders(false);
    EXPECT_FALSE(xSlider.isEnabledState());
}

// In automation write mode a "Source Volume" lane drives its host slot: the
// volume slider is attached to it (with the host's gestures), the others are
// disabled, and the lane's objects are selected.
TEST(SourcesView, AutomationWriteModeDrivesTheLanesHostParameter)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    SourcesViewRig rig;
    auto& automation = rig.processor.getAutomationManager();
    // createLane returns one more than the index of the lane it made, hence the - 1.
    const int lane = automation.createLane() - 1;
    automation.addToLane({ rig.sources.getSource(0)->volumeParameter.get() }, lane);
    // The lane's start is the index of the host parameter it drives: 5 here, the one fetched from
    // getParameters() below.
    automation.setLaneStart(lane, 5);
    ASSERT_EQ(automation.getLaneGroupName(lane), "Source Volume");
    // A reverb lane is never offered.
    auto* preDelay = automation.findParameter("Pre Delay", "");
    ASSERT_NE(preDelay, nullptr);
    const int reverbLane = automation.createLane() - 1;
    automation.addToLane({ preDelay }, reverbLane);
    automation.setLaneStart(reverbLane, 9);

    auto* host = dynamic_cast<KZ::AudioParameter*>(rig.processor.getParameters()[5]);
    ASSERT_NE(host, nullptr);
    HostLog log;
    host->addListener(&log);

    rig.view->setAutomationMode(true);
    rig.view->setAutomationMode(true); // the same again changes nothing
    auto* box = dynamic_cast<KZ::GUIComboBox*>(rig.editor->findElement(SourcesPageIds::pannerAutomationModeComboBox));
    ASSERT_NE(box, nullptr);
    // Two lanes exist, but just the volume lane is listed.
    EXPECT_EQ(box->comboBox.getNumItems(), 1);
    EXPECT_EQ(rig.view->getSelectedLane(), lane);
    // Nothing in this test selects the source: entering the mode did.
    EXPECT_TRUE(rig.panner.isSourceFullySelected(0));

    auto& volume = rig.slider(SourcesPageIds::sourceVolumeSlider);
    EXPECT_EQ(volume.getParameter(), host);
    EXPECT_TRUE(volume.isEnabledState());
    EXPECT_FALSE(rig.slider(SourcesPageIds::sourceXSlider).isEnabledState());
    EXPECT_FALSE(rig.slider(SourcesPageIds::sourcedrywetSlider).isEnabledState());
    EXPECT_TRUE(rig.view->laneContainsSourceParameter(lane, 0, "volume"));
    EXPECT_FALSE(rig.view->laneContainsSourceParameter(lane, 0, "mute"));

    // A user drag on the slider: one gesture on the host slot, and the source follows.
    auto& c = *volume.getSliderComponent();
    const auto now = juce::Time::getCurrentTime();
    // Builds a left-button event at a fixed x of 20. The press is at y = 20, so any other y also
    // marks the mouse as dragged.
    const auto at = [&](float y) {
        const juce::Point<float> p { 20.0f, y };
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                { 20.0f, 20.0f }, now, 1, y != 20.0f);
    };
    const float before = rig.sources.getSourceDisplayValue(0);
    // JUCE hit-tests a component before it delivers a press; these events are handed over
    // directly, so the test makes that call itself.
    c.hitTest(20, 20);
    c.mouseDown(at(20.0f));
    // Ten steps upwards, from 18 to 0, all within the one press.
    for (float y = 18.0f; y >= 0.0f; y -= 2.0f)
        c.mouseDrag(at(y));
    c.mouseUp(at(0.0f));
    // However many steps the drag has, the host sees a single begin and a single end.
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1);
    EXPECT_GT(log.values, 0);
    EXPECT_GT(rig.sources.getSourceDisplayValue(0), before + 0.1f);

    // Back to normal editing: detached, bound to the (cleared) selection again.
    rig.view->setAutomationMode(false);
    EXPECT_EQ(volume.getParameter(), nullptr);
    EXPECT_TRUE(rig.panner.getSelection().empty());
    // The log is destroyed before the rig and its processor, so the parameter must not keep a
    // pointer to it.
    host->removeListener(&log);
}

// The sources list, the page's buttons and knobs in the main editor, driven
// by real mouse events at the elements' places.
#include "plugin/editor/panner/SourcesList.h"

#include "framework/core/AudioParameter.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIMetering.h"
#include "framework/gui/GUISlider.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/editor/sources/SourceDeleteDialog.h"
#include "plugin/editor/sources/SourceSetupDialog.h"
#include "plugin/editor/sources/SourcesSetup.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/plugin/editor/panner/SourcesPageEditor.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

using DisplayTesting::pumpUntil;

namespace
{
using Rect = juce::Rectangle<int>;

// Every case of the meter's table: bars and lights inside the meter, at least
// a pixel in size, and no two bars in one place.
TEST(SourcesListMeter, EveryObjectCountGetsVisibleBarsOfItsOwn)
{
    const Rect meter = SourcesList::meterPart(1, 0);
    EXPECT_EQ(meter, Rect(35, 55, 161, 20));
    for (const int n : { 1, 2, 9, 10, 11, 79, 80, 81, 100, 161, 162, 163, 255, 256 })
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(SourcesList::meterBarsLieAcross(n), n <= 9);
        std::vector<Rect> bars;
        for (int c = 0; c < n; ++c)
        {
            const auto bar = SourcesList::meterPart(n, 2 * c + 1);
            const auto light = SourcesList::meterPart(n, 2 * c + 2);
            EXPECT_GE(bar.getWidth(), 1) << c;
            EXPECT_GE(bar.getHeight(), 1) << c;
            EXPECT_GE(light.getWidth(), 1) << c;
            EXPECT_TRUE(meter.contains(bar)) << c << " " << bar.toString();
            EXPECT_TRUE(meter.contains(light)) << c << " " << light.toString();
            for (const auto& other : bars)
                EXPECT_FALSE(other.intersects(bar)) << c << " " << bar.toString();
            bars.push_back(bar);
        }
    }
    // The table's own figures where it is sound.
    EXPECT_EQ(SourcesList::meterPart(2, 1), Rect(35, 56, 156, 9));
    EXPECT_EQ(SourcesList::meterPart(2, 4), Rect(194, 66, 2, 9));
    EXPECT_EQ(SourcesList::meterPart(10, 1), Rect(40, 60, 14, 14));
    EXPECT_EQ(SourcesList::meterPart(81, 1), Rect(75, 60, 1, 14));
    EXPECT_EQ(SourcesList::meterPart(256, 2 * 128 + 1), Rect(56, 67, 1, 7));
}

TEST(SourcesListMeter, PeaksMapToTheSquaredDecibelScale)
{
    EXPECT_FLOAT_EQ(SourcesList::meterLevel(1.0f), 1.0f);
    EXPECT_NEAR(SourcesList::meterLevel(0.031622777f), 0.25f, 1e-5f); // -30 dB
    EXPECT_FLOAT_EQ(SourcesList::meterLevel(0.001f), 0.0f);            // -60 dB and below
    EXPECT_FLOAT_EQ(SourcesList::meterLevel(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SourcesList::meterLevel(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

juce::String firstLine(const KZ::GUILabel& label)
{
    return label.lineLabels.empty() ? juce::String() : label.lineLabels.front()->getText();
}

class SourcesListOnDisplay : public SourcesPageEditor
{
protected:
    void SetUp() override
    {
        SourcesPageEditor::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        list = dynamic_cast<KZ::GUIListBox*>(ours->findElement(SourcesPageIds::sourcesList));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getModel(), ours->sourcesList.get());
    }

    void frames(int n = 3)
    {
        settle(n);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    void clickAt(juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        ASSERT_NE(editor->getPeer(), nullptr);
        DisplayTesting::PeerMouse mouse(*editor);
        mouse.click(at.toFloat(), mods);
        // Away, so the next click is no double-click.
        mouse.move({ 5.0f, 5.0f });
        juce::MessageManager::getInstance()->runDispatchLoopUntil(450);
    }

    void click(const juce::String& id, juce::ModifierKeys mods = {})
    {
        auto* element = ours->findElement(id);
        ASSERT_NE(element, nullptr) << id;
        clickAt(element->getBoundsInEditor().getCentre(), mods);
        frames();
    }

    juce::String rowId(int row) const { return list->getRowElementId(row); }

    // A point of the row that only the row takes: right of its buttons, above its meter.
    void clickRow(int row, juce::ModifierKeys mods = {})
    {
        auto* group = ours->findElement(rowId(row));
        ASSERT_NE(group, nullptr) << row;
        clickAt(group->getBoundsInEditor().getPosition() + juce::Point<int>(200, 40), mods);
        frames();
    }

    KZ::GUIButton* button(const juce::String& id) { return dynamic_cast<KZ::GUIButton*>(ours->findElement(id)); }
    bool lit(const juce::String& id)
    {
        auto* b = button(id);
        EXPECT_NE(b, nullptr) << id;
        return b != nullptr && b->isShownOn();
    }
    bool shown(const char* id)
    {
        auto* e = ours->findElement(id);
        EXPECT_NE(e, nullptr) << id;
        return e != nullptr && e->isVisible();
    }
    KZ::GUISlider& slider(const char* id)
    {
        auto* s = dynamic_cast<KZ::GUISlider*>(ours->findElement(id));
        EXPECT_NE(s, nullptr) << id;
        return *s;
    }

    std::vector<PannerManager::SelectedObject> selectionOf(std::initializer_list<std::pair<int, int>> pairs)
    {
        std::vector<PannerManager::SelectedObject> result;
        for (const auto& [s, o] : pairs)
            result.push_back({ s, o });
        return result;
    }

    SourcesManager& sources = processor.getSourcesManager();
    PannerManager& panner = processor.getPannerManager();
    KZ::GUIListBox* list = nullptr;
};
} // namespace

// The add button appends a source as the last row; clicks select whole
// sources, Shift toggles one, and a plain click drops the listener.
TEST_F(SourcesListOnDisplay, RowsShowTheSourcesAndClicksSelectThemInThePanner)
{
    ASSERT_EQ(sources.getNumSources(), 1);
    click(SourcesPageIds::sourceAddButton);
    ASSERT_EQ(sources.getNumSources(), 2);
    ASSERT_EQ(list->getNumRowElements(), 2);
    for (int row = 0; row < 2; ++row)
    {
        auto* name = dynamic_cast<KZ::GUILabel*>(ours->findElement(rowId(row) + "sourcename"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(firstLine(*name), "Source " + juce::String(row + 1)) << "unnamed sources show their number";
    }

    sources.setSourceName(1, "Pads");
    sources.setNumObjects(1, 3);
    frames();
    EXPECT_EQ(firstLine(*dynamic_cast<KZ::GUILabel*>(ours->findElement(rowId(1) + "sourcename"))), "Pads");
    clickRow(1);
    EXPECT_EQ(panner.getSelection(), selectionOf({ { 1, 0 }, { 1, 1 }, { 1, 2 } }));
    clickRow(0, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(panner.isSourceFullySelected(0));
    EXPECT_TRUE(panner.isSourceFullySelected(1));
    clickRow(1, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(panner.getSelection(), selectionOf({ { 0, 0 }, { 0, 1 } })) << "Shift deselects only that row";

    panner.setListenerSelected(true);
    frames();
    clickRow(1);
    EXPECT_EQ(panner.getSelection(), selectionOf({ { 1, 0 }, { 1, 1 }, { 1, 2 } })) << "the listener left";
    const auto* meter = dynamic_cast<KZ::GUIMetering*>(ours->findElement(rowId(1) + "metering"));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->getMeters().size(), 3u);
    EXPECT_TRUE(meter->horizontalBars);
}

// A solo lights the other rows' mute without touching their switches, a
// view-only lights the other rows' hide; Alt on a mute clears every mute.
TEST_F(SourcesListOnDisplay, SwitchesActOnTheModelsAndShowImpliedStates)
{
    sources.addSource();
    frames();
    click(rowId(0) + "solo");
    EXPECT_TRUE(sources.isSourceSoloed(0));
    EXPECT_FALSE(sources.isSourceMuted(1));
    EXPECT_TRUE(lit(rowId(1) + "mute"));
    EXPECT_FALSE(lit(rowId(0) + "mute"));
    click(rowId(0) + "solo");
    EXPECT_FALSE(sources.isSourceSoloed(0));
    EXPECT_FALSE(lit(rowId(1) + "mute"));

    click(rowId(0) + "viewonly");
    EXPECT_TRUE(panner.getSourceVisibility(0).second);
    EXPECT_TRUE(lit(rowId(1) + "hide"));
    EXPECT_FALSE(lit(rowId(0) + "hide"));
    click(rowId(0) + "viewonly");
    click(rowId(1) + "hide");
    EXPECT_TRUE(panner.getSourceVisibility(1).first);
    EXPECT_FALSE(panner.getSourceVisibility(0).first);

    sources.setSourceMute(0, true);
    frames();
    click(rowId(1) + "mute", juce::ModifierKeys::altModifier);
    EXPECT_FALSE(sources.isSourceMuted(0)) << "Alt switches every mute off";
    EXPECT_FALSE(sources.isSourceMuted(1));
}

// A source of the other positioning mode cannot be selected from the list,
// and in automation write mode no row can; the lane chooser shows only then.
TEST_F(SourcesListOnDisplay, RowsOfTheOtherModeAndInAutomationModeSelectNothing)
{
    sources.addSource();
    sources.setSourceSphericalPositioning(1, true);
    frames();
    auto& model = *ours->sourcesList;
    EXPECT_TRUE(model.canSelectRow(0));
    EXPECT_FALSE(model.canSelectRow(1));
    clickRow(1);
    EXPECT_TRUE(panner.getSelection().empty());

    EXPECT_FALSE(shown(SourcesPageIds::pannerAutomationModeComboBox));
    click(SourcesPageIds::pannerAutomationModeButton);
    EXPECT_TRUE(ours->sourcesView->isAutomationMode());
    EXPECT_TRUE(lit(SourcesPageIds::pannerAutomationModeButton));
    EXPECT_TRUE(shown(SourcesPageIds::pannerAutomationModeComboBox));
    EXPECT_FALSE(model.canSelectRow(0));
    clickRow(0);
    EXPECT_TRUE(panner.getSelection().empty());
    click(rowId(0) + "hide");
    EXPECT_FALSE(panner.getSourceVisibility(0).first) << "hide takes no clicks in automation write mode";
    click(SourcesPageIds::pannerAutomationModeButton);
    EXPECT_FALSE(ours->sourcesView->isAutomationMode());
    EXPECT_FALSE(shown(SourcesPageIds::pannerAutomationModeComboBox));
}

// A restore leaves the sources after one of 256 objects without objects (the
// object limit); one of them listener related, shown on the room-related page:
// the list shows it unselected, clicks on it select nothing, and the editor
// goes on drawing (it used to deselect it for ever, until the stack ran out).
TEST_F(SourcesListOnDisplay, AnEmptyListenerRelatedSourceFromARestoreIsShownAndNeverSelected)
{
    ASSERT_TRUE(sources.setNumObjects(0, 128));
    ASSERT_EQ(sources.addSource(), 1);
    sources.setSourceSphericalPositioning(1, true);
    ASSERT_TRUE(sources.setNumObjects(1, 4));
    frames();
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    // The first source claims every object.
    int edited = 0;
    for (auto* set : xml->getChildIterator())
        for (auto* item : set->getChildIterator())
            if (item->hasTagName("SourcesModel") && item->getStringAttribute("Spc0") == "0"
                && item->getStringAttribute("Spc1") == "numChannels")
            {
                item->setAttribute("value", 256);
                ++edited;
            }
    ASSERT_EQ(edited, 1);
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    frames();
    ASSERT_EQ(sources.getNumSources(), 2);
    EXPECT_EQ(sources.getNumObjects(0), 256);
    EXPECT_EQ(sources.getNumObjects(1), 0);
    ASSERT_TRUE(sources.isSourceSphericalPositioning(1));
    ASSERT_EQ(list->getNumRowElements(), 2);
    auto& rows = *ours->sourcesList;
    EXPECT_FALSE(rows.isRowSelected(1));
    clickRow(1);
    EXPECT_TRUE(panner.getSelection().empty());

    // On the listener-related page the row takes clicks and still selects nothing.
    click(SourcesPageIds::sourceTypeButton);
    ASSERT_TRUE(panner.isListenerRelated());
    EXPECT_TRUE(rows.canSelectRow(1));
    clickRow(1);
    EXPECT_TRUE(panner.getSelection().empty());
    EXPECT_FALSE(rows.isRowSelected(1));
    click(SourcesPageIds::sourceTypeButton);
    clickRow(0);
    EXPECT_TRUE(panner.isSourceFullySelected(0));
    EXPECT_FALSE(panner.isSourceFullySelected(1));
    const int before = view->framesRendered.load();
    frames();
    EXPECT_GT(view->framesRendered.load(), before);
    shot("sources-empty-listener-source.png");
}

// The listener button swaps the level knobs for the orientation knobs; the
// mode button swaps the room and the listener related knobs and its caption.
TEST_F(SourcesListOnDisplay, ListenerAndModeButtonsSwapTheKnobSets)
{
    panner.selectSource(0);
    frames();
    EXPECT_TRUE(shown(SourcesPageIds::sourceVolumeSlider));
    EXPECT_FALSE(shown(SourcesPageIds::listenerRollSlider));
    click(SourcesPageIds::selectListenerButton);
    EXPECT_TRUE(panner.isListenerSelected());
    EXPECT_TRUE(lit(SourcesPageIds::selectListenerButton));
    for (const char* id : { SourcesPageIds::listenerAziSlider, SourcesPageIds::listenerEleSlider,
                            SourcesPageIds::listenerRollSlider, SourcesPageIds::sourcelRollBackImage })
        EXPECT_TRUE(shown(id)) << id;
    for (const char* id : { SourcesPageIds::sourcedrywetSlider, SourcesPageIds::sourcespreadSlider,
                            SourcesPageIds::sourceVolumeSlider, SourcesPageIds::sourceVolumeBackImage })
        EXPECT_FALSE(shown(id)) << id;
    shot("sources-listener.png");
    click(SourcesPageIds::selectListenerButton);
    EXPECT_TRUE(panner.getSelection().empty());
    EXPECT_TRUE(shown(SourcesPageIds::sourceVolumeSlider));
    EXPECT_FALSE(shown(SourcesPageIds::listenerAziSlider));

    auto* caption = dynamic_cast<KZ::GUILabel*>(ours->findElement(SourcesPageIds::sourceTypeLabel));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(firstLine(*caption), "Room Related");
    EXPECT_TRUE(shown(SourcesPageIds::sourceXSlider));
    EXPECT_FALSE(shown(SourcesPageIds::sourceazimuthSlider));
    panner.selectSource(0);
    click(SourcesPageIds::sourceTypeButton);
    EXPECT_TRUE(panner.isListenerRelated());
    EXPECT_TRUE(panner.getSelection().empty());
    EXPECT_EQ(firstLine(*caption), "Listener Related");
    EXPECT_TRUE(shown(SourcesPageIds::sourceazimuthSlider));
    EXPECT_TRUE(shown(SourcesPageIds::sourcedistanceSlider));
    EXPECT_FALSE(shown(SourcesPageIds::sourceXSlider));
    // The listener has a room position only.
    panner.setListenerSelected(true);
    frames();
    EXPECT_TRUE(shown(SourcesPageIds::sourceXSlider));
    EXPECT_FALSE(shown(SourcesPageIds::sourceazimuthSlider));
}

// One object: the elevation knob shows the parameter's own degrees and an
// edit lands there; the volume knob spans the parameter's -48..+24 dB and
// its edit marks the project changed; double-clicks reset.
TEST_F(SourcesListOnDisplay, KnobsShowAndEditTheSelectionInTheirUnits)
{
    auto* source = sources.getSource(0);
    ASSERT_NE(source, nullptr);
    source->elevationParameter->setChannelValue(0, 30.0f, true, true);
    sources.setSourceVolume(0, -6.0f);
    panner.select(0, 0, true, true);
    frames();
    auto& elevation = slider(SourcesPageIds::sourceelevationSlider);
    EXPECT_NEAR(elevation.getValue(), 30.0f, 0.01f);
    EXPECT_EQ(elevation.getValueText(), juce::String(juce::CharPointer_UTF8("30.0 \xc2\xb0")));
    elevation.setValue(45.0f, false, true);
    EXPECT_NEAR(sources.getObjectElevationValue(0, 0, true), 45.0f, 0.05f);
    frames();
    EXPECT_NEAR(elevation.getValue(), 45.0f, 0.05f) << "the shown value agrees with the model after the edit";

    auto& volume = slider(SourcesPageIds::sourceVolumeSlider);
    EXPECT_NEAR(volume.getValue(), -6.0f, 0.01f);
    EXPECT_EQ(volume.getValueText(), "-6.0 dB");
    processor.forgetStateChanged();
    volume.setValue(-3.0f, false, true);
    EXPECT_NEAR(sources.getSourceDisplayValue(0), -3.0f, 0.01f);
    EXPECT_TRUE(processor.isStateChangedPending()) << "a volume edit is saved with the project";
    EXPECT_FLOAT_EQ(volume.defaultValueFunction(0), 0.0f);

    const float diagonal = sources.getModel().getRoomDiagonal();
    EXPECT_NEAR(slider(SourcesPageIds::sourcedistanceSlider).defaultValueFunction(0), -0.8f * diagonal, 1e-3f);
    const float width = sources.getModel().getRoomWidth();
    EXPECT_NEAR(slider(SourcesPageIds::sourceXSlider).defaultValueFunction(0), width / 2.0f, 1e-3f)
        << "one object: the centre";
    panner.selectSource(0);
    frames();
    EXPECT_NEAR(slider(SourcesPageIds::sourceXSlider).defaultValueFunction(0), 0.0f, 1e-3f)
        << "several: no displacement";
    EXPECT_EQ(slider(SourcesPageIds::listenerAziSlider).decimals, 1);
}

// The view buttons light by the manager's view; the speakers button shows in
// the map view only and any change of view clears it.
TEST_F(SourcesListOnDisplay, ViewButtonsSwitchTheViewAndTheMapsSpeakers)
{
    click(SourcesPageIds::pannerViewTopButton);
    EXPECT_EQ(panner.getPannerView(), PannerManager::viewTop);
    EXPECT_TRUE(lit(SourcesPageIds::pannerViewTopButton));
    EXPECT_FALSE(lit(SourcesPageIds::pannerView3dButton));
    EXPECT_FALSE(shown(SourcesPageIds::pannerViewMapSpeakersButton));
    click(SourcesPageIds::pannerViewMapButton);
    EXPECT_EQ(panner.getPannerView(), PannerManager::viewMap);
    EXPECT_TRUE(shown(SourcesPageIds::pannerViewMapSpeakersButton));
    click(SourcesPageIds::pannerViewMapSpeakersButton);
    EXPECT_TRUE(ours->panner->speakersVisible);
    const int speakers = ours->panner->getBackground().getNumSpeakerIcons();
    EXPECT_GT(speakers, 0);
    shot("sources-map-speakers.png");
    click(SourcesPageIds::pannerViewMapButton);
    EXPECT_TRUE(ours->panner->speakersVisible) << "the lit view changes nothing";
    click(SourcesPageIds::pannerViewSideButton);
    EXPECT_EQ(panner.getPannerView(), PannerManager::viewSide);
    EXPECT_FALSE(ours->panner->speakersVisible);
    EXPECT_EQ(ours->panner->getBackground().getNumSpeakerIcons(), 0);
    EXPECT_FALSE(shown(SourcesPageIds::pannerViewMapSpeakersButton));
}

// The page with three sources, one soloed, one selected: the list, the knobs
// and the buttons for a person to look at.
TEST_F(SourcesListOnDisplay, ThePageLooksFinished)
{
    sources.addSource();
    sources.addSource();
    sources.setNumObjects(2, 12);
    sources.setSourceSolo(1, true);
    panner.selectSource(1);
    frames(6);
    const auto image = shot("sources-list.png");
    ASSERT_TRUE(image.isValid());
    // The list's frame is not blank where the rows are.
    const auto row = ours->findElement(rowId(1))->getBoundsInEditor();
    const auto c = image.getPixelAt(row.getX() + 100, row.getY() + 10);
    EXPECT_GT(c.getBrightness(), 0.05f);
}

// The remove button asks before it removes the selected sources and never
// removes the last one; a row's setup button opens the setup of its source.
TEST_F(SourcesListOnDisplay, RemoveAndSetupButtonsOpenTheirDialogs)
{
    sources.addSource();
    frames();
    clickRow(1);
    click(SourcesPageIds::sourceRemButton);
    ASSERT_NE(ours->findElement(SourceDeleteDialog::dialogId), nullptr) << "asks first";
    EXPECT_EQ(sources.getNumSources(), 2);
    ours->sourceDeleteDialog->deleteSelectedSources();
    ours->sourceDeleteDialog->close();
    pumpUntil([&] { return ours->findElement(SourceDeleteDialog::dialogId) == nullptr; }, 5000);
    frames();
    EXPECT_EQ(sources.getNumSources(), 1);
    EXPECT_EQ(list->getNumRowElements(), 1);

    clickRow(0);
    click(SourcesPageIds::sourceRemButton);
    EXPECT_EQ(ours->findElement(SourceDeleteDialog::dialogId), nullptr) << "the last source stays";
    EXPECT_EQ(sources.getNumSources(), 1);

    click(rowId(0) + "setup");
    EXPECT_TRUE(ours->sourceSetupDialog->isOpen());
    EXPECT_EQ(ours->sourceSetupDialog->getSource(), 0);
    ours->sourceSetupDialog->close();
    frames();
}

// The add button stops at the object limit and says so.
TEST_F(SourcesListOnDisplay, AddStopsAtTheObjectLimit)
{
    sources.setNumObjects(0, SourcesManager::maxObjects - 1);
    frames();
    click(SourcesPageIds::sourceAddButton);
    EXPECT_EQ(sources.getNumSources(), 2) << "255 objects: one more fits";
    EXPECT_EQ(sources.getTotalNumObjects(), SourcesManager::maxObjects);
    EXPECT_EQ(ours->findElement(SourcesSetup::maxObjectsId), nullptr);
    click(SourcesPageIds::sourceAddButton);
    EXPECT_EQ(sources.getNumSources(), 2);
    EXPECT_NE(ours->findElement(SourcesSetup::maxObjectsId), nullptr) << "the user is told";
}

TEST_F(SourcesListOnDisplay, SetupOpensTheBatchSetup)
{
    click(SourcesPageIds::sourceSetupButton);
    EXPECT_NE(ours->findElement(SourcesSetup::dialogId), nullptr);
}

// In automation write mode only the switch the chosen lane records takes
// clicks, and a click writes the lane's host parameter, not the source's switch.
TEST_F(SourcesListOnDisplay, InAutomationModeTheLanesSwitchWritesTheLane)
{
    sources.addSource();
    auto& automation = processor.getAutomationManager();
    const int lane = automation.createLane() - 1;
    automation.addToLane({ sources.getSource(1)->muteParameter.get() }, lane);
    automation.setLaneStart(lane, 30);
    frames();
    click(SourcesPageIds::pannerAutomationModeButton);
    ASSERT_TRUE(ours->sourcesView->isAutomationMode());
    ASSERT_EQ(ours->sourcesView->getSelectedLane(), lane);
    frames();
    auto* host = dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[30]);
    ASSERT_NE(host, nullptr);
    const float before = host->getValue();

    click(rowId(0) + "mute");
    EXPECT_FALSE(sources.isSourceMuted(0)) << "source 0's mute is not on the lane";
    EXPECT_EQ(host->getValue(), before);
    click(rowId(1) + "mute");
    EXPECT_EQ(host->getValue(), 1.0f) << "the lane carries the switch";
    click(SourcesPageIds::pannerAutomationModeButton);
}

namespace
{
// The direction the light pointer of a knob face points in the picture, in
// degrees clockwise from up: the brightest pixels between the cap's centre
// and its ring.
float pointerAngle(const juce::Image& image, Rect face)
{
    const auto centre = face.getCentre().toFloat();
    const float size = 0.84f * static_cast<float>(std::min(face.getWidth(), face.getHeight()));
    std::vector<std::pair<float, juce::Point<float>>> pixels;
    float brightest = 0.0f;
    for (int y = face.getY(); y < face.getBottom(); ++y)
        for (int x = face.getX(); x < face.getRight(); ++x)
        {
            const juce::Point<float> d(static_cast<float>(x) + 0.5f - centre.x, static_cast<float>(y) + 0.5f - centre.y);
            const float r = d.getDistanceFromOrigin();
            if (r < 0.15f * size || r > 0.34f * size)
                continue;
            const float b = image.getPixelAt(x, y).getBrightness();
            brightest = std::max(brightest, b);
            pixels.push_back({ b, d });
        }
    juce::Point<float> sum;
    for (const auto& [b, d] : pixels)
        if (b > 0.8f * brightest)
            sum += d;
    return juce::radiansToDegrees(std::atan2(sum.x, -sum.y));
}

float angleBetween(float a, float b)
{
    return std::abs(std::remainder(a - b, 360.0f));
}
} // namespace

// The front is at the top of the panner and a positive azimuth to the left
// of the listener; the azimuth knob points the same way.
TEST_F(SourcesListOnDisplay, TheAzimuthKnobPointsWhereThePannerDrawsTheObject)
{
    click(SourcesPageIds::sourceTypeButton);
    ASSERT_TRUE(panner.isListenerRelated());
    auto* source = sources.getSource(0);
    ASSERT_NE(source, nullptr);
    struct Case
    {
        float azimuth;
        float pointer; // clockwise from up
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 90.0f, -90.0f }, { -90.0f, 90.0f }, { 45.0f, -45.0f }, { 180.0f, 180.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.azimuth);
        panner.clearSelection(true);
        source->azimuthParameter->setChannelValue(0, c.azimuth, true, true);
        source->updateAllObjects();
        sources.objectParameterChanged(0, 0);
        panner.select(0, 0, true, true);
        frames();
        auto& knob = slider(SourcesPageIds::sourceazimuthSlider);
        ASSERT_TRUE(shown(SourcesPageIds::sourceazimuthSlider));
        EXPECT_NEAR(std::remainder(knob.getValue() - c.azimuth, 360.0f), 0.0f, 0.1f);
        const auto image = shot("sources-azimuth-knob-" + juce::String(static_cast<int>(c.azimuth)) + ".png");
        const auto face = knob.getBoundsInEditor();
        EXPECT_EQ(face.getWidth(), 51);
        const float angle = pointerAngle(image, face);
        EXPECT_LT(angleBetween(angle, c.pointer), 8.0f) << "the pointer points at " << angle;
    }
}

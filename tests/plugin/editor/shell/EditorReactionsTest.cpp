// How the main editor follows the mode, a restored state, the selection and the link.
#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/panner/PannerBackground.h"
#include "plugin/editor/shell/MainFrameActions.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/plugin/editor/MainEditorOnDisplay.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

namespace
{
struct EditorRig
{
    EditorRig()
    {
        TestHost::initialiseX11();
        editor.reset(processor.createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
    }
    ~EditorRig()
    {
        editor.reset();
    }
    bool shown(const char* id) const
    {
        auto* element = ours->findElement(id);
        return element != nullptr && element->isVisible();
    }
    void showReverbPage()
    {
        ours->findElement(SourcesPageIds::sourcesPanningViewport)->setVisible(false, 0);
        ours->findElement(ReverbPageIds::reverbParametersViewport)->setVisible(true, 0);
    }

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* ours = nullptr;
};
} // namespace

// Classic mode has no sources page: switching to it leaves that page, and
// switching back does not return to it.
TEST(EditorReactions, ClassicModeLeavesTheSourcesPageOnlyWhenItIsShown)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const struct
    {
        bool startOnReverbPage;
    } cases[] = { { false }, { true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startOnReverbPage);
        EditorRig rig;
        ASSERT_NE(rig.ours, nullptr);
        ASSERT_TRUE(rig.shown(SourcesPageIds::sourcesPanningViewport));
        if (c.startOnReverbPage)
            rig.showReverbPage();
        auto* pageButton = rig.ours->findElement(MainFrameIds::sourceHandlingWindowButton);
        ASSERT_NE(pageButton, nullptr);
        auto& inner = *pageButton->getComponents().front();
        rig.processor.setMode(true);
        EXPECT_FALSE(rig.shown(SourcesPageIds::sourcesPanningViewport));
        EXPECT_TRUE(rig.shown(ReverbPageIds::reverbParametersViewport));
        EXPECT_NEAR(inner.getAlpha(), 0.5f, 0.01f);
        rig.processor.setMode(false);
        EXPECT_FLOAT_EQ(inner.getAlpha(), 1.0f);
        EXPECT_FALSE(rig.shown(SourcesPageIds::sourcesPanningViewport));
        EXPECT_TRUE(rig.shown(ReverbPageIds::reverbParametersViewport));
    }
}

// The reverb page's mode lines are drawn over everything when shown: they show
// only with their page, the Object mode line or the Classic mode one.
TEST(EditorReactions, TheModeSeparatorLinesShowOnlyOnTheReverbPageAndFollowTheMode)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    EditorRig rig;
    ASSERT_NE(rig.ours, nullptr);
    ASSERT_NE(rig.ours->findElement(ReverbPageIds::linerev3Drawing), nullptr);
    const auto lines = [&] {
        return std::make_pair(rig.shown(ReverbPageIds::linerev3Drawing), rig.shown(ReverbPageIds::linerev3cDrawing));
    };
    EXPECT_EQ(lines(), std::make_pair(false, false));
    rig.ours->onModeChanged(false);
    EXPECT_EQ(lines(), std::make_pair(false, false));
    MainFrameActions::showReverbPage(*rig.ours);
    EXPECT_EQ(lines(), std::make_pair(true, false));
    rig.processor.setMode(true);
    EXPECT_EQ(lines(), std::make_pair(false, true));
    rig.processor.setMode(false);
    EXPECT_EQ(lines(), std::make_pair(true, false));
}

// A restore leaves the page that was shown, whichever it was.
TEST(EditorReactions, AStateRestoreKeepsTheShownPage)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    for (const bool reverbPage : { false, true })
    {
        SCOPED_TRACE(reverbPage);
        EditorRig rig;
        ASSERT_NE(rig.ours, nullptr);
        if (reverbPage)
            rig.showReverbPage();
        juce::MemoryBlock state;
        rig.processor.getStateInformation(state);
        rig.processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(rig.shown(SourcesPageIds::sourcesPanningViewport), ! reverbPage);
        EXPECT_EQ(rig.shown(ReverbPageIds::reverbParametersViewport), reverbPage);
    }
}

// The selection and link signals reach an editor whose pages lack most of the
// elements they name, and change nothing they should not.
TEST(EditorReactions, SelectionAndLinkEventsLeaveThePagesAlone)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    EditorRig rig;
    ASSERT_NE(rig.ours, nullptr);
    ASSERT_NE(rig.ours->sourcesView, nullptr);
    auto& panner = rig.processor.getPannerManager();
    panner.selectSource(0);
    panner.clearSelection(true);
    auto& mpegh = rig.processor.getMpeghManager();
    mpegh.registeredChanged(true);
    mpegh.connectedChanged(true);
    mpegh.connectedChanged(false);
    mpegh.registeredChanged(false);
    EXPECT_TRUE(rig.shown(SourcesPageIds::sourcesPanningViewport));
    EXPECT_FALSE(rig.shown(ReverbPageIds::reverbParametersViewport));
}

// The meter page's instance name shows only while the link is up and the
// reverb page was shown at the link event; while the MPEG-H program holds the
// instance the speaker-layout buttons are dimmed and take no clicks.
TEST(EditorReactions, TheLinkShowsTheInstanceNameAndLocksTheLayoutControls)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    EditorRig rig;
    ASSERT_NE(rig.ours, nullptr);
    // The meter group's instance-name frame and the routing group's load button.
    auto* frame = rig.ours->findElement("textField_InstanceName_1");
    auto* load = dynamic_cast<KZ::GUIButton*>(rig.ours->findElement(OutputGroupIds::speakersetupLoadButton));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(load, nullptr);
    auto& inner = *load->getComponents().front();

    rig.ours->onLinkStateChanged(true);
    EXPECT_FALSE(frame->isVisible()) << "the sources page is shown";
    rig.showReverbPage();
    rig.ours->onLinkStateChanged(true);
    EXPECT_TRUE(frame->isVisible());
    rig.ours->onLinkStateChanged(false);
    EXPECT_FALSE(frame->isVisible());

    rig.ours->onInstanceConnectedChanged(true);
    EXPECT_NEAR(inner.getAlpha(), 0.5f, 0.01f);
    bool clicks = true, childClicks = true;
    inner.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    rig.ours->onInstanceConnectedChanged(false);
    EXPECT_NEAR(inner.getAlpha(), 1.0f, 0.01f);
    inner.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_TRUE(clicks);
}

// A selection change enables the source sliders and shows the selection's
// values on all twelve, the enabling first.
TEST(EditorReactions, ASelectionChangeEnablesAndRefreshesTheSliders)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    EditorRig rig;
    ASSERT_NE(rig.ours, nullptr);
    // The sources page's sliders, which the page issue adds, made here and bound by leaving automation mode.
    std::vector<KZ::GUISlider*> sliders;
    for (const char* id : SourcesView::sliderIds)
    {
        KZ::SliderDescription d;
        d.id = id;
        d.references = { "" };
        d.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(0, 0, 40, 40); };
        sliders.push_back(rig.ours->createElementAndLayout<KZ::GUISlider>(d));
        ASSERT_NE(sliders.back(), nullptr);
    }
    rig.ours->sourcesView->setAutomationMode(true);
    rig.ours->sourcesView->setAutomationMode(false);
    auto& sources = rig.processor.getSourcesManager();
    auto& panner = rig.processor.getPannerManager();
    auto& x = *sliders[0];
    EXPECT_FALSE(x.isEnabledState()) << "nothing selected";

    sources.setObjectPositionX(0, 1, 0.75f);
    panner.select(0, 1, true, true);
    EXPECT_TRUE(x.isEnabledState());
    EXPECT_NEAR(x.getValue(), 0.75f * sources.getModel().getRoomWidth(), 1e-3f);
    EXPECT_NEAR(sliders[9]->getValue(), sources.getListenerValue1(true), 1e-3f) << "the listener's azimuth";

    panner.clearSelection(true);
    EXPECT_FALSE(x.isEnabledState());
    EXPECT_EQ(x.getValue(), 0.0f);
}

namespace
{
// Real clicks of the pointer on the editor's own window, through the toolkit's hit testing.
class ShellOnDisplay : public MainEditorOnDisplay
{
protected:
    void SetUp() override
    {
        MainEditorOnDisplay::SetUp();
        if (! opened())
            return;
        ours->getHelpOverlays().close();
        settle();
    }

    void settle()
    {
        for (int k = 0; k < 3; ++k)
        {
            ours->frameTick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
    }

    void clickOn(const char* id)
    {
        const auto at = ours->getScreenPosition() + boundsOf(id).getCentre();
        ASSERT_TRUE(TestHost::clickScreenAt(at)) << id;
        // The click arrives through the X server; its button answers within a few turns of the loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
        settle();
    }

    bool shown(const char* id) const
    {
        auto* element = ours->findElement(id);
        return element != nullptr && element->isVisible();
    }
};
} // namespace

// Leaving the reverb page for the sources page brings that page back as its
// automation write mode left it; leaving the sources page hides the map's speakers.
TEST_F(ShellOnDisplay, PageSwitchesKeepTheAutomationModeAndDropTheMapSpeakers)
{
    if (! opened())
        return;
    ours->sourcesView->setAutomationMode(true);
    settle();
    clickOn(MainFrameIds::reverbParamWindowButton);
    ASSERT_TRUE(shown(ReverbPageIds::reverbParametersViewport));
    clickOn(MainFrameIds::sourceHandlingWindowButton);
    ASSERT_TRUE(shown(SourcesPageIds::sourcesPanningViewport));
    EXPECT_FALSE(shown(SourcesPageIds::selectListenerButton));
    EXPECT_TRUE(shown(SourcesPageIds::sourceAutoParamsButton));
    EXPECT_TRUE(shown(SourcesPageIds::pannerAutomationModeComboBox));
    ours->sourcesView->setAutomationMode(false);
    settle();

    processor.getPannerManager().setPannerView(PannerManager::viewMap);
    ours->panner->speakersVisible = true;
    ours->panner->getBackground().buildClippingView(true);
    ASSERT_GT(ours->panner->getBackground().getNumSpeakerIcons(), 0);
    clickOn(MainFrameIds::reverbParamWindowButton);
    ASSERT_TRUE(shown(ReverbPageIds::reverbParametersViewport));
    EXPECT_FALSE(ours->panner->speakersVisible);
    EXPECT_EQ(ours->panner->getBackground().getNumSpeakerIcons(), 0);
}

// A mode change, whichever way, ends the panner's automation write mode first.
TEST_F(ShellOnDisplay, AModeChangeEndsThePannerAutomationWriteMode)
{
    if (! opened())
        return;
    for (const bool toClassic : { false, true })
    {
        SCOPED_TRACE(toClassic);
        ours->sourcesView->setAutomationMode(true);
        ASSERT_TRUE(ours->sourcesView->isAutomationMode());
        ours->showClassicModeDialog(toClassic);
        EXPECT_FALSE(ours->sourcesView->isAutomationMode());
        ours->getClassicModeDialog().cancel();
        settle();
    }
}

// In automation mode the listener's knobs show its orientation, though they refuse edits.
TEST_F(ShellOnDisplay, InAutomationModeTheListenerKnobsShowItsOrientation)
{
    if (! opened())
        return;
    auto& sources = processor.getSourcesManager();
    sources.setListenerValue1(45.0f);
    sources.setListenerValue2(-20.0f);
    settle();
    ours->sourcesView->setAutomationMode(true);
    settle();
    auto* azimuth = find<KZ::GUISlider>(SourcesPageIds::listenerAziSlider);
    auto* elevation = find<KZ::GUISlider>(SourcesPageIds::listenerEleSlider);
    ASSERT_TRUE(azimuth != nullptr && elevation != nullptr);
    EXPECT_NEAR(azimuth->getValue(), 45.0f, 0.01f);
    EXPECT_NEAR(elevation->getValue(), -20.0f, 0.01f);
    ours->sourcesView->setAutomationMode(false);
}

// Opening the editor tells every receiver of the link's two signals its state.
TEST(EditorReactions, OpeningTheEditorAnnouncesTheLinkState)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    PluginProcessor processor;
    KZ::Receiver other;
    std::vector<bool> registered, connected;
    auto& mpegh = processor.getMpeghManager();
    mpegh.registeredChanged.connect(&other, [&](bool on) { registered.push_back(on); });
    mpegh.connectedChanged.connect(&other, [&](bool on) { connected.push_back(on); });
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    EXPECT_EQ(registered, std::vector<bool> { mpegh.isRegistered() });
    EXPECT_EQ(connected, std::vector<bool> { mpegh.isConnected() && mpegh.isRegistered() });
}

// The lock check is on in the editor tests too: a selection change planted
// under the kernel lock, which would rebuild the panner and the list there,
// ends the process instead.
TEST(EditorReactions, ASignalPlantedUnderTheKernelLockFailsTheLockCheck)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EditorRig rig;
    ASSERT_NE(rig.ours, nullptr);
    auto& panner = rig.processor.getPannerManager();
    auto& lock = rig.processor.getKernel().getLock();
    const auto plant = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        panner.selectionChanged();
    };
    EXPECT_DEATH(plant(), "PannerManager::selectionChanged under the kernel lock");
    panner.selectionChanged(); // with the lock free
}

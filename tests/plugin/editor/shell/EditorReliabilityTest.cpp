// Both editors as a DAW treats them: opened and closed, resized across their
// whole range, every page, tab and dialog drawn, while an audio thread of the
// test's own runs the processor's blocks.
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/automation/AutomationLaneSetup.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/automation/AutomationValueDialog.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/editor/sources/SourceDeleteDialog.h"
#include "plugin/editor/sources/SourceSetupDialog.h"
#include "plugin/editor/sources/SourcesSetup.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "send/editor/PluginEditor.h"
#include "tests/plugin/editor/MainEditorOnDisplay.h"
#include "tests/send/SendTestSupport.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

namespace
{
// A DAW's audio thread: one block after the other, at about real time, until stopped.
class AudioThread
{
public:
    explicit AudioThread(std::function<void(juce::AudioBuffer<float>&)> process, int channels = 2, int length = 512)
        : block(channels, length), thread([this, process = std::move(process)] {
              while (! stop.load())
              {
                  block.clear();
                  process(block);
                  blocks.fetch_add(1);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~AudioThread()
    {
        stop.store(true);
        thread.join();
    }
    int processed() const { return blocks.load(); }

private:
    juce::AudioBuffer<float> block;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

std::function<void(juce::AudioBuffer<float>&)> mainBlocks(PluginProcessor& processor)
{
    return [&processor](juce::AudioBuffer<float>& block) {
        juce::MidiBuffer midi;
        processor.processBlock(block, midi);
    };
}

void settle(int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

void press(KZ::GUIButton& button) { PointerTesting::pressAndRelease(button.getInnerButton()); }

// The share of pixels of `shot` that are not its most common colour.
double shareOffTheGround(const juce::Image& shot)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < shot.getHeight(); y += 2)
        for (int x = 0; x < shot.getWidth(); x += 2)
            ++counts[shot.getPixelAt(x, y).getARGB()];
    int most = 0, all = 0;
    for (const auto& [colour, n] : counts)
    {
        most = std::max(most, n);
        all += n;
    }
    return all > 0 ? 1.0 - static_cast<double>(most) / all : 0.0;
}

// The share of pixels that differ between two shots of one size (1 for two sizes).
double shareDiffering(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 1.0;
    int differ = 0, all = 0;
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2, ++all)
            differ += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return all > 0 ? static_cast<double>(differ) / all : 0.0;
}
} // namespace

namespace
{
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer makes a round some ten times slower, AddressSanitizer some
// four: a race or a bad access shows in any round, so fewer rounds and resize
// steps keep the sanitizer runs inside their time.
constexpr int rounds = 20;
constexpr int resizeSteps = 20;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int rounds = 40;
constexpr int resizeSteps = 40;
#else
constexpr int rounds = 200;
constexpr int resizeSteps = 60;
#endif

// A round's editor on the screen: every fourth round until it drew; the
// others close it at once or after a few milliseconds, before or while the
// context comes up, which is where a close meets the render thread.
template <typename Drawn>
void closeSoon(int round, Drawn drawn)
{
    if (round % 4 == 0)
        ASSERT_TRUE(pumpUntil(drawn, 20000));
    else if (round % 4 > 1)
        settle(round % 4 == 2 ? 2 : 10);
}

// Opens the processor's editor on the screen and closes it `rounds` times.
template <typename Editor, typename Processor>
void openAndClose(Processor& processor)
{
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE(round);
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        auto* ours = dynamic_cast<Editor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        auto* view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        {
            DisplayTesting::BorderlessWindow window(*editor);
            closeSoon(round, [&] { return view->framesRendered.load() >= 1; });
            ASSERT_EQ(view->glErrors.load(), 0);
        }
        editor.reset();
        ASSERT_EQ(processor.getActiveEditor(), nullptr);
    }
}

// What the rounds left unreachable, while the processor still lives. Only the
// AddressSanitizer build can tell; the GL driver's and the toolkit's own leaks
// are listed in scripts/lsan.supp.
void expectNothingLeaked()
{
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak report is above";
#endif
}
} // namespace

// The editors opened and closed as a host does while its audio thread goes
// on, without a crash or a GL error.
TEST(EditorReliability, MainEditorOpensAndCloses200TimesWhileAudioRuns)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    AudioThread audio(mainBlocks(processor));
    openAndClose<PluginEditor>(processor);
    expectNothingLeaked();
    EXPECT_GT(audio.processed(), rounds);
    processor.releaseResources();
}

TEST(EditorReliability, SendEditorOpensAndCloses200TimesWhileAudioRuns)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    auto send = SendTest::makeSend(SendTest::unusedChannel());
    AudioThread audio([&send](juce::AudioBuffer<float>& block) { SendTest::process(*send, block); }, 2, 480);
    openAndClose<Pellis::PluginEditor>(*send);
    expectNothingLeaked();
    EXPECT_GT(audio.processed(), rounds);
}

namespace
{
// The main editor on the display with the audio thread running.
class MainEditorUnderLoad : public MainEditorOnDisplay
{
protected:
    void SetUp() override
    {
        MainEditorOnDisplay::SetUp();
        if (! opened())
            return;
        audio = std::make_unique<AudioThread>(mainBlocks(processor));
        ours->getHelpOverlays().close();
        settle();
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // The editor closes while the audio still runs, as in a DAW.
        window.reset();
        editor.reset();
        audio.reset();
        MainEditorOnDisplay::TearDown();
    }

    // What this point set, drawn, and the editor at rest.
    bool drawn()
    {
        ours->frameTick();
        return DisplayTesting::settle(*view, 20000);
    }

    std::unique_ptr<AudioThread> audio;
};
} // namespace

// Dragged from the smallest to the largest size and back, in uneven steps
// of both sides, while it draws: every step lays the frame out to its corners.
TEST_F(MainEditorUnderLoad, ResizesAcrossTheWholeRangeWhileItDraws)
{
    constexpr int minW = MainGUIDescription::defaultWidth, minH = MainGUIDescription::defaultHeight;
    constexpr int maxW = MainGUIDescription::maximumWidth, maxH = MainGUIDescription::maximumHeight;
    constexpr int steps = resizeSteps;
    const int framesBefore = view->framesRendered.load();
    for (int step = 0; step <= 2 * steps; ++step)
    {
        // Out and back; the height leads the width on the way out, so the
        // aspect goes both ways.
        const int k = step <= steps ? step : 2 * steps - step;
        const double t = static_cast<double>(k) / steps;
        const int w = minW + juce::roundToInt((maxW - minW) * t * t);
        const int h = minH + juce::roundToInt((maxH - minH) * std::sqrt(t));
        SCOPED_TRACE(juce::String(w) + "x" + juce::String(h));
        editor->setSize(w, h);
        ours->frameTick();
        settle(step % 10 == 0 ? 60 : 5);
        ASSERT_EQ(editor->getWidth(), w);
        ASSERT_EQ(editor->getHeight(), h);
        // The layout area, drawn larger by the zoom, covers the window to within a pixel.
        const auto area = ours->getLayoutArea();
        const float zoom = ours->getContentZoom();
        EXPECT_FLOAT_EQ(zoom, std::max(1.0f, std::min(w / 1115.0f, h / 807.0f)));
        EXPECT_GE(area.getWidth() * zoom, w - 0.01f);
        EXPECT_LT(area.getWidth() * zoom, w + zoom);
        EXPECT_GE(area.getHeight() * zoom, h - 0.01f);
        EXPECT_LT(area.getHeight() * zoom, h + zoom);
        const int lw = area.getWidth(), lh = area.getHeight();
        using R = juce::Rectangle<int>;
        EXPECT_EQ(boundsOf(MainFrameIds::mainGroup), R(0, 0, lw, lh));
        EXPECT_EQ(boundsOf(KZ::DescriptionBuilding::FramedGroundIds::cornerTopLeft), R(0, 0, 36, 36));
        EXPECT_EQ(boundsOf(KZ::DescriptionBuilding::FramedGroundIds::cornerBottomRight), R(lw - 36, lh - 36, 36, 36));
        EXPECT_EQ(boundsOf(MainFrameIds::resizeImage), R(lw - 18, lh - 18, 12, 12));
        EXPECT_EQ(boundsOf(KZ::DescriptionBuilding::FramedGroundIds::centre), R(36, 36, lw - 72, lh - 72));
        EXPECT_EQ(boundsOf(SourcesPageIds::sourcesPanningViewport), R(0, 100, lw, lh - 100));
        ASSERT_EQ(view->glErrors.load(), 0);
    }
    ASSERT_TRUE(drawn());
    EXPECT_GT(view->framesRendered.load(), framesBefore + 10) << "it drew throughout";
    EXPECT_EQ(view->glErrors.load(), 0);
}

namespace
{
struct Shot
{
    juce::String name;
    juce::Image image;
};
} // namespace

// Every page, every tab of the reverb page's lower panel and every dialog,
// at the smallest and the largest size: each shot saved, none blank, none
// the same as another of its size.
TEST_F(MainEditorUnderLoad, EveryPageTabAndDialogDrawsAtBothSizes)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const char* const tabs[] = { ReverbPageIds::reverbCharacterExpertButton, ReverbPageIds::reverbReverbEqButton,
                                 ReverbPageIds::reverbRenderingButton,       AutomationGroupIds::reverbSnapshotsButton,
                                 AutomationGroupIds::reverbAutomationButton, OutputGroupIds::reverbRoutingButton };

    // What the dialogs show: three sources, two of them selected, and lanes.
    auto& sources = processor.getSourcesManager();
    sources.addSource();
    sources.addSource();
    auto& automation = processor.getAutomationManager();
    std::vector<AutomatableParameter*> position { automation.findParameter("X", "1 - "),
                                                  automation.findParameter("Y", "1 - "),
                                                  automation.findParameter("Z", "1 - ") };
    ASSERT_TRUE(position[0] != nullptr && position[1] != nullptr && position[2] != nullptr);
    const int lane = automation.createLane() - 1;
    automation.addToLane(position, lane);
    automation.setLaneStart(lane, 20);
    settle(50);

    auto& pages = ours->getPages();
    ASSERT_NE(pages.sourcesSetup, nullptr);
    ASSERT_NE(pages.sourceSetupDialog, nullptr);
    ASSERT_NE(pages.sourceDeleteDialog, nullptr);
    ASSERT_NE(ours->automationMenu, nullptr);
    const auto selectTwo = [&] {
        processor.getPannerManager().selectSource(0);
        processor.getPannerManager().addSourceToSelection(2);
    };
    juce::String automatedParameter;
    const struct
    {
        const char* name;
        const char* id;
        std::function<void()> open;
    } dialogs[] = {
        { "sources-setup", SourcesSetup::dialogId, [&] { pages.sourcesSetup->show(); } },
        { "channel-assignment", SourcesSetup::assignmentId, [&] { pages.sourcesSetup->showChannelAssignment(0); } },
        { "source-setup", SourceSetupDialog::dialogId, [&] { pages.sourceSetupDialog->show(1); } },
        { "source-delete", SourceDeleteDialog::dialogId,
          [&] {
              selectTwo();
              pages.sourceDeleteDialog->showDeleteDialog();
          } },
        { "lane-setup", AutomationLaneSetup::windowId, [&] { ours->automationMenu->showLaneSetup(lane); } },
        { "automation-value", AutomationValueDialog::windowId,
          [&] { EXPECT_TRUE(ours->automationMenu->showValueDialog(lane)); } },
        { "about", AboutWindow::dialogId, [&] { press(*find<KZ::GUIButton>(MainFrameIds::aboutWindowButton)); } },
        { "classic-mode", WidgetIds::auxmodeonWindow, [&] { ours->getClassicModeDialog().show(true); } },
        { "alert-error", WidgetIds::errorDialog,
          [&] {
              processor.postWarning("reliability", { "a warning the test raised" });
              ours->getErrorPopup().show();
          } },
        { "alert-max-sources", SourcesSetup::maxObjectsId, [&] { pages.sourcesSetup->showMaxObjectsDialog(); } },
        { "alert-no-preset-folder", WidgetIds::nopresetfileWindow,
          [&] {
              auto& button = find<KZ::GUIButton>(MainFrameIds::presetButton)->getInnerButton();
              button.buttonClicked(&button);
          } },
        // A parameter of its own at each size: the second request finds it automated.
        { "alert-automated", AutomationGroupIds::automatedWindow,
          [&] { ours->automationMenu->requestParameterAutomation(automatedParameter, false); } },
        { "alert-not-automatable", AutomationGroupIds::notautomatableWindow,
          [&] { ours->automationMenu->requestParameterAutomation(automatedParameter, false); } },
    };

    for (const bool large : { false, true })
    {
        SCOPED_TRACE(large ? "largest" : "smallest");
        const juce::String size = large ? "largest" : "smallest";
        std::vector<Shot> shots;
        automatedParameter = large ? "Wet Volume" : "Pre Delay";
        if (large)
            editor->setSize(MainGUIDescription::maximumWidth, MainGUIDescription::maximumHeight);
        window->setTopLeftPosition(0, 0);
        settle(50);

        // The editor as the screen shows it, or its part that fits.
        const auto shootEditor = [&](const juce::String& name) {
            ASSERT_TRUE(drawn()) << name;
            const auto shown = editor->getScreenBounds().getIntersection(screen);
            shots.push_back({ name, TestHost::captureScreenArea(shown) });
        };

        press(*find<KZ::GUIButton>(MainFrameIds::sourceHandlingWindowButton));
        settle();
        ASSERT_TRUE(ours->findElement(SourcesPageIds::sourcesPanningViewport)->isVisible());
        shootEditor("page-sources");

        press(*find<KZ::GUIButton>(MainFrameIds::reverbParamWindowButton));
        settle();
        ASSERT_TRUE(ours->findElement(ReverbPageIds::reverbParametersViewport)->isVisible());
        // At the largest size the page's panels are brought onto the screen.
        const auto page =
            boundsOf(ReverbPageIds::reverbMainGroup).getUnion(boundsOf(ReverbPageIds::reverbDisplayGroup)).expanded(12);
        if (! screen.contains(editor->getScreenBounds()))
            window->setTopLeftPosition(-inWindow(page).getX(), -inWindow(page).getY());
        for (const char* tab : tabs)
        {
            SCOPED_TRACE(tab);
            auto* button = find<KZ::GUIButton>(tab);
            ASSERT_NE(button, nullptr);
            press(*button);
            settle();
            shootEditor(juce::String("page-reverb-") + juce::String(tab).fromFirstOccurrenceOf("button_reverb_", false, false));
            // Once a frame polled them, only the pressed tab is lit.
            for (const char* other : tabs)
                EXPECT_EQ(find<KZ::GUIButton>(other)->getToggleState(), other == tab) << other;
        }
        window->setTopLeftPosition(0, 0);
        press(*find<KZ::GUIButton>(MainFrameIds::sourceHandlingWindowButton));
        settle();

        for (const auto& d : dialogs)
        {
            SCOPED_TRACE(d.name);
            d.open();
            settle(50);
            auto* dialog = find<KZ::GUIDialogWindow>(d.id);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(pumpUntil([&] { return dialog->getWindow() != nullptr && dialog->getWindow()->isShowing(); }));
            settle(100);
            auto* w = dialog->getWindow();
            shots.push_back({ d.name, w->createComponentSnapshot(w->getLocalBounds()) });
            // What the user's close does; a closed dialog leaves the element map.
            delete w;
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            ASSERT_TRUE(pumpUntil([&] { return ours->findElement(d.id) == nullptr; }, 5000));
        }
        // Classic mode proceeded or not, the editor goes back to object mode.
        processor.setMode(false);
        settle();

        for (size_t i = 0; i < shots.size(); ++i)
        {
            const auto& s = shots[i];
            SCOPED_TRACE(s.name);
            ASSERT_TRUE(s.image.isValid());
            EXPECT_TRUE(DisplayTesting::saveArtifact(s.image, "reliability-" + s.name + "-" + size + ".png"));
            EXPECT_GT(shareOffTheGround(s.image), 0.01) << "blank";
            for (size_t j = 0; j < i; ++j)
                EXPECT_GT(shareDiffering(s.image, shots[j].image), 0.001) << "the same as " << shots[j].name;
        }
        EXPECT_EQ(view->glErrors.load(), 0);
    }
}

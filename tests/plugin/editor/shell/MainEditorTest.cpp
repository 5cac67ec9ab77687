// The main plug-in's editor, made by its processor as a host would, on a real
// display with an OpenGL 3.2 core context (Xvfb and Mesa here).
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/opengl/OpenGLComponentTarget.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/editor/widgets/HelpOverlayLayout.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/plugin/editor/MainEditorOnDisplay.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

TEST(MainEditor, OpensRendersAndCloses50TimesWhileTheProcessorStays)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        auto* ours = dynamic_cast<PluginEditor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(processor.getActiveEditor(), editor.get());
        EXPECT_EQ(editor->getWidth(), MainGUIDescription::defaultWidth);
        EXPECT_EQ(editor->getHeight(), MainGUIDescription::defaultHeight);
        auto* view = ours->getMainView();
        ASSERT_NE(view, nullptr);

        DisplayTesting::BorderlessWindow window(*editor);
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000))
            << "frames rendered: " << view->framesRendered.load();
        EXPECT_EQ(view->glErrors.load(), 0);
        EXPECT_TRUE(view->getGLVersion().isNotEmpty());

        // The audio road keeps running while the editor draws.
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        block.clear();
        processor.processBlock(block, midi);

        if (round == 0)
        {
            const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
            ASSERT_TRUE(shot.isValid());
            EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "main-editor.png"));
            EXPECT_EQ(shot.getWidth(), MainGUIDescription::defaultWidth);
        }

        window.clearContentComponent();
        editor.reset();
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
    }
    processor.releaseResources();
}

namespace
{
// A click in the middle of the button, as the mouse would give it.
void clickButton(KZ::GUIButton& button) { PointerTesting::pressAndRelease(*button.getComponents().front(), {}); }

} // namespace

// The main frame at the default window, and by axis in a 3800 x 2055 area
// at the widest and the tallest: the nine slices of the framed background
// keep their corners, the page bar stays centred.
TEST_F(MainEditorOnDisplay, TheFrameLaysOutAtTheSmallestAndTheLargestSize)
{

    using R = juce::Rectangle<int>;
    const struct
    {
        const char* id;
        R small, large;
    } expected[] = {
        { MainFrameIds::mainGroup, { 0, 0, 1115, 807 }, { 0, 0, 3800, 2055 } },
        { MainFrameIds::resizeImage, { 1097, 789, 12, 12 }, { 3782, 2037, 12, 12 } },
        { KZ::DescriptionBuilding::FramedGroundIds::cornerTopLeft, { 0, 0, 36, 36 }, { 0, 0, 36, 36 } },
        { KZ::DescriptionBuilding::FramedGroundIds::cornerBottomRight, { 1079, 771, 36, 36 }, { 3764, 2019, 36, 36 } },
        { KZ::DescriptionBuilding::FramedGroundIds::centre, { 36, 36, 1043, 735 }, { 36, 36, 3728, 1983 } },
        { MainFrameIds::mainButtonsGroup, { 266, 50, 699, 42 }, { 1608, 50, 699, 42 } },
        { MainFrameIds::presetdisplayImage, { 492, 50, 286, 42 }, { 1834, 50, 286, 42 } },
        { SourcesPageIds::sourcesPanningViewport, { 0, 100, 1115, 707 }, { 0, 100, 3800, 1955 } },
        { ReverbPageIds::reverbParametersViewport, { 36, 100, 1043, 707 }, { 1378, 100, 1043, 1955 } },
    };
    for (const auto& size : layoutSizes)
    {
        SCOPED_TRACE(size.name);
        resizeTo(size);
        ASSERT_EQ(ours->getContentZoom(), 1.0f);
        for (const auto& e : expected)
            EXPECT_EQ(boundsOf(e.id), size.expected(e.small, e.large)) << e.id;
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
        const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
        ASSERT_TRUE(shot.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, juce::String("main-editor-") + juce::String(size.name).fromLastOccurrenceOf(" ", false, false) + ".png"));
        // The frame is drawn: the corner slice is not the empty ground.
        EXPECT_NE(shot.getPixelAt(shot.getWidth() / 2, 12), shot.getPixelAt(0, 0).withAlpha(0.0f));
    }
    // At one pixel wider than the default the bar keeps x 266.
    editor->setSize(1116, 807);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(boundsOf(MainFrameIds::mainButtonsGroup).getX(), 266);
}

// Every pixel of the resize grip that is drawn takes the mouse as the
// window delivers it, and a drag from the grip's centre resizes the editor,
// at the default size and with the editor drawn larger.
TEST_F(MainEditorOnDisplay, TheWholeResizeGripTakesADrag)
{
    ours->getHelpOverlays().close();
    auto* corner = ours->getResizeCorner();
    ASSERT_NE(corner, nullptr);
    for (const auto size : { juce::Point<int>(1115, 807), juce::Point<int>(2000, 1000) })
    {
        SCOPED_TRACE(size.toString());
        editor->setSize(size.x, size.y);
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
        const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
        ASSERT_TRUE(shot.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "main-resize-grip-" + juce::String(size.x) + ".png"));

        // The grip's strokes: pixels of the picture's area much brighter than the frame's ground.
        const auto grip = inWindow(boundsOf(MainFrameIds::resizeImage));
        const auto ground = shot.getPixelAt(grip.getX() - 4, grip.getY() - 4).getBrightness();
        DisplayTesting::PeerMouse mouse(*editor);
        juce::Point<float> sum;
        int strokes = 0;
        for (int y = grip.getY(); y < grip.getBottom(); ++y)
            for (int x = grip.getX(); x < grip.getRight(); ++x)
                if (shot.getPixelAt(x, y).getBrightness() > ground + 0.2f)
                {
                    ++strokes;
                    sum += juce::Point<float>(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    EXPECT_EQ(mouse.componentAt({ x + 0.5f, y + 0.5f }), corner) << x << ", " << y;
                }
        ASSERT_GT(strokes, 20);
        const auto centre = sum / static_cast<float>(strokes);
        ASSERT_EQ(mouse.componentAt(centre), corner);

        mouse.drag(centre, centre + juce::Point<float>(40.0f, 30.0f));
        EXPECT_EQ(editor->getWidth(), size.x + 40);
        EXPECT_EQ(editor->getHeight(), size.y + 30);
    }
}

// A window larger than the default shows the editor larger: the content is
// drawn at the factor by which the tighter side grew, laid out as in a window
// of the default height (or width) and the other side's share, with pictures
// and texts prepared at that scale. The header's rule never crosses the
// wordmark. Both pages are shot at each size.
TEST_F(MainEditorOnDisplay, ALargerWindowShowsTheEditorLargerAndSharp)
{
    ours->getHelpOverlays().close();
    const char* ids[] = { MainFrameIds::mainButtonsGroup,          MainFrameIds::aboutWindowButton,
                          SourcesPageIds::sourcesMetalViewport,    "panner",
                          SourcesPageIds::sourceVolumeSlider,      SourcesPageIds::pannerViewTopButton,
                          ReverbPageIds::reverbParametersViewport, MainFrameIds::resizeImage };
    const auto page = [&](const char* button) {
        clickButton(*dynamic_cast<KZ::GUIButton*>(ours->findElement(button)));
        ours->frameTick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    };
    for (const auto size : { juce::Point<int>(1115, 807), juce::Point<int>(2000, 1000), juce::Point<int>(3800, 2055) })
    {
        SCOPED_TRACE(size.toString());
        const float zoom = std::min(static_cast<float>(size.x) / 1115.0f, static_cast<float>(size.y) / 807.0f);
        const auto area = juce::Rectangle<int>(static_cast<int>(std::ceil(size.x / zoom - 1.0e-3f)),
                                               static_cast<int>(std::ceil(size.y / zoom - 1.0e-3f)));
        // The layout the larger window shows, at a zoom of 1.
        editor->setSize(area.getWidth(), area.getHeight());
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        ASSERT_EQ(ours->getContentZoom(), 1.0f);
        std::map<juce::String, juce::Rectangle<int>> plain;
        for (const char* id : ids)
            plain[id] = boundsOf(id);

        editor->setSize(size.x, size.y);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_FLOAT_EQ(ours->getContentZoom(), zoom);
        EXPECT_EQ(ours->getLayoutArea(), area);
        // Pictures at the zoom rounded up to a quarter, frames at the zoom itself.
        EXPECT_FLOAT_EQ(ours->getRenderScale(), std::ceil(zoom * 4.0f - 1.0e-3f) / 4.0f);
        EXPECT_FLOAT_EQ(view->getRenderScale(), ours->getRenderScale());
        EXPECT_FLOAT_EQ(view->getDrawScale(), zoom);
        // It covers the window, with at most a fraction of a layout pixel beyond.
        EXPECT_GE(inWindow(area).getRight(), size.x);
        EXPECT_LE(inWindow(area).getRight(), size.x + 3);
        EXPECT_GE(inWindow(area).getBottom(), size.y);
        EXPECT_LE(inWindow(area).getBottom(), size.y + 3);
        for (const char* id : ids)
        {
            EXPECT_EQ(boundsOf(id), plain[id]) << id;
            const auto shown = inWindow(boundsOf(id)).toFloat();
            // Rounded out to whole window pixels.
            EXPECT_NEAR(shown.getWidth(), plain[id].getWidth() * zoom, 2.0f) << id;
            EXPECT_NEAR(shown.getX(), plain[id].getX() * zoom, 1.0f) << id;
        }
        // The resize corner grows with the grip it holds.
        EXPECT_TRUE(ours->getResizeCorner()->getBounds().contains(inWindow(boundsOf(MainFrameIds::resizeImage))));

        for (const bool reverb : { false, true })
        {
            page(reverb ? MainFrameIds::reverbParamWindowButton : MainFrameIds::sourceHandlingWindowButton);
            ASSERT_TRUE(DisplayTesting::settle(*view, 30000));
            const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
            ASSERT_TRUE(shot.isValid());
            ASSERT_EQ(shot.getWidth(), size.x);
            EXPECT_TRUE(DisplayTesting::saveArtifact(shot, juce::String("main-editor-") + (reverb ? "reverb-" : "sources-")
                                                               + juce::String(size.x) + "x" + juce::String(size.y) + ".png"));
            // No row of the wordmark's box is an accent rule from side to side.
            const auto mark = inWindow(boundsOf(MainFrameIds::aboutWindowButton));
            for (int y = mark.getY(); y < mark.getBottom(); ++y)
            {
                int lit = 0;
                for (int x = mark.getX(); x < mark.getRight(); ++x)
                    lit += shot.getPixelAt(x, y).getFloatBlue() > 0.6f ? 1 : 0;
                EXPECT_LT(lit, mark.getWidth() * 3 / 4) << "row " << y - mark.getY();
            }
        }
        page(MainFrameIds::sourceHandlingWindowButton);

        // Pictures from their full-size copies and texts packed for this scale once it is above 1.
        const KZ::ScopedRenderLock lock(view->getRenderLock());
        auto* gui = dynamic_cast<KZ::OpenGLMultiImage*>(view->findElement("gui"));
        auto* labels = dynamic_cast<KZ::OpenGLComponentTarget*>(view->findElement("blabels"));
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(labels, nullptr);
        if (gui->getAtlas().uploaded)
        {
            EXPECT_EQ(gui->getAtlas().texture.getWidth(), zoom > 1.0f ? 3380 : 1690);
        }
        EXPECT_GE(labels->getSnapshotScale(), std::min(zoom, labels->getPackScale()));
        EXPECT_GE(labels->getPackScale(), zoom);
    }
}

// The tour's windows frame the parts they name at every size: each page's
// window holds the explained elements, the rest lies under the dark layer,
// the text box sits beside the window at its own size, and the page is drawn
// again when the window is resized. The pages are turned with the mouse.
TEST_F(MainEditorOnDisplay, TheTourFramesThePartsItNamesAtEverySize)
{
    const auto brightness = [](const juce::Image& shot, juce::Rectangle<int> area, juce::Rectangle<int> except) {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 7)
            for (int x = area.getX(); x < area.getRight(); x += 7)
                if (! except.contains(x, y))
                {
                    sum += shot.getPixelAt(x, y).getBrightness();
                    ++n;
                }
        return n > 0 ? sum / n : 0.0;
    };
    auto& tour = ours->getHelpOverlays();
    DisplayTesting::PeerMouse mouse(*editor);
    for (const auto size : { juce::Point<int>(1115, 807), juce::Point<int>(2000, 1000), juce::Point<int>(3800, 2055),
                             juce::Point<int>(1115, 2055), juce::Point<int>(3800, 807) })
    {
        SCOPED_TRACE(size.toString());
        tour.close();
        editor->setSize(size.x, size.y);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        // A tour shown again goes on at its page: back to the first.
        tour.show(true);
        while (tour.getPage() > 1)
        {
            const int at = tour.getPage();
            mouse.click(inWindow(boundsOf(WidgetIds::overBackButton)).getCentre().toFloat());
            ASSERT_EQ(tour.getPage(), at - 1);
        }
        const auto area = ours->getLayoutArea();
        for (int page = 1; page <= HelpOverlayLayout::numPages; ++page)
        {
            SCOPED_TRACE(page);
            if (page > 1)
                mouse.click(inWindow(boundsOf(WidgetIds::overFwdButton)).getCentre().toFloat());
            ASSERT_EQ(tour.getPage(), page);
            ours->frameTick();
            const auto window = tour.getWindow();
            const auto box = tour.getTextBox();
            const auto picture = MainPictures::get(HelpOverlayLayout::pictureName(page));
            const auto boxPicture = juce::ImageFileFormat::loadFrom(picture.data, picture.size);
            ASSERT_TRUE(boxPicture.isValid());
            // The box at its own size, inside the editor and clear of the window.
            EXPECT_EQ(box.getWidth(), boxPicture.getWidth() / 2);
            EXPECT_EQ(box.getHeight(), boxPicture.getHeight() / 2);
            EXPECT_TRUE(area.contains(box)) << box.toString();
            EXPECT_FALSE(box.intersects(window)) << box.toString() << " over " << window.toString();
            const auto named = HelpOverlayLayout::explainedElements(page);
            EXPECT_EQ(window.isEmpty(), named.empty());
            juce::Rectangle<int> parts;
            for (const char* id : named)
            {
                EXPECT_TRUE(window.contains(boundsOf(id))) << id << " " << boundsOf(id).toString() << " outside "
                                                           << window.toString();
                parts = parts.isEmpty() ? boundsOf(id) : parts.getUnion(boundsOf(id));
            }
            if (! named.empty())
            {
                EXPECT_EQ(window, parts.expanded(HelpOverlayLayout::windowMargin).getIntersection(area));
            }

            // The pixels at the sizes a person looks at; the largest windows draw slowly here.
            if (size.x * size.y > 2000 * 1000 && page != 6)
                continue;
            ASSERT_TRUE(DisplayTesting::settle(*view, 30000));
            const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
            ASSERT_TRUE(shot.isValid());
            EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "main-tour-" + juce::String(size.x) + "x" + juce::String(size.y)
                                                               + "-" + juce::String(page) + ".png"));
            // Dark around the window and the box, the editor's own light inside the window.
            const auto buttons =
                inWindow(boundsOf(WidgetIds::overBackButton).getUnion(boundsOf(WidgetIds::overCloseButton)))
                    .expanded(4);
            const auto shaded = brightness(shot, inWindow(area.withTrimmedTop(area.getHeight() / 2)),
                                           inWindow(window.expanded(14)).getUnion(inWindow(box.expanded(4))).getUnion(buttons));
            EXPECT_LT(shaded, 0.1);
            if (! window.isEmpty())
            {
                EXPECT_GT(brightness(shot, inWindow(window.reduced(12)), {}), shaded * 2.0 + 0.02);
                const auto edge = inWindow(window).getCentre().withY(inWindow(window).getY() + 1);
                const auto outline = shot.getPixelAt(edge.x, edge.y);
                EXPECT_GT(outline.getBlue(), outline.getRed() + 60) << outline.toDisplayString(true);
            }
        }
        // A larger window draws the page again for its own layout.
        editor->setSize(size.x + 100 <= 3800 ? size.x + 100 : size.x - 100, size.y);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        ours->frameTick();
        EXPECT_TRUE(tour.getWindow().contains(boundsOf(ReverbPageIds::reverbDisplayGroup)));
        EXPECT_TRUE(ours->getLayoutArea().contains(tour.getTextBox()));
    }
}

// The page buttons show their page and follow it; clicking the shown page's
// button again leaves it shown.
TEST_F(MainEditorOnDisplay, PageButtonsSwitchThePagesAndShowWhichIsOn)
{

    auto* sources = dynamic_cast<KZ::GUIButton*>(ours->findElement(MainFrameIds::sourceHandlingWindowButton));
    auto* reverb = dynamic_cast<KZ::GUIButton*>(ours->findElement(MainFrameIds::reverbParamWindowButton));
    ASSERT_NE(sources, nullptr);
    ASSERT_NE(reverb, nullptr);
    const auto shown = [&](const char* id) { return ours->findElement(id)->isVisible(); };
    const auto settle = [&] {
        ours->frameTick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    };
    settle();
    // Opens on the sources page.
    EXPECT_TRUE(shown(SourcesPageIds::sourcesPanningViewport));
    EXPECT_FALSE(shown(ReverbPageIds::reverbParametersViewport));
    EXPECT_TRUE(sources->getToggleState());
    EXPECT_FALSE(reverb->getToggleState());

    const auto click = [&](KZ::GUIButton& button) {
        clickButton(button);
        settle();
    };
    click(*reverb);
    EXPECT_FALSE(shown(SourcesPageIds::sourcesPanningViewport));
    EXPECT_TRUE(shown(ReverbPageIds::reverbParametersViewport));
    EXPECT_TRUE(reverb->getToggleState());
    EXPECT_FALSE(sources->getToggleState());

    // Again on the shown page's button: nothing switches, and it shows on again.
    click(*reverb);
    EXPECT_TRUE(shown(ReverbPageIds::reverbParametersViewport));
    EXPECT_TRUE(reverb->getToggleState());

    click(*sources);
    EXPECT_TRUE(shown(SourcesPageIds::sourcesPanningViewport));
    EXPECT_FALSE(shown(ReverbPageIds::reverbParametersViewport));
    EXPECT_TRUE(sources->getToggleState());
    EXPECT_FALSE(reverb->getToggleState());
}

// The wordmark and the "About" button open one information window; its tour
// button brings the help overlays back and closes the window.
TEST_F(MainEditorOnDisplay, AboutButtonsOpenOneWindowWhoseTourButtonReopensTheOverlays)
{
    ours->getHelpOverlays().close();
    const auto settle = [&] {
        ours->frameTick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    };
    const auto dialogs = [&] { return ours->getElements().count(AboutWindow::dialogId); };
    for (const char* id : { MainFrameIds::aboutWindowButton, MainFrameIds::aboutWindow2Button })
    {
        SCOPED_TRACE(id);
        auto* button = dynamic_cast<KZ::GUIButton*>(ours->findElement(id));
        ASSERT_NE(button, nullptr);
        clickButton(*button);
        settle();
        ASSERT_NE(ours->getAboutWindow(), nullptr);
        EXPECT_EQ(dialogs(), 1u);
    }
    EXPECT_NE(dynamic_cast<KZ::GUILabel*>(ours->findElement(WidgetIds::aboutVersionLabel)), nullptr);
    // The typeface's and the head responses' licences ask for these credits.
    const auto textOf = [&](const char* id) {
        auto* label = dynamic_cast<KZ::GUILabel*>(ours->findElement(id));
        return label != nullptr && ! label->lineLabels.empty() ? label->lineLabels.front()->getText() : juce::String();
    };
    EXPECT_TRUE(textOf(WidgetIds::aboutFontLabel).contains("SIL Open Font License"));
    EXPECT_TRUE(textOf(WidgetIds::aboutHrirLabel).contains("KEMAR, MIT Media Lab"));
    EXPECT_TRUE(textOf(WidgetIds::aboutHrir2Label).contains("Gardner"));
    if (auto* dialog = ours->getAboutWindow()->getDialog())
    {
        auto* window = dialog->getComponents().front()->getTopLevelComponent();
        EXPECT_TRUE(DisplayTesting::saveArtifact(window->createComponentSnapshot(window->getLocalBounds()),
                                                 "main-about.png"));
    }

    auto* tour = dynamic_cast<KZ::GUIButton*>(ours->findElement(WidgetIds::aboutTourButton));
    ASSERT_NE(tour, nullptr);
    clickButton(*tour);
    settle();
    EXPECT_EQ(ours->getAboutWindow(), nullptr);
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_EQ(ours->getHelpOverlays().getPage(), 1);
    auto* overlay = ours->findElement(WidgetIds::srcOverViewport);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
}

// Ten frames without a processed block make the editor say there is no
// audio; the next block brings the meters back at the next frame.
TEST_F(MainEditorOnDisplay, CountsFramesWithoutAudioUpToTenAndResetsOnABlock)
{
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    block.clear();
    processor.processBlock(block, midi);
    ours->followAudio();
    EXPECT_EQ(ours->getFramesWithoutAudio(), 0);
    for (int frame = 1; frame <= 12; ++frame)
    {
        ours->followAudio();
        EXPECT_EQ(ours->getFramesWithoutAudio(), std::min(frame, PluginEditor::framesUntilNoAudio));
    }
    processor.processBlock(block, midi);
    ours->followAudio();
    EXPECT_EQ(ours->getFramesWithoutAudio(), 0);
    processor.releaseResources();
}

// The preset bar's buttons open the preset widget's menus at themselves, and
// a warning pending when the editor opens comes up in the error popup.
TEST(MainEditor, PresetButtonsOpenTheirMenusAndPendingWarningsShow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    PluginProcessor processor;
    processor.postWarning("pending", { "raised before the editor opened" });
    std::vector<juce::Component*> targets;
    std::vector<int> itemCounts;
    PresetWidget::menuRunner() = [&](juce::PopupMenu& menu, juce::Component* target, std::function<void(int)>) {
        targets.push_back(target);
        itemCounts.push_back(menu.getNumItems());
    };
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<PluginEditor*>(editor.get());
    ASSERT_NE(ours, nullptr);
    DisplayTesting::BorderlessWindow window(*editor);
    EXPECT_NE(ours->findElement(WidgetIds::errorDialog), nullptr);

    auto* options = dynamic_cast<KZ::GUIButton*>(ours->findElement(MainFrameIds::presetOptionsButton));
    ASSERT_NE(options, nullptr);
    options->getInnerButton().buttonClicked(&options->getInnerButton());
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], &options->getInnerButton());
    EXPECT_EQ(itemCounts[0], 3); // "Save", "Load", "Open Folder"

    // No preset folder in the test's program folder: the list shows the alert instead.
    auto* preset = dynamic_cast<KZ::GUIButton*>(ours->findElement(MainFrameIds::presetButton));
    ASSERT_NE(preset, nullptr);
    preset->getInnerButton().buttonClicked(&preset->getInnerButton());
    EXPECT_EQ(targets.size(), 1u);
    EXPECT_NE(ours->findElement(WidgetIds::nopresetfileWindow), nullptr);
    PresetWidget::menuRunner() = nullptr;
    window.clearContentComponent();
    editor.reset();
}

// At the largest window a frame takes a software renderer long enough that
// the toolkit puts it on the screen well after the surface has finished it.
// A page switched with the pointer cross-fades both tabs; once the editor
// rests, the screen shows the switch's last picture (one more frame changes
// no pixel) and nothing more is drawn.
TEST_F(MainEditorOnDisplay, APageSwitchAtTheLargestSizeRestsOnItsLastPicture)
{
    ours->getHelpOverlays().close();
    const DisplayTesting::PointerRestorer pointer;
    editor->setSize(3800, 2055);
    ASSERT_TRUE(DisplayTesting::settle(*view, 30000));
    for (const char* id : { MainFrameIds::reverbParamWindowButton, MainFrameIds::sourceHandlingWindowButton })
    {
        SCOPED_TRACE(id);
        PointerTesting::clickWithPointer(ours->findElement(id));
        DisplayTesting::parkPointer();
        ASSERT_TRUE(DisplayTesting::settle(*view, 30000));
        const auto atRest = TestHost::captureScreenArea(editor->getScreenBounds());
        const auto framesAtRest = view->framesRendered.load();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        EXPECT_EQ(view->framesRendered.load(), framesAtRest);

        view->requestFrame();
        ASSERT_TRUE(DisplayTesting::settle(*view, 30000));
        const auto again = TestHost::captureScreenArea(editor->getScreenBounds());
        ASSERT_TRUE(atRest.isValid());
        ASSERT_EQ(again.getBounds(), atRest.getBounds());
        int differing = 0;
        for (int y = 0; y < atRest.getHeight(); ++y)
            for (int x = 0; x < atRest.getWidth(); ++x)
                differing += atRest.getPixelAt(x, y) != again.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

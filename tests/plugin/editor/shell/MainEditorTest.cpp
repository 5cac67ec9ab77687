// The main plug-in's editor, made by its processor as a host would, on a real
// display with an OpenGL 3.2 core context (Xvfb and Mesa here).
#include "host/ScreenCapture.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/plugin/editor/MainEditorOnDisplay.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(pumpUntil([&] { return view->framesRendered.load() >= 3; }, 20000))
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
void clickButton(KZ::GUIButton& button)
{
    auto& inner = *button.getComponents().front();
    const auto centre = inner.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &inner, &inner, now, centre, now, 1, false);
    inner.mouseDown(down);
    inner.mouseUp(down);
}

} // namespace

// The main frame at the smallest and the largest window: the nine slices of
// the framed background keep their corners, the page bar stays centred.
TEST_F(MainEditorOnDisplay, TheFrameLaysOutAtTheSmallestAndTheLargestSize)
{

    using R = juce::Rectangle<int>;
    const struct
    {
        const char* id;
        R small, large;
    } expected[] = {
        { "group_main", { 0, 0, 1115, 807 }, { 0, 0, 3800, 2055 } },
        { "image_resize", { 1097, 789, 12, 12 }, { 3782, 2037, 12, 12 } },
        { "image_cornerTopLeft", { 0, 0, 36, 36 }, { 0, 0, 36, 36 } },
        { "image_cornerBottomRight", { 1079, 771, 36, 36 }, { 3764, 2019, 36, 36 } },
        { "image_backTexture", { 36, 36, 1043, 735 }, { 36, 36, 3728, 1983 } },
        { "group_main_buttons", { 266, 50, 699, 42 }, { 1608, 50, 699, 42 } },
        { "image_presetdisplay", { 492, 50, 286, 42 }, { 1834, 50, 286, 42 } },
        { "viewport_sourcesPanning", { 0, 100, 1115, 707 }, { 0, 100, 3800, 1955 } },
        { "viewport_reverbParameters", { 36, 100, 1043, 707 }, { 1378, 100, 1043, 1955 } },
    };
    for (const bool large : { false, true })
    {
        if (large)
            editor->setSize(MainGUIDescription::maximumWidth, MainGUIDescription::maximumHeight);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        for (const auto& e : expected)
            EXPECT_EQ(boundsOf(e.id), large ? e.large : e.small) << e.id << (large ? " at 3800" : " at 1115");
        const int before = view->framesRendered.load();
        ASSERT_TRUE(pumpUntil([&] { return view->framesRendered.load() >= before + 3; }, 20000));
        const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
        ASSERT_TRUE(shot.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, large ? "main-editor-largest.png" : "main-editor-smallest.png"));
        // The frame is drawn: the corner slice is not the empty ground.
        EXPECT_NE(shot.getPixelAt(shot.getWidth() / 2, 12), shot.getPixelAt(0, 0).withAlpha(0.0f));
    }
    // At one pixel wider than the default the bar keeps x 266.
    editor->setSize(1116, 807);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(boundsOf("group_main_buttons").getX(), 266);
}

// The page buttons show their page and follow it; clicking the shown page's
// button again leaves it shown.
TEST_F(MainEditorOnDisplay, PageButtonsSwitchThePagesAndShowWhichIsOn)
{

    auto* sources = dynamic_cast<KZ::GUIButton*>(ours->findElement("button_sourceHandlingWindow"));
    auto* reverb = dynamic_cast<KZ::GUIButton*>(ours->findElement("button_reverbParamWindow"));
    ASSERT_NE(sources, nullptr);
    ASSERT_NE(reverb, nullptr);
    const auto shown = [&](const char* id) { return ours->findElement(id)->isVisible(); };
    const auto settle = [&] {
        ours->frameTick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    };
    settle();
    // Opens on the sources page.
    EXPECT_TRUE(shown("viewport_sourcesPanning"));
    EXPECT_FALSE(shown("viewport_reverbParameters"));
    EXPECT_TRUE(sources->getToggleState());
    EXPECT_FALSE(reverb->getToggleState());

    const auto click = [&](KZ::GUIButton& button) {
        clickButton(button);
        settle();
    };
    click(*reverb);
    EXPECT_FALSE(shown("viewport_sourcesPanning"));
    EXPECT_TRUE(shown("viewport_reverbParameters"));
    EXPECT_TRUE(reverb->getToggleState());
    EXPECT_FALSE(sources->getToggleState());

    // Again on the shown page's button: nothing switches, and it shows on again.
    click(*reverb);
    EXPECT_TRUE(shown("viewport_reverbParameters"));
    EXPECT_TRUE(reverb->getToggleState());

    click(*sources);
    EXPECT_TRUE(shown("viewport_sourcesPanning"));
    EXPECT_FALSE(shown("viewport_reverbParameters"));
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
    for (const char* id : { "button_aboutWindow", "button_aboutWindow2" })
    {
        SCOPED_TRACE(id);
        auto* button = dynamic_cast<KZ::GUIButton*>(ours->findElement(id));
        ASSERT_NE(button, nullptr);
        clickButton(*button);
        settle();
        ASSERT_NE(ours->getAboutWindow(), nullptr);
        EXPECT_EQ(dialogs(), 1u);
    }
    EXPECT_NE(dynamic_cast<KZ::GUILabel*>(ours->findElement("label_about_version")), nullptr);
    // The typeface's and the head responses' licences ask for these credits.
    const auto textOf = [&](const char* id) {
        auto* label = dynamic_cast<KZ::GUILabel*>(ours->findElement(id));
        return label != nullptr && ! label->lineLabels.empty() ? label->lineLabels.front()->getText() : juce::String();
    };
    EXPECT_TRUE(textOf("label_about_font").contains("SIL Open Font License"));
    EXPECT_TRUE(textOf("label_about_hrir").contains("KEMAR, MIT Media Lab"));
    EXPECT_TRUE(textOf("label_about_hrir2").contains("Gardner"));
    if (auto* dialog = ours->getAboutWindow()->getDialog())
    {
        auto* window = dialog->getComponents().front()->getTopLevelComponent();
        EXPECT_TRUE(DisplayTesting::saveArtifact(window->createComponentSnapshot(window->getLocalBounds()),
                                                 "main-about.png"));
    }

    auto* tour = dynamic_cast<KZ::GUIButton*>(ours->findElement("button_about_tour"));
    ASSERT_NE(tour, nullptr);
    clickButton(*tour);
    settle();
    EXPECT_EQ(ours->getAboutWindow(), nullptr);
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_EQ(ours->getHelpOverlays().getPage(), 1);
    auto* overlay = ours->findElement("viewport_srcOver");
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
    EXPECT_NE(ours->findElement("dialog_error"), nullptr);

    auto* options = dynamic_cast<KZ::GUIButton*>(ours->findElement("button_presetOptions"));
    ASSERT_NE(options, nullptr);
    options->getInnerButton().buttonClicked(&options->getInnerButton());
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], &options->getInnerButton());
    EXPECT_EQ(itemCounts[0], 3); // "Save", "Load", "Open Folder"

    // No preset folder in the test's program folder: the list shows the alert instead.
    auto* preset = dynamic_cast<KZ::GUIButton*>(ours->findElement("button_preset"));
    ASSERT_NE(preset, nullptr);
    preset->getInnerButton().buttonClicked(&preset->getInnerButton());
    EXPECT_EQ(targets.size(), 1u);
    EXPECT_NE(ours->findElement("dialogWindow_nopresetfile"), nullptr);
    PresetWidget::menuRunner() = nullptr;
    window.clearContentComponent();
    editor.reset();
}

// The main plug-in's editor, made by its processor as a host would, on a real
// display with an OpenGL 3.2 core context (Xvfb and Mesa here).
#include "host/ScreenCapture.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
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

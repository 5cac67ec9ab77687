#pragma once

// The main editor made by its processor, in a window on the display, after
// its first frames, on the sources page with the first-run tour closed.
#include "host/ScreenCapture.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

class SourcesPageEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! DisplayTesting::hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
        TestHost::initialiseX11();
        processor.prepareToPlay(48000.0, 512);
        editor.reset(processor.createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= 3; }, 20000));
        // The tour would cover the page.
        ours->getHelpOverlays().close();
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        processor.releaseResources();
    }

    // In editor coordinates.
    juce::Rectangle<int> boundsOf(const char* id)
    {
        auto* element = ours->findElement(id);
        EXPECT_NE(element, nullptr) << id;
        return element != nullptr ? element->getBoundsInEditor() : juce::Rectangle<int>();
    }

    void settle(int frames = 3)
    {
        const int before = view->framesRendered.load();
        DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= before + frames; }, 20000);
    }

    juce::Image shot(const juce::String& name)
    {
        settle();
        const auto image = TestHost::captureScreenArea(editor->getScreenBounds());
        EXPECT_TRUE(image.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(image, name));
        return image;
    }

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* ours = nullptr;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    KZ::OpenGLComponent* view = nullptr;
};

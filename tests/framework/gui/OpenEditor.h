#pragma once

// A test product's editor in a borderless window at the screen's corner, and
// screenshots of it saved as test artifacts.
#include "host/ScreenCapture.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

struct OpenEditor
{
    explicit OpenEditor(TestGuiProcessor& processor)
        : editor(processor.createEditorIfNeeded()), ours(dynamic_cast<TestGuiEditor*>(editor.get())), window(*editor)
    {
    }

    // Waits for a few frames of the OpenGL surface (if any), then captures the editor.
    juce::Image shot(const juce::String& name)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        if (auto* view = ours->getMainView())
        {
            const int before = view->framesRendered.load();
            EXPECT_TRUE(DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= before + 3; }));
        }
        auto picture = TestHost::captureScreenArea(editor->getScreenBounds());
        EXPECT_TRUE(DisplayTesting::saveArtifact(picture, name));
        return picture;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestGuiEditor* ours = nullptr;
    DisplayTesting::BorderlessWindow window;
};

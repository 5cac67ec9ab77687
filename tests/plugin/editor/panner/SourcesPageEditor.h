#pragma once

// The main editor made by its processor, in a window on the display, after
// its first frames, on the sources page with the first-run tour closed.
#include "host/ScreenCapture.h"
#include "tests/plugin/editor/MainEditorOnDisplay.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

class SourcesPageEditor : public MainEditorOnDisplay
{
protected:
    void SetUp() override
    {
        MainEditorOnDisplay::SetUp();
        if (! opened())
            return;
        // The tour would cover the page.
        ours->getHelpOverlays().close();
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
};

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

    // Until what the last step asked to show is drawn and the editor rests.
    void settle(int = 3)
    {
        DisplayTesting::settle(*view, 20000);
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

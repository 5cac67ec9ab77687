#pragma once

// What the editor tests that look at the screen share: a picture of the
// editor once its surface has drawn a few frames, saved for a person to look
// at, and colour comparisons with a tolerance for the software renderer.
#include "framework/opengl/OpenGLComponent.h"
#include "host/ScreenCapture.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace EditorShots
{
inline bool nearColour(juce::Colour a, juce::Colour b, int tolerance = 16)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline juce::String describeColour(juce::Colour c)
{
    return juce::String(c.getRed()) + "," + juce::String(c.getGreen()) + "," + juce::String(c.getBlue());
}

// The editor as the screen shows it, after three more frames of its surface
// (if it has one) and a moment for painted components; saved under `name`.
inline juce::Image shoot(juce::Component& editor, KZ::OpenGLComponent* view, const juce::String& name)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    if (view != nullptr)
    {
        const int before = view->framesRendered.load();
        EXPECT_TRUE(DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= before + 3; }));
    }
    auto picture = TestHost::captureScreenArea(editor.getScreenBounds());
    EXPECT_TRUE(DisplayTesting::saveArtifact(picture, name));
    return picture;
}
} // namespace EditorShots

#pragma once

// What the editor tests that look at the screen share: a picture of the
// editor once its surface has drawn a few frames, saved for a person to look
// at, and colour comparisons with a tolerance for the software renderer.
#include "framework/gui/PictureCache.h"
#include "framework/opengl/OpenGLComponent.h"
#include "host/ScreenCapture.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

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
    // Pictures still decoding would hold up the first paint past the moment
    // below (a sanitizer's build decodes many times slower).
    KZ::PictureCache::waitForDecoding();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    if (view != nullptr)
    {
        EXPECT_TRUE(DisplayTesting::settle(*view));
    }
    auto picture = TestHost::captureScreenArea(editor.getScreenBounds());
    EXPECT_TRUE(DisplayTesting::saveArtifact(picture, name));
    return picture;
}
// Takes pictures until one satisfies `ready` or the time runs out (a loaded
// machine may take a while to paint); saves and returns the last.
template <typename Check>
juce::Image shootUntil(juce::Component& editor, KZ::OpenGLComponent* view, const juce::String& name, Check ready,
                       int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    juce::Image picture;
    for (;;)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        if (view != nullptr)
        {
            DisplayTesting::settle(*view, timeoutMs);
        }
        picture = TestHost::captureScreenArea(editor.getScreenBounds());
        if (! picture.isValid() || ready(picture) || juce::Time::getMillisecondCounter() > end)
            break;
    }
    EXPECT_TRUE(DisplayTesting::saveArtifact(picture, name));
    return picture;
}

// Named checks of a picture, for shootUntil and for the expectations after it.
using Checks = std::vector<std::pair<const char*, bool>>;

inline bool allHold(const Checks& checks)
{
    for (const auto& check : checks)
        if (! check.second)
            return false;
    return true;
}

inline void expectChecks(const Checks& checks)
{
    for (const auto& check : checks)
        EXPECT_TRUE(check.second) << check.first;
}

// Whether every (x, y, colour) of `expected` is what the picture shows there.
inline bool showsColours(const juce::Image& picture, const std::vector<std::tuple<int, int, juce::Colour>>& expected)
{
    for (const auto& [x, y, colour] : expected)
        if (! nearColour(picture.getPixelAt(x, y), colour))
            return false;
    return true;
}

// Expects every colour of `expected`, naming the ones that differ.
inline void expectColours(const juce::Image& picture, const std::vector<std::tuple<int, int, juce::Colour>>& expected)
{
    ASSERT_TRUE(picture.isValid());
    for (const auto& [x, y, colour] : expected)
        EXPECT_TRUE(nearColour(picture.getPixelAt(x, y), colour))
            << x << "," << y << ": " << describeColour(picture.getPixelAt(x, y));
}
} // namespace EditorShots

#pragma once

// What the element tests on the display share beyond the open editor: mouse
// events through its window's peer, and pixel checks.
#include "tests/framework/gui/OpenEditor.h"

#include <gtest/gtest.h>

#include <tuple>

namespace ElementsOnDisplay
{
// Each colour channel within `tolerance`.
inline bool near(juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline juce::String describe(juce::Colour c)
{
    return juce::String(c.getRed()) + "," + juce::String(c.getGreen()) + "," + juce::String(c.getBlue());
}

// The pixels of `area` near `colour`.
inline int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near(image.getPixelAt(x, y), colour, tolerance))
                ++n;
    return n;
}

inline void expectColours(const juce::Image& shot, const std::vector<std::tuple<int, int, juce::Colour>>& expected,
                          const char* what = "")
{
    ASSERT_TRUE(shot.isValid());
    for (const auto& [x, y, colour] : expected)
        EXPECT_TRUE(near(shot.getPixelAt(x, y), colour))
            << what << " " << x << "," << y << ": " << describe(shot.getPixelAt(x, y));
}

inline KZ::LayoutRule at(int x, int y, int w, int h)
{
    return [=](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(x, y, w, h); };
}

// An open editor driven by the mouse as the display would drive it.
struct MouseEditor : OpenEditor
{
    // The display's own pointer stays clear of the window: only the test's
    // events move over it.
    explicit MouseEditor(TestGuiProcessor& processor) : OpenEditor(processor) { DisplayTesting::parkPointer(); }

    // A mouse event at an editor position, through the window's peer as the
    // display would deliver it: hit-testing, enter and exit included. The
    // display's own pointer stays where it is.
    void mouse(juce::Point<int> position, bool down)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE(peer, nullptr);
        const auto local = peer->globalToLocal(editor->localPointToGlobal(position).toFloat());
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local,
                               down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }

    void clickAt(juce::Point<int> position)
    {
        mouse(position, false);
        mouse(position, true);
        mouse(position, false);
    }
};
} // namespace ElementsOnDisplay

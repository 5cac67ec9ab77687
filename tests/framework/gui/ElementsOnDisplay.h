#pragma once

// What the element tests on the display share: an editor of the test product
// in a borderless window, its screenshots, mouse events through its window's
// peer, and pixel checks.
#include "host/ScreenCapture.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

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

struct OpenEditor
{
    explicit OpenEditor(TestGuiProcessor& processor)
        : editor(processor.createEditorIfNeeded()), ours(dynamic_cast<TestGuiEditor*>(editor.get())), window(*editor)
    {
    }

    // After three more rendered frames.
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

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestGuiEditor* ours = nullptr;
    DisplayTesting::BorderlessWindow window;
};
} // namespace ElementsOnDisplay

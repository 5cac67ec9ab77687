// The hue bar: picking by press and drag, setting from the model, and its picture.
#include "framework/gui/GUIColourSelector.h"
#include "tests/framework/gui/EditorShots.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

namespace
{
using DisplayTesting::hasDisplay;

// Builds a left-to-right position in the bar's own coordinates into a mouse event, so that
// handlers can be called without a window or a real mouse. The height is fixed at 5, inside the 20
// pixel bar, and the event is marked as not dragged even when it is passed to mouseDrag().
juce::MouseEvent at(juce::Component& c, float x)
{
    const juce::Point<float> p(x, 5.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

// An editor with one hue bar at (20, 30). The width can be varied to test painting at extreme
// sizes.
struct SelectorFixture
{
    explicit SelectorFixture(bool openGL, int width = 200)
    {
        processor.realDrawings = true;
        // Captures the flag and the width by value, since the constructor's arguments are gone if
        // the callback runs later.
        processor.describe = [=](KZ::GUIDescription& d) {
            setSizes(d, 300, 100, openGL);
            if (openGL)
                addOpaqueBackground(d, 300, 100);
            KZ::ColourSelectorDescription c;
            c.id = "colourSelector_source";
            c.references = { "" };
            c.layout = [width](int, const std::vector<const KZ::AlignerReference*>&) {
                return juce::Rectangle<int>(20, 30, width, 20);
            };
            d.colourSelectors = { c };
        };
        editor.reset(static_cast<TestGuiEditor*>(processor.createEditor()));
        // Null if the element is missing or of another type; tests assert on it before use.
        selector = dynamic_cast<KZ::GUIColourSelector*>(editor->findElement("colourSelector_source"));
        if (selector != nullptr)
            selector->colourChanged.connect(&page, [this](const juce::Colour& c) { heard.push_back(c); });
    }

    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
    KZ::GUIColourSelector* selector = nullptr;
    KZ::Receiver page;
    // Colours in the order reported, so that its size shows whether a change was told to the page
    // or not.
    std::vector<juce::Colour> heard;
};
} // namespace

TEST(ColourSelector, PicksTheHueUnderTheMouseWithinTheBar)
{
    // With drag set, mouseDrag() is called without a press before it, so a drag has to pick a hue
    // by itself.
    struct Case
    {
        const char* name;
        bool drag;
        float x;
        float expectedHue;
    };
    // The hue is x divided by the width of 200, held between 0 and 0.999: 50 / 200 = 0.25, while
    // 260 / 200 = 1.3 is cut to 0.999 and -30 becomes 0. A hue of 1 would be the same red as 0.
    const Case cases[] = {
        { "a press at a quarter", false, 50.0f, 0.25f },
        { "a drag to the middle", true, 100.0f, 0.5f },
        { "beyond the right end: 0.999, not round to red", true, 260.0f, 0.999f },
        { "left of the bar: 0", true, -30.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectorFixture f(false);
        ASSERT_NE(f.selector, nullptr);
        EXPECT_EQ(f.selector->getBounds(), juce::Rectangle<int>(20, 30, 200, 20));
        auto& bar = f.selector->getHueSelector();
        if (c.drag)
            bar.mouseDrag(at(bar, c.x));
        else
            bar.mouseDown(at(bar, c.x));
        ASSERT_EQ(f.heard.size(), 1u);
        // Full saturation and brightness, opaque: the bar chooses nothing but the hue.
        const auto expected = juce::Colour(c.expectedHue, 1.0f, 1.0f, static_cast<juce::uint8>(255));
        EXPECT_EQ(f.heard.front(), expected);
        EXPECT_EQ(f.selector->getColour(), expected);
        // The hue is worked back from 8-bit channels, where a step is about 1 / (6 x 255) =
        // 0.00065, so it cannot be compared exactly.
        EXPECT_NEAR(f.selector->getColour().getHue(), c.expectedHue, 0.003f);
    }
}

// The flag decides about the signal alone; the colour changes in both cases.
TEST(ColourSelector, SettingTheHueTellsOnlyWhenAsked)
{
    SelectorFixture f(false);
    ASSERT_NE(f.selector, nullptr);
    // A new selector has no colour yet.
    EXPECT_EQ(f.selector->getColour(), juce::Colour(0x00000000));
    f.selector->setHue(0.33f, false);
    EXPECT_TRUE(f.heard.empty());
    // Setting a hue also makes the colour opaque, which tells it from the transparent one of a new
    // selector.
    EXPECT_EQ(f.selector->getColour().getAlpha(), 255);
    EXPECT_NEAR(f.selector->getColour().getHue(), 0.33f, 0.003f);
    f.selector->setHue(0.66f, true);
    // A single entry, from the second call; the first left the list empty.
    ASSERT_EQ(f.heard.size(), 1u);
    EXPECT_EQ(f.heard.front(), f.selector->getColour());

    // Switched off, the bar takes no clicks.
    f.selector->setInteractive(false);
    EXPECT_FALSE(f.selector->getHueSelector().isEnabled());
}

TEST(ColourSelector, PaintsBarsOfAnyWidth)
{
    // Down to a single pixel, where the gradient has a stop at each end.
    for (const int width : { 1, 2, 200 })
    {
        SCOPED_TRACE(width);
        SelectorFixture f(false, width);
        ASSERT_NE(f.selector, nullptr);
        // Gives the bar a colour to mark, so that the marker's position is worked out for these
        // widths too.
        f.selector->setHue(0.5f, false);
        auto& bar = f.selector->getHueSelector();
        ASSERT_EQ(bar.getWidth(), width);
        // The snapshot paints into an image, so no display is needed. The test is about painting
        // getting through at these widths; the picture's content is checked on the display below.
        const auto picture = bar.createComponentSnapshot(bar.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE(picture.isValid());
    }
}

TEST(ColourSelectorOnDisplay, ShowsEveryHueAndTheMarker)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    for (const bool openGL : { false, true })
    {
        SCOPED_TRACE(openGL ? "OpenGL" : "component");
        SelectorFixture f(openGL);
        ASSERT_NE(f.selector, nullptr);
        // Declared after the fixture, so it closes before the editor is destroyed.
        DisplayTesting::BorderlessWindow window(*f.editor);
        auto& bar = f.selector->getHueSelector();
        // A press at 100 of 200 sets the hue to 0.5, which is cyan.
        bar.mouseDown(at(bar, 100.0f));
        // The marker at x = (200 - 1) x 0.5 = 99 in full cyan; the bar's hues dimmed.
        const auto checks = [](const juce::Image& p) {
            // The bar starts at x = 20 and its middle row is y = 30 + 10 = 40. The marker's 99 is
            // x = 119 in the editor, so sampling at 120 counts on the marker being wider than one
            // pixel.
            const auto marker = p.getPixelAt(20 + 100, 40);
            // Three pixels into the bar, where the hue is about 3 / 200 = 0.015 and still red.
            const auto left = p.getPixelAt(23, 40);
            const auto third = p.getPixelAt(20 + 67, 40); // hue 1/3: green
            // Red at the left end has an upper limit of 140 as well, so a bar drawn at full
            // strength, with red near 255, would fail.
            return EditorShots::Checks {
                { "marker cyan", marker.getGreen() > 200 && marker.getBlue() > 200 && marker.getRed() < 60 },
                { "left end dim red", left.getRed() > 40 && left.getRed() < 140 && left.getGreen() < 40 },
                { "a third along green", third.getGreen() > 40 && third.getRed() < 40 },
            };
        };
        // One picture name per drawing path, so that the second pass does not overwrite the first.
        const auto shot = EditorShots::shootUntil(*f.editor, f.editor->getMainView(),
                                                  openGL ? "colour-selector-opengl.png" : "colour-selector.png",
                                                  [&](const juce::Image& p) { return EditorShots::allHold(checks(p)); });
        ASSERT_TRUE(shot.isValid());
        EditorShots::expectChecks(checks(shot));
    }
}

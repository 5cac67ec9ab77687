// The metering element: ballistics, the latched over light and its reset, and
// the meters drawn through OpenGL instances and as a painted component.
#include "framework/core/MeterLevels.h"
#include "framework/gui/GUIMetering.h"
#include "tests/framework/gui/EditorShots.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using DisplayTesting::hasDisplay;


// Meters 30 pixels wide, 10 apart, in an element at (40, 40); bars 100 high
// below a 10-pixel light.
juce::Rectangle<int> meterPart(int part)
{
    // Part 0 is the whole element. After it each meter has two parts, first its bar (odd) and then
    // its light (even). Part 4, for example, is meter (4 - 1) / 2 = 1, x = 40 + 40 = 80, and even,
    // so the light at (80, 45).
    if (part == 0)
        return { 40, 40, 400, 130 };
    const int meter = (part - 1) / 2;
    const int x = 40 + meter * 40;
    return part % 2 == 1 ? juce::Rectangle<int>(x, 60, 30, 100) : juce::Rectangle<int>(x, 45, 30, 10);
}

// These must agree with the numbers in the shaders below, which are the same bytes divided by 255:
// 0x20, 0xd0 and 0x60 give 0.125, 0.816 and 0.376. Only then can one list of expected pixels serve
// both ways of drawing.
const juce::Colour barColour { 0xff20d060 };
const juce::Colour lightColour { 0xffff3030 };
const juce::Colour unlitColour { 0xff283038 };

// An editor with one metering element whose levels, meter count and clock are set by the test. The
// callbacks capture this, so a fixture has to stay where it was built.
struct MeterFixture
{
    explicit MeterFixture(bool openGL, int meters = 2)
    {
        // Set before the editor is created, because getMeterCount reads it.
        count = meters;
        processor.realDrawings = true;
        processor.describe = [this, openGL](KZ::GUIDescription& d) {
            setSizes(d, 480, 200, openGL);
            auto& bars = d.addDescriptor<KZ::OGLShaderDescriptor>("meterBars");
            bars.useFloatVec4 = true;
            bars.useScreenPosition = true;
            bars.useVisibility = true;
            // Lit from the bottom up to the level: floatV4 = level, 1, width, height.
            bars.fragmentCode = [] {
                // gl_FragCoord counts y from the bottom in physical pixels, so it is turned round,
                // divided by the scale and made relative to the bar's top. height is then 1 at the
                // top and 0 at the bottom. In a bar 100 high at level 0.5, a pixel 90 below the
                // top has height 0.1 and is lit; one 10 below the top has 0.9 and is not.
                return juce::String("   float fromTop = (reso.y - gl_FragCoord.y) / max(scrScale, 1.0) - scrPos.y;\n"
                                    "   float height = 1.0 - fromTop / floatV4.w;\n"
                                    "   color = height <= floatV4.x ? vec4(0.125, 0.816, 0.376, 1.0)"
                                    " : vec4(0.157, 0.188, 0.22, 1.0);\n");
            };
            auto& lights = d.addDescriptor<KZ::OGLShaderDescriptor>("meterLights");
            lights.useFloatValue = true;
            lights.useVisibility = true;
            lights.fragmentCode = [] {
                return juce::String("   color = floatV > 0.5 ? vec4(1.0, 0.188, 0.188, 1.0) : vec4(0.157, 0.188, 0.22, 1.0);\n");
            };
            KZ::MeteringDescription m;
            m.id = "metering_output";
            m.references = { "" };
            // Unlike a rule with one fixed rectangle, this one depends on the part number, so the
            // element must number its parts as meterPart does.
            m.layout = [](int part, const std::vector<const KZ::AlignerReference*>&) { return meterPart(part); };
            m.barElementName = "meterBars";
            m.indicatorElementName = "meterLights";
            // The values handed to the light's shader, one on each side of its threshold of 0.5.
            m.indicatorValue = 0.0f;
            m.indicatorOverValue = 1.0f;
            m.getMeterCount = [this] { return count; };
            // A published peak is given out by take() once, and later frames then see silence
            // unless held keeps a level up. The remainder keeps the index inside the eight held
            // values.
            m.getLevel = [this](int i) { return std::max(held[static_cast<size_t>(i) % held.size()], levels.take(i)); };
            m.setup = [](KZ::GUIMetering& meter) {
                meter.paintFunction = [](juce::Graphics& g, KZ::GUIMetering& self) {
                    // meterPart speaks in editor coordinates but painting is relative to the
                    // element, so its corner is subtracted: the light of meter 1 at (80, 45) is
                    // painted at (40, 5).
                    const auto origin = self.getBounds().getPosition();
                    for (size_t i = 0; i < self.getMeters().size(); ++i)
                    {
                        const auto& state = self.getMeters()[i];
                        const auto bar = meterPart(2 * static_cast<int>(i) + 1) - origin;
                        const auto light = meterPart(2 * static_cast<int>(i) + 2) - origin;
                        // The unlit colour goes down first over bar and light; the lit parts are
                        // then painted on top of it.
                        g.setColour(unlitColour);
                        g.fillRect(bar);
                        g.fillRect(light);
                        g.setColour(barColour);
                        // Rounded to whole pixels and measured from the bottom: level 0.5 of a 100
                        // high bar lights the lower 50, and withTop moves the top edge while the
                        // bottom stays.
                        const int lit = juce::roundToInt(bar.getHeight() * state.level);
                        g.fillRect(bar.withTop(bar.getBottom() - lit));
                        if (state.over)
                        {
                            g.setColour(lightColour);
                            g.fillRect(light);
                        }
                    }
                };
            };
            d.meterings = { m };
        };
        editor.reset(static_cast<TestGuiEditor*>(processor.createEditor()));
        // Null if the element is missing or of another type, so each test asserts on it before
        // calling level() or over().
        meter = dynamic_cast<KZ::GUIMetering*>(editor->findElement("metering_output"));
        // The clock is a number the fixture advances itself, which makes the fall of the bars
        // independent of how fast the test runs.
        now = 100000.0;
        tick(); // the first measured interval
    }

    // One editor frame, `ms` after the last.
    void tick(double ms = 1000.0 / 60.0)
    {
        now += ms;
        editor->frameTick(now);
    }

    // The index is not checked; it must be below the current number of meters.
    float level(int i) const { return meter->getMeters()[static_cast<size_t>(i)].level; }
    bool over(int i) const { return meter->getMeters()[static_cast<size_t>(i)].over; }

    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
    KZ::GUIMetering* meter = nullptr;
    KZ::MeterLevels levels;
    // Levels that hold every frame, for pictures taken while the window runs its own frames.
    std::array<float, 8> held {};
    int count = 2;
    double now = 0.0;
};
} // namespace

TEST(Metering, RisesAtOnceFallsAtItsRatePerSecondAndLatchesOver)
{
    struct Case
    {
        const char* name;
        float peak;
        double frameMs;
        int frames; // of silence after the peak
        float expectedLevel;
        bool expectedOver;
    };
    const Case cases[] = {
        { "full scale lights the over light", 1.0f, 1000.0 / 60.0, 0, 1.0f, true },
        { "just below full scale does not", 0.999f, 1000.0 / 60.0, 0, 0.999f, false },
        { "a second at 60 frames falls by 0.36", 0.9f, 1000.0 / 60.0, 60, 0.54f, false },
        { "a second at 30 frames falls by the same", 0.9f, 1000.0 / 30.0, 30, 0.54f, false },
        { "166 frames after full scale the bar still shows", 1.0f, 1000.0 / 60.0, 166, 0.004f, true },
        { "167 frames after full scale it is down and the light still lit", 1.0f, 1000.0 / 60.0, 167, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because a latched light would otherwise carry over into the
        // next one.
        MeterFixture f(false);
        ASSERT_NE(f.meter, nullptr);
        ASSERT_EQ(f.meter->getMeters().size(), 2u);
        // Only meter 1 gets a peak, so meter 0 shows whether levels stay apart.
        f.levels.publish(1, c.peak);
        // This frame takes the peak and shows it in full; the fall begins with the frames of the
        // loop.
        f.tick(c.frameMs);
        for (int i = 0; i < c.frames; ++i)
            f.tick(c.frameMs);
        // The rate is 0.36 per second, or 0.006 in a frame at 60 per second. 0.9 - 60 * 0.006 =
        // 0.54, and 30 frames of 0.012 give the same. From 1.0, 166 frames leave 0.004; 167 would
        // go to -0.002, so the level stops at 0. The tolerance allows for rounding that adds up
        // over the frames.
        EXPECT_NEAR(f.level(1), c.expectedLevel, 1e-4);
        EXPECT_EQ(f.over(1), c.expectedOver);
        EXPECT_FLOAT_EQ(f.level(0), 0.0f);
        EXPECT_FALSE(f.over(0));
    }
}

TEST(Metering, AClickResetsOnlyWhileALightIsOn)
{
    MeterFixture f(false);
    ASSERT_NE(f.meter, nullptr);
    auto& drawing = f.meter->getDrawing();
    // JUCE's getComponentAt finds nothing in a component that is not visible.
    f.editor->setVisible(true);
    // Inside the bar of meter 0, which covers x 40 to 70 and y 60 to 160.
    const juce::Point<int> onMeter(55, 100);
    f.levels.publish(0, 0.7f);
    f.tick();
    // No light: the click goes past the meters.
    EXPECT_NE(f.editor->getComponentAt(onMeter), &drawing);
    EXPECT_FLOAT_EQ(f.level(0), 0.7f);

    // The light goes on at meter 1 while the click stays on meter 0: one lit light makes the whole
    // element take clicks, and one click resets all meters.
    f.levels.publish(1, 1.2f);
    f.tick();
    ASSERT_TRUE(f.over(1));
    ASSERT_EQ(f.editor->getComponentAt(onMeter), &drawing);
    // The same point relative to the drawing at (40, 40): 55 - 40 = 15 and 100 - 40 = 60.
    const juce::Point<float> at(15.0f, 60.0f);
    drawing.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, &drawing, &drawing, juce::Time::getCurrentTime(), at,
                                       juce::Time::getCurrentTime(), 1, false));
    // No frame runs between the click and these checks, so the reset has to happen in mouseDown
    // itself.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(f.level(i), 0.0f);
        EXPECT_FALSE(f.over(i));
    }
    // With the lights off, the next frame lets clicks past the meters again.
    f.tick();
    EXPECT_NE(f.editor->getComponentAt(onMeter), &drawing);
}

TEST(Metering, ANewMeterCountResetsEveryMeter)
{
    MeterFixture f(false);
    ASSERT_NE(f.meter, nullptr);
    int resets = 0;
    KZ::Receiver page;
    f.meter->getDrawing().resetRequested.connect(&page, [&] { ++resets; });
    f.levels.publish(0, 1.0f);
    f.tick();
    ASSERT_TRUE(f.over(0));
    // Nothing announces the new count; the element notices it when it asks getMeterCount at the
    // next frame.
    f.count = 8;
    f.tick();
    // One request for the whole change, not one for each meter.
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(f.meter->getMeters().size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(f.over(i));
    // A count below zero is no meters, not a crash.
    f.count = -3;
    f.tick();
    EXPECT_TRUE(f.meter->getMeters().empty());
}

TEST(Metering, ADescriptionWithoutCallbacksShowsNoMeters)
{
    // getMeterCount and getLevel stay empty here. Calling an empty std::function throws, so the
    // element has to check them before use.
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 200, 100, false);
        KZ::MeteringDescription m;
        m.id = "metering_empty";
        m.references = { "" };
        m.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(0, 0, 50, 50); };
        d.meterings = { m };
    };
    std::unique_ptr<TestGuiEditor> editor(static_cast<TestGuiEditor*>(processor.createEditor()));
    auto* meter = dynamic_cast<KZ::GUIMetering*>(editor->findElement("metering_empty"));
    ASSERT_NE(meter, nullptr);
    // A frame is when the callbacks would be asked.
    editor->frameTick();
    EXPECT_TRUE(meter->getMeters().empty());
}

TEST(MeteringOnDisplay, DrawnByOpenGLAndAsAComponent)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    for (const bool openGL : { true, false })
    {
        SCOPED_TRACE(openGL ? "OpenGL" : "component");
        MeterFixture f(openGL);
        ASSERT_NE(f.meter, nullptr);
        EXPECT_EQ(f.meter->isDrawnByOpenGL(), openGL);
        DisplayTesting::BorderlessWindow window(*f.editor);
        // Held instead of published, because the open window runs frames of its own and a single
        // peak would fall before the picture is taken. The full level of meter 1 also latches its
        // light.
        f.held[0] = 0.5f;
        f.held[1] = 1.0f;
        f.tick();
        f.editor->repaint();
        auto* view = f.editor->getMainView();
        if (openGL)
        {
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(f.meter->getBarInstances().size(), 2u);
            ASSERT_EQ(f.meter->getIndicatorInstances().size(), 2u);
        }
        // Bars reach from y = 60 to 160, so level 0.5 is lit from 110 down: 150 is lit and 70 is
        // not. x = 55 and x = 95 are the middles of the two meters, and y = 50 the middle of the
        // lights.
        const std::vector<std::tuple<int, int, juce::Colour>> expected = {
            { 55, 150, barColour },    // meter 0, low in its bar
            { 55, 70, unlitColour },   // meter 0, above its level
            { 95, 70, barColour },     // meter 1, full
            { 95, 50, lightColour },   // meter 1's light
            { 55, 50, unlitColour },   // meter 0's light
        };
        // Takes pictures until one shows the expected colours, since a frame may reach the screen
        // late; expectColours then checks the last one point by point.
        const auto shot = EditorShots::shootUntil(*f.editor, view, openGL ? "metering-opengl.png" : "metering-components.png",
                                                  [&](const juce::Image& p) { return EditorShots::showsColours(p, expected); });
        ASSERT_TRUE(f.over(1));
        EditorShots::expectColours(shot, expected);

        if (openGL)
        {
            // Cleared before the count changes; a level still held at 1.0 would light meter 1
            // again straight after the reset.
            f.held = {};
            f.count = 8;
            f.tick();
            EXPECT_FALSE(f.over(1)) << "a new count resets the lights";
            EXPECT_EQ(f.meter->getBarInstances().size(), 8u);
            EXPECT_EQ(f.meter->getIndicatorInstances().size(), 8u);
            auto* bars = view->findElement("meterBars");
            auto* lights = view->findElement("meterLights");
            ASSERT_TRUE(bars != nullptr && lights != nullptr);
            {
                // The shaders' own instance counts are read under the render lock. They must match
                // the element's lists above: more than 8 would mean that the two old meters were
                // left behind.
                const KZ::ScopedRenderLock lock(view->getRenderLock());
                EXPECT_EQ(bars->getNumInstances(), 8);
                EXPECT_EQ(lights->getNumInstances(), 8);
            }
            EXPECT_EQ(view->glErrors.load(), 0);
        }
    }
}

// The equaliser curve: a peaking band's magnitude per pixel column, recomputed
// only on change, and a handle whose drags the source accepts, refuses or rounds.
#include "framework/gui/GUIEQCurve.h"
#include "framework/gui/GUILabel.h"
#include "framework/opengl/OpenGLElement.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// One band under the handle: x picks its frequency on the log axis, y its gain (-12 .. +12).
struct BandSource : KZ::EQCurveSource
{
    // The range spans a factor of 1000, which is the base that getBandFrequency and expectedColumn
    // raise to a position between 0 and 1.
    float getMinFrequency() override { return 20.0f; }
    float getMaxFrequency() override { return 20000.0f; }
    // With handleMovesBand set, y is the gain: 0.75 gives (0.75 - 0.5) * 24 = 6. Otherwise the
    // fixed field counts, so a test can move the handle and leave the band alone.
    float getBandGain(int) override { return handleMovesBand ? (handleY - 0.5f) * 24.0f : gain; }
    float getBandQ(int) override { return q; }
    // An x of 0.6 gives 20 * 1000^0.6, about 1262; 0 and 1 give the two ends of the range.
    float getBandFrequency(int) override { return handleMovesBand ? 20.0f * std::pow(1000.0f, handleX) : frequency; }
    int getNumBands() override { return 1; }
    // Turns a gain into a fraction of the plot's height: -12 becomes 0, no gain 0.5 and +12
    // becomes 1.
    float mapCurveValue(float v) override { return 0.5f + v / 24.0f; }
    bool setHandleX(float x, bool) override
    {
        // Counted before the refusal, so the count tells whether the handle asked at all, not
        // whether it moved.
        ++asksX;
        if (refuseX)
            return false;
        // The stored value can differ from the one asked for although the answer is true: with
        // roundTo 0.1, asking for 0.559 stores 0.6. A caller learns the result from getHandleX.
        handleX = roundTo > 0.0f ? std::round(x / roundTo) * roundTo : x;
        return true;
    }
    bool setHandleY(float y) override
    {
        handleY = y;
        return true;
    }
    float getHandleY() override { return handleY; }
    float getHandleX() override { return handleX; }

    bool handleMovesBand = true;
    float handleX = 0.5f, handleY = 0.5f;
    float frequency = 1000.0f, gain = 6.0f, q = 2.0f;
    bool refuseX = false;
    float roundTo = 0.0f;
    int asksX = 0;
};

// The label and setup callbacks keep a reference to the source, so it must outlive the editor
// built from this description. The area is captured by value, because the layout runs after this
// call has returned.
void describeCurve(KZ::GUIDescription& d, BandSource& source, juce::Rectangle<int> area = { 20, 20, 360, 240 })
{
    setSizes(d, 400, 300, true);
    addDataCurveDrawing(d, "eqcurve", "vec4(0.1, 0.0, 0.1, 1.0)");
    KZ::EQCurveDescription e;
    e.id = "eqcurve_main";
    e.references = { "" };
    // Part 1: a 20 x 20 handle centred on the point it marks.
    e.layout = [area](int part, const std::vector<const KZ::AlignerReference*>&) {
        return part == 0 ? area : juce::Rectangle<int>(-10, -10, 20, 20);
    };
    e.openGLElementName = "eqcurve";
    KZ::EQCurveDescription::Callbacks label;
    // The first two numbers lead from the handle's centre to the label's centre: a handle at (214,
    // 65) puts the label at (214, 35).
    label.labelOffset = { 0, -30, 60, 16 };
    label.getText = [&source] { return juce::String(juce::roundToInt(source.getBandFrequency(0))) + " Hz"; };
    e.callbacks = { label };
    e.setup = [&source](KZ::GUIEQCurve& c) { c.setSource(&source); };
    d.eqCurves = { e };
}

// The delta is the whole movement since the press at (10, 10), not the step since the last event.
// Successive calls within one drag therefore pass growing totals, and an empty delta serves as the
// press itself.
juce::MouseEvent drag(juce::Component& c, juce::Point<float> delta, juce::ModifierKeys mods = {})
{
    const juce::Point<float> down(10.0f, 10.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), down + delta, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, true);
}

// An open editor with its source. The member order matters: the editor is destroyed before the
// processor and the source that its callbacks refer to. The describe callback captures this, so an
// Open must not be copied or moved.
struct Open
{
    explicit Open(juce::Rectangle<int> area = { 20, 20, 360, 240 })
    {
        // This flag and the description are in place before createEditor, which builds the
        // elements that the lookup below finds.
        processor.realDrawings = true;
        processor.describe = [this, area](KZ::GUIDescription& d) { describeCurve(d, source, area); };
        editor.reset(static_cast<TestGuiEditor*>(processor.createEditor()));
        curve = dynamic_cast<KZ::GUIEQCurve*>(editor->findElement("eqcurve_main"));
    }

    // Copies the column values under the render lock, so that the comparisons afterwards need no
    // lock. The copy stops at the column count, since the texture's storage may hold more values
    // than there are columns.
    std::vector<float> drawn()
    {
        auto* element = curve->getCurveElement();
        const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
        const auto& values = element->getDataTexture().getValues();
        return { values.begin(), values.begin() + curve->getColumnCount() };
    }

    BandSource source;
    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
    KZ::GUIEQCurve* curve = nullptr;
};

// The band's bell at column c, straight from the peaking formula in double
// precision over the column's frequency samples.
float expectedColumn(int c, int samplesPerColumn, int columns, double fc, double q, double gain)
{
    const int n = samplesPerColumn * columns;
    const double k = std::tan(fc * static_cast<double>(3.1415927f) / 44100.0);
    const double a0 = 1.0 + k / q + k * k;
    // At fc the numerator's 2k/q stands against k/q in the denominator, so the magnitude is 2
    // there and falls to 1 far away. That makes h - 1 a bell from 0 to 1, which the gain scales
    // without changing its width.
    const double b0 = (1.0 + 2.0 * k / q + k * k) / a0, b1 = 2.0 * (k * k - 1.0) / a0;
    const double b2 = (1.0 - 2.0 * k / q + k * k) / a0, a2 = (1.0 - k / q + k * k) / a0;
    double extreme = 0.0;
    for (int s = 0; s < samplesPerColumn; ++s)
    {
        const int i = c * samplesPerColumn + s;
        // The index counts through the whole curve, not through the column: with 29 samples in
        // each of 341 columns n is 9889, so sample 0 lies at 20 and sample 9888 at 20000.
        const float f = 20.0f * std::pow(1000.0f, static_cast<float>(i) / static_cast<float>(n - 1));
        const std::complex<double> z = std::polar(1.0, static_cast<double>(f) * 2.0 * 3.141592653589793 / 44100.0);
        const double h = std::abs((b0 * z * z + b1 * z + b2) / (z * z + b1 * z + a2));
        // Keeps the column's highest point for a boost and its lowest for a cut. An average would
        // flatten a narrow bell. Starting from 0 means that a column the bell does not reach stays
        // at the mapped zero.
        extreme = gain > 0 ? std::max(extreme, (h - 1.0) * gain) : std::min(extreme, (h - 1.0) * gain);
    }
    return static_cast<float>(0.5 + extreme / 24.0);
}
} // namespace

TEST(EQCurve, DraggingTheHandleMovesAPeakingBandAndTheDrawnCurveFollowsItsFormula)
{
    Open open;
    ASSERT_NE(open.curve, nullptr);
    auto& handle = open.curve->getHandle();
    // The plot is the area the handle's centre can travel: 360 x 240 less the 20-pixel handle,
    // inset by half a handle on each side.
    EXPECT_EQ(handle.plotArea, juce::Rectangle<int>(10, 10, 340, 220));
    open.editor->frameTick();
    // One more than the 340 pixels of width, so that both edges of the plot have a column.
    ASSERT_EQ(open.curve->getColumnCount(), 341);
    EXPECT_EQ(open.curve->getSamplesPerColumn(), 29); // round(10000 / 340): some 10000 frequencies
    for (const float v : open.drawn())
        ASSERT_EQ(v, 0.5f) << "no gain: the mapped zero everywhere";

    handle.mouseDown(drag(handle, {}));
    // 34 of 340 pixels to the right add 0.1 to x, and 55 of 220 pixels upwards add 0.25 to y, as y
    // grows towards the top.
    handle.mouseDrag(drag(handle, { 34.0f, -55.0f }));
    EXPECT_FLOAT_EQ(open.source.handleX, 0.6f);
    EXPECT_FLOAT_EQ(open.source.handleY, 0.75f);
    open.editor->frameTick();
    // 10 + 0.6 * 340 = 214 across and 10 + (1 - 0.75) * 220 = 65 down.
    EXPECT_EQ(handle.getBounds().getCentre(), juce::Point<int>(214, 65));

    const auto drawn = open.drawn();
    const double fc = 20.0 * std::pow(1000.0, 0.6), gain = 6.0;
    int peak = 0;
    for (int c = 0; c < 341; ++c)
        peak = drawn[static_cast<size_t>(c)] > drawn[static_cast<size_t>(peak)] ? c : peak;
    EXPECT_NEAR(drawn[static_cast<size_t>(peak)], 0.5f + 6.0f / 24.0f, 2e-3f) << "the bell reaches the gain at its centre";
    // The band's x of 0.6 falls on column 0.6 * 340 = 204; one column of tolerance covers
    // neighbours that are nearly as high at the top of the bell.
    EXPECT_NEAR(peak, 204, 1);
    for (const int c : { 0, 40, 100, 150, 190, 204, 215, 260, 300, 340 })
        EXPECT_NEAR(drawn[static_cast<size_t>(c)], expectedColumn(c, 29, 341, fc, 2.0, gain), 2e-5f) << "column " << c;

    // The label follows the handle with its text.
    ASSERT_EQ(open.curve->getLabels().size(), 1u);
    auto* label = open.curve->getLabels().front();
    EXPECT_EQ(label->getBounds().getCentre(), juce::Point<int>(214, 35));
    EXPECT_EQ(label->lineLabels.front()->getText(), "1262 Hz");

    // A cut adds each column's deepest point.
    handle.mouseDown(drag(handle, {}));
    // 110 of 220 pixels down take y from 0.75 to 0.25, which is a gain of -6. The frequency stays,
    // so the deepest point is again at column 204.
    handle.mouseDrag(drag(handle, { 0.0f, 110.0f }));
    open.editor->frameTick();
    const auto cut = open.drawn();
    EXPECT_NEAR(cut[204], 0.5f - 6.0f / 24.0f, 2e-3f);
    for (const int c : { 0, 100, 204, 300 })
        EXPECT_NEAR(cut[static_cast<size_t>(c)], expectedColumn(c, 29, 341, fc, 2.0, -6.0), 2e-5f) << "column " << c;
}

TEST(EQCurve, RecomputesOnlyWhenABandTheRangeOrTheColumnsChange)
{
    Open open;
    // Uncouples the band from the handle; otherwise the handle moves below would change the band's
    // gain and frequency and rightly cause a new curve.
    open.source.handleMovesBand = false;
    open.editor->frameTick();
    const int first = open.curve->getCurveComputations();
    EXPECT_GE(first, 1);
    open.source.handleX = 0.2f;
    open.source.handleY = 0.9f;
    open.editor->frameTick();
    open.editor->frameTick();
    EXPECT_EQ(open.curve->getCurveComputations(), first) << "the handle alone";
    open.source.q = 4.0f;
    open.editor->frameTick();
    EXPECT_EQ(open.curve->getCurveComputations(), first + 1) << "one band's Q";
    open.source.gain = 0.0f;
    open.editor->frameTick();
    for (const float v : open.drawn())
        ASSERT_EQ(v, 0.5f) << "a band with gain 0 adds nothing";
}

TEST(EQCurve, RecomputingAllocatesNothing)
{
    // The workspaces live in the element: a new band shape costs no allocation.
    Open open;
    open.source.handleMovesBand = false;
    // The first tick computes the starting curve outside the count, so that only later
    // recomputations are measured.
    open.editor->frameTick();
    const int before = open.curve->getCurveComputations();
    long allocations = 0;
    {
        CountAllocations counting;
        open.source.q = 3.0f;
        // Ticks the curve directly rather than the editor, which keeps the work of other parts out
        // of the count.
        open.curve->frameTick();
        open.source.gain = -4.0f;
        open.curve->frameTick();
        allocations = counting.count();
    }
    // Without this check the test would also pass if the ticks had skipped the computation.
    EXPECT_EQ(open.curve->getCurveComputations(), before + 2);
    EXPECT_EQ(allocations, 0);
}

TEST(EQCurve, DragsAreFineWithShiftStopAtTheEdgesAndKeepWhatTheSourceRounds)
{
    Open open;
    auto& handle = open.curve->getHandle();
    const float w = 340.0f;

    // Shift: 3 % of the mouse's movement.
    handle.mouseDown(drag(handle, {}));
    // 100 pixels count as 3, so the handle goes from pixel 170 to 173 of the plot.
    handle.mouseDrag(drag(handle, { 100.0f, 0.0f }, juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR(open.source.handleX * w, 0.5f * w + 3.0f, 1e-3f);

    // Into the left edge: the limit on every further movement to the left.
    std::vector<bool> limits;
    KZ::Receiver listener;
    open.curve->onHorizontalLimit.connect(&listener, [&](bool right) { limits.push_back(right); });
    handle.mouseDown(drag(handle, {}));
    // The press is at pixel 173, so 400 pixels to the left lie far beyond the edge and x is held
    // at 0.
    handle.mouseDrag(drag(handle, { -400.0f, 0.0f }));
    EXPECT_EQ(open.source.handleX, 0.0f);
    handle.mouseDrag(drag(handle, { -420.0f, 0.0f }));
    handle.mouseDrag(drag(handle, { -440.0f, 0.0f }));
    EXPECT_EQ(limits, (std::vector<bool> { false, false, false }));

    // A refusing source: the handle stays and the next event asks with the whole movement.
    open.source.handleX = 0.5f;
    open.source.refuseX = true;
    handle.mouseDown(drag(handle, {}));
    handle.mouseDrag(drag(handle, { 17.0f, 0.0f }));
    EXPECT_EQ(open.source.handleX, 0.5f);
    // The offset holds the movement already turned into handle travel. A refusal leaves it at 0,
    // so the next drag still has its full 34 pixels to give: 0.5 + 34 / 340 = 0.6.
    EXPECT_EQ(handle.dragOffsetX, 0.0f);
    open.source.refuseX = false;
    handle.mouseDrag(drag(handle, { 34.0f, 0.0f }));
    EXPECT_NEAR(open.source.handleX, 0.6f, 1e-6f);

    // A rounding source: the difference stays in the offset, so the handle does not drift.
    open.source.handleX = 0.5f;
    open.source.roundTo = 0.1f; // 34 pixels per step
    handle.mouseDown(drag(handle, {}));
    // 0.5 + 20 / 340 is about 0.559, which the source rounds up to 0.6.
    handle.mouseDrag(drag(handle, { 20.0f, 0.0f }));
    EXPECT_NEAR(open.source.handleX, 0.6f, 1e-6f);
    // The offset records the 34 pixels the handle really moved, not the 20 of the mouse.
    EXPECT_NEAR(handle.dragOffsetX, 34.0f, 1e-3f);
    // 30 - 34 leaves -4 pixels from 0.6, about 0.588, which rounds to 0.6 again.
    handle.mouseDrag(drag(handle, { 30.0f, 0.0f }));
    EXPECT_NEAR(open.source.handleX, 0.6f, 1e-6f) << "10 more pixels round back to the same step";
    // 60 - 34 leaves 26 pixels from 0.6, about 0.676, which rounds to 0.7.
    handle.mouseDrag(drag(handle, { 60.0f, 0.0f }));
    EXPECT_NEAR(open.source.handleX, 0.7f, 1e-6f);
}

TEST(EQCurve, APlotWiderThanTwentyThousandPixelsHasNoSamplesPerColumn)
{
    Open open({ 0, 0, 20050, 100 });
    // The plot is 20030 pixels wide, and 10000 / 20030 rounds to 0 samples. The columns must still
    // be filled with the mapped zero.
    open.editor->frameTick();
    EXPECT_EQ(open.curve->getSamplesPerColumn(), 0);
    const auto* values = open.curve->getColumnValues();
    ASSERT_NE(values, nullptr);
    for (int c = 0; c < open.curve->getColumnCount(); ++c)
        ASSERT_EQ(values[c], 0.5f) << c;
}

TEST(EQCurve, AScaleBelowOneNeverSamplesPastTheWorkspaces)
{
    // A plot one pixel wide at scale 0.5 would ask for 20000 frequencies per column
    // and 40000 in all, more than the workspaces hold.
    Open open({ 0, 0, 21, 100 });
    open.editor->setScaleFactor(0.5f);
    open.editor->frameTick();
    ASSERT_EQ(open.curve->getColumnCount(), 2);
    // The limit holds per column, so the two columns take 32768 samples together instead of 40000.
    EXPECT_EQ(open.curve->getSamplesPerColumn(), 16384);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(std::isfinite(open.curve->getColumnValues()[c])) << c;
}

// Plots no wider than their 20-pixel handle (its centre's travel is the width
// minus 20): no columns or only the one of a zero-wide plot, never a negative
// count or a division by zero, and a flat curve.
TEST(EQCurve, APlotNoWiderThanItsHandleDrawsAFlatCurveOfNoOrOneColumn)
{
    struct Case
    {
        int width;
        float scale;
        int columns;
    };
    // Counting as for the wide plot, travel plus one, a width of 10 would give -9 columns; 0 is
    // expected. A width of 20 leaves a travel of 0 and so one column.
    for (const auto c : { Case { 19, 1.0f, 0 }, Case { 19, 2.0f, 0 }, Case { 10, 1.0f, 0 }, Case { 0, 1.0f, 0 },
                          Case { 20, 1.0f, 1 }, Case { 20, 2.0f, 1 } })
    {
        SCOPED_TRACE(juce::String(c.width) + " pixels at scale " + juce::String(c.scale));
        Open open({ 0, 0, c.width, 100 });
        ASSERT_NE(open.curve, nullptr);
        open.editor->setScaleFactor(c.scale);
        open.editor->frameTick();
        EXPECT_EQ(open.curve->getColumnCount(), c.columns);
        EXPECT_EQ(open.curve->getSamplesPerColumn(), 0);
        for (int column = 0; column < open.curve->getColumnCount(); ++column)
            EXPECT_EQ(open.curve->getColumnValues()[column], 0.5f) << column;
    }
}

TEST(EQCurve, WithoutASourceItDrawsNothingAndDragsNothing)
{
    Open open;
    const int computed = open.curve->getCurveComputations();
    open.curve->setSource(nullptr);
    // With the source still connected, a new Q would bring a recomputation on the next tick, so
    // the unchanged count shows that the band is no longer read.
    open.source.q = 9.0f;
    open.editor->frameTick();
    EXPECT_EQ(open.curve->getCurveComputations(), computed);
    auto& handle = open.curve->getHandle();
    handle.mouseDown(drag(handle, {}));
    handle.mouseDrag(drag(handle, { 10.0f, 10.0f }));
    EXPECT_EQ(open.source.asksX, 0);
}

TEST(EQCurve, WithoutOpenGLItShowsItsPictureAndTheHandleStillDrags)
{
    BandSource source;
    TestGuiProcessor processor;
    processor.describe = [&](KZ::GUIDescription& d) {
        describeCurve(d, source);
        // Must follow describeCurve, which fills in the size settings with OpenGL switched on.
        d.sizeSettings->useOpenGL = false;
        static const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 2" width="4" height="2">)"
                                 R"(<rect width="4" height="2" fill="#3050ff"/></svg>)";
        auto& picture = d.addDescriptor<KZ::OGLSVGDescriptor>("curvePicture");
        picture.svgData = svg;
        picture.svgDataSize = static_cast<int>(std::strlen(svg));
        d.eqCurves.front().textures = { { "curvePicture", {}, 0 } };
    };
    std::unique_ptr<TestGuiEditor> editor(static_cast<TestGuiEditor*>(processor.createEditor()));
    auto* curve = dynamic_cast<KZ::GUIEQCurve*>(editor->findElement("eqcurve_main"));
    ASSERT_NE(curve, nullptr);
    EXPECT_FALSE(curve->isDrawnByOpenGL());
    ASSERT_NE(curve->getSoftwareImage(), nullptr);
    const auto image = curve->getSoftwareImage()->getImage();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 720) << "the drawing at twice the element's size";
    // The middle of the 720 x 480 image lies inside the blue rectangle however the 4 x 2 drawing
    // is fitted into it.
    EXPECT_EQ(image.getPixelAt(360, 240).getBlue(), 255);
    EXPECT_EQ(curve->getSoftwareImage()->getBounds(), juce::Rectangle<int>(0, 0, 360, 240));
    EXPECT_EQ(curve->getBounds(), juce::Rectangle<int>(-1, -1, -1, -1)) << "no editor bounds without OpenGL";

    auto& handle = curve->getHandle();
    handle.mouseDown(drag(handle, {}));
    handle.mouseDrag(drag(handle, { 34.0f, 0.0f }));
    EXPECT_FLOAT_EQ(source.handleX, 0.6f);
}

TEST(EQCurveOnDisplay, DrawsTheBellWhereTheHandleIs)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    // Comes before Open, so that X11 is set up when the editor is created.
    TestHost::initialiseX11();
    Open open;
    DisplayTesting::BorderlessWindow window(*open.editor);
    auto& handle = open.curve->getHandle();
    handle.mouseDown(drag(handle, {}));
    // Puts the band at x 0.6 and y 0.75, a boost of 6, before the picture is taken.
    handle.mouseDrag(drag(handle, { 34.0f, -55.0f }));
    auto* view = open.editor->getMainView();
    const auto shot = EditorShots::shoot(*open.editor, open.editor->getMainView(), "eq-curve-opengl.png");
    ASSERT_TRUE(shot.isValid());
    // The quad is (30, 30, 340, 220); the bell (0.75 of the height) at column 204.
    EXPECT_GT(shot.getPixelAt(234, 96).getGreen(), 200) << shot.getPixelAt(234, 96).toDisplayString(false);
    // Column 20 is far from the bell, so the curve there runs at y 30 + 110 = 140. The point at 96
    // is above it and shows the background, which has no green.
    EXPECT_LT(shot.getPixelAt(50, 96).getGreen(), 40) << shot.getPixelAt(50, 96).toDisplayString(false);
    // The drawing fills the area below the curve: y 162 is 22 pixels under the flat line at 140.
    EXPECT_GT(shot.getPixelAt(50, 162).getGreen(), 200) << "the flat part at half the height";
    EXPECT_EQ(view->glErrors.load(), 0);
}

// Slider pictures: film strips, rotating and sliding images, drawn through
// OpenGL and as components.
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// The two ends are a quarter of pi and seven quarters of it, 45 and 315 degrees clockwise from
// straight down: proportion 0 points to the lower left, 0.5 straight up and 1 to the lower right.
// The knobs and pointerPixelsAt() share them, so a change here moves the drawn pointer and the
// sampled points together.
constexpr float knobStart = 0.7853982f;
constexpr float knobEnd = 5.4977875f;
constexpr int frameSize = 80; // atlas pixels: twice the 40-pixel knob
// The colour checks need these three well apart: isPointer() must match the orange alone, and the
// grey must differ from the disc by more than the tolerance of 24 used for the disabled picture
// (138 against 48 in red).
const juce::Colour pointerColour { 0xffff9900 };
const juce::Colour discColour { 0xff30343a };
const juce::Colour disabledColour { 0xff8a8a8a };

// Frame of a knob whose pointer has turned `angle` radians clockwise from straight down.
void drawKnob(juce::Graphics& g, juce::Rectangle<float> cell, float angle, bool withPointer, juce::Colour disc)
{
    const auto c = cell.getCentre();
    g.setColour(disc);
    g.fillEllipse(cell.reduced(4.0f));
    if (! withPointer)
        return;
    // y grows downwards, so angle 0 puts the tip 34 below the centre and half of pi puts it 34 to
    // the left. At half size the pointer reaches 17 screen pixels, past the radius of 11 that
    // pointerPixelsAt() samples.
    const juce::Point<float> tip { c.x - std::sin(angle) * 34.0f, c.y + std::cos(angle) * 34.0f };
    g.setColour(pointerColour);
    g.drawLine({ c, tip }, 8.0f);
}

// A 128-frame strip in 32 rows over a full turn, a pointer image for turning,
// a grey disabled image and a fader cap; right of them the same at half size.
const juce::MemoryBlock& knobAtlasPng()
{
    // Built on the first call and kept for the rest of the run. addAtlas() passes on a raw pointer
    // into this block, so the bytes must stay in place for as long as a descriptor may read them.
    static const juce::MemoryBlock png = [] {
        juce::Image image(juce::Image::ARGB, 600, 2560, true);
        juce::Image full(juce::Image::ARGB, 400, 2560, true);
        {
            juce::Graphics g(full);
            for (int k = 0; k < 128; ++k)
            {
                // Frames fill a column from top to bottom before moving right: frame 33 lands in
                // column 1, row 1, at (80, 80). The 128 frames take four columns, which leaves x
                // 320 to 399 for the single pictures.
                const juce::Rectangle<float> cell(static_cast<float>((k / 32) * frameSize),
                                                  static_cast<float>((k % 32) * frameSize), frameSize, frameSize);
                // Dividing by 127 lets the first and the last frame both point straight down, a
                // full turn apart. Frame 63 then stands at 178.6 degrees instead of 180, about a
                // quarter of a pixel off at the sampled radius.
                drawKnob(g, cell, juce::MathConstants<float>::twoPi * static_cast<float>(k) / 127.0f, true, discColour);
            }
            drawKnob(g, { 320.0f, 0.0f, frameSize, frameSize }, 0.0f, true, discColour);
            drawKnob(g, { 320.0f, 80.0f, frameSize, frameSize }, 0.0f, false, disabledColour);
            // A fader cap: a white bar 80 x 20.
            g.setColour(juce::Colours::white);
            g.fillRect(320, 160, 80, 20);
        }
        {
            // The scope above has ended the Graphics on `full`, so its drawing is finished before
            // it is read here. The same holds for `image` before the PNG is written.
            juce::Graphics g(image);
            g.drawImageAt(full, 0, 0);
            g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
            g.drawImage(full, 400, 0, 200, 1280, 0, 0, 400, 2560);
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        return out.getMemoryBlock();
    }();
    return png;
}

KZ::OGLTextureAtlasDescriptor& addAtlas(KZ::GUIDescription& d, const juce::String& name)
{
    auto& atlas = d.addDescriptor<KZ::OGLTextureAtlasDescriptor>(name);
    atlas.imageData = knobAtlasPng().getData();
    atlas.imageDataSize = static_cast<int>(knobAtlasPng().getSize());
    atlas.region = { 0, 0, 400, 2560 };
    // The half-size copy starts right of the 400-pixel region at the same top edge, where
    // knobAtlasPng() draws it. These offsets must follow any change to that layout.
    atlas.halfX = 400;
    atlas.halfY = 0;
    atlas.useVisibility = true;
    return atlas;
}

KZ::SliderDescription knob(const juce::String& id, juce::Rectangle<int> at, std::vector<KZ::StringItem> textures,
                           std::function<void(KZ::GUISlider&)> setup)
{
    KZ::SliderDescription d;
    d.id = id;
    d.references = { "" };
    // Part 0 is the picture, any other part the value field below it. A knob at 40, 40 of 40 x 40
    // gets its field at 30, 84 of 60 x 18.
    d.layout = [at](int part, const std::vector<const KZ::AlignerReference*>&) {
        return part == 0 ? at : juce::Rectangle<int>(at.getX() - 10, at.getBottom() + 4, at.getWidth() + 20, 18);
    };
    d.textures = std::move(textures);
    d.labelAtlas = "dlabels";
    d.labelRegion = { 0, 0, 120, 36 };
    d.setup = std::move(setup);
    return d;
}

// Two knobs (a film strip at 40,40 and a turning image at 140,40, both with a
// disabled picture) and a fader cap sliding in 20,100 .. 40 x 36.
void describeKnobs(KZ::GUIDescription& d, bool openGL, float* value)
{
    setSizes(d, 240, 150, openGL);
    // The editor's ground, drawn first: the surface repaints only what its elements cover.
    d.addDescriptor<KZ::OGLTargetDescriptor>("backdrop");
    KZ::ImageDescription ground;
    ground.id = "image_ground";
    ground.references = { "" };
    ground.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(0, 0, 240, 150); };
    ground.depth = -10;
    ground.setup = [](KZ::GUIImage& image) {
        juce::Image picture(juce::Image::ARGB, 480, 300, true);
        // The temporary Graphics ends with this statement, so the fill is finished before
        // setImage() gets the picture.
        juce::Graphics(picture).fillAll(juce::Colour(0xff15181c));
        image.setImage(picture, "backdrop");
    };
    d.images = { ground };
    addAtlas(d, "knobs");
    // A second descriptor over the same PNG keeps the two switches below to the turning pointer;
    // the strip, the cap and both disabled pictures use "knobs".
    auto& turning = addAtlas(d, "knobsTurning");
    turning.useTranslation = true;
    turning.useRotation = true;
    d.addDescriptor<KZ::OGLTargetDescriptor>("dlabels");
    // The sources hold the caller's pointer, not a number, so one write to that float moves all
    // three sliders. The float must outlive them.
    const auto source = [value](KZ::GUISlider& s) {
        s.setValueSource([value](int) { return *value; });
        s.decimals = 2;
    };
    d.sliders = {
        knob("slider_strip", { 40, 40, 40, 40 }, { { "knobs", { 0, 0, 320, 2560 }, 1 }, { "knobs", { 320, 80, 80, 80 }, 0 } },
             [source](KZ::GUISlider& s) {
                 source(s);
                 // The first argument is the position in the textures list. The last follows the
                 // picture's role: 2 for the strip, 3 for the turning pointer, 4 for a disabled
                 // picture.
                 s.setInstanceFrame(0, 128, 32, nullptr, 2);
                 s.setInstanceFrame(1, 1, 1, nullptr, 4);
                 s.setRotaryParameters(knobStart, knobEnd, true);
             }),
        knob("slider_turn", { 140, 40, 40, 40 },
             { { "knobsTurning", { 320, 0, 80, 80 }, 0 }, { "knobs", { 320, 80, 80, 80 }, 0 } },
             [source](KZ::GUISlider& s) {
                 source(s);
                 s.setInstanceFrame(0, 1, 1, nullptr, 3);
                 s.setInstanceFrame(1, 1, 1, nullptr, 4);
                 s.setRotaryParameters(knobStart, knobEnd, true);
             }),
        knob("slider_fader", { 200, 20, 20, 100 }, { { "knobs", { 320, 160, 80, 20 }, 0 } },
             [source](KZ::GUISlider& s) { source(s); }),
    };
}

bool isPointer(juce::Colour c)
{
    // The pointer's orange is 255, 153, 0. The red limit shuts out the grey and the disc, the
    // upper green limit shuts out the white cap, and the slack admits blended edges.
    return c.getRed() > 180 && c.getGreen() > 90 && c.getGreen() < 200 && c.getBlue() < 80;
}

// Pointer pixels within 2 pixels of the point at radius 11 from the knob's
// centre, in the pointer's direction at proportion p.
int pointerPixelsAt(const juce::Image& shot, juce::Point<float> centre, float p)
{
    // For the knob centred on (60, 60), proportions 0, 0.5 and 1 give about (52, 68), (60, 49) and
    // (68, 68). The three 5 x 5 windows do not overlap, so a pointer can be told from its other
    // positions.
    const float angle = knobStart + (knobEnd - knobStart) * p;
    const auto at = centre + juce::Point<float>(-std::sin(angle), std::cos(angle)) * 11.0f;
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            n += isPointer(shot.getPixelAt(juce::roundToInt(at.x) + dx, juce::roundToInt(at.y) + dy)) ? 1 : 0;
    return n;
}

// Rows of the fader's column that hold the white cap.
juce::Range<int> capRows(const juce::Image& shot)
{
    // Without a white pixel both stay -1 and the range has length 1, which cannot pass for the 5
    // rows expected of the cap.
    int first = -1, last = -1;
    for (int y = 20; y < 120; ++y)
        if (shot.getPixelAt(210, y).getBrightness() > 0.8f)
        {
            first = first < 0 ? y : first;
            last = y;
        }
    return { first, last + 1 };
}
} // namespace

TEST(SliderDrawing, FramePositionOfAValue)
{
    KZ::GUISlider::ImageStrip strip;
    strip.frameCount = 128;
    strip.rows = 32;
    strip.stacking = 1;
    EXPECT_EQ(strip.frameFor(0.0f), 0);
    EXPECT_EQ(strip.frameFor(1.0f), 127);
    // Half of 127 is 63.5; the fraction is dropped, not rounded.
    EXPECT_EQ(strip.frameFor(0.5f), 63);
    strip.stacking = 2;
    EXPECT_EQ(strip.frameFor(0.0f), 127) << "a reversed strip starts at its end";
    strip.stacking = 1;
    // The azimuth knob reaches its last frame before the end: the turn is clamped.
    strip.rotaryStart = 0.026178893f;
    strip.rotaryEnd = 6.3093643f;
    // 0.02618 + 0.997 * 6.28319 is 6.2905, just past the full turn of 6.2832.
    EXPECT_EQ(strip.frameFor(0.997f), 127);
    strip.area = { 0, 0, 320, 2560 };
    EXPECT_EQ(strip.frameSize(), juce::Point<int>(80, 80));
    EXPECT_EQ(strip.frameOffset(33), juce::Point<int>(80, 80)) << "frames run down a column first";

    KZ::GUISlider::ImageStrip turning;
    turning.stateGroup = 3;
    EXPECT_FLOAT_EQ(turning.rotationFor(0.25f), 270.0f);
    turning.stateGroup = 2;
    EXPECT_FLOAT_EQ(turning.rotationFor(0.25f), 0.0f);

    // A still image narrower than its place slides sideways, a shorter one upwards.
    KZ::GUISlider::ImageStrip cap;
    cap.area = { 0, 0, 80, 20 };
    const juce::Rectangle<float> fader(0, 0, 20, 100);
    // The 80 x 20 cap is scaled to the fader's width and becomes 20 x 5. That leaves 95 of travel,
    // with 0 at the bottom and 1 at the top.
    EXPECT_EQ(cap.placeIn(fader, 0.0f), juce::Rectangle<float>(0, 95, 20, 5));
    EXPECT_EQ(cap.placeIn(fader, 1.0f), juce::Rectangle<float>(0, 0, 20, 5));
    cap.area = { 0, 0, 20, 80 };
    const juce::Rectangle<float> track(0, 0, 100, 20);
    EXPECT_EQ(cap.placeIn(track, 1.0f), juce::Rectangle<float>(95, 0, 5, 20));
}

class SliderDrawingOnDisplay : public ::testing::TestWithParam<bool>
{
};

TEST_P(SliderDrawingOnDisplay, KnobsShowTheirValueAndTheDisabledPicture)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    const bool openGL = GetParam();
    const juce::String path = openGL ? "opengl" : "components";
    // Declared before the processor and the editor, so it is destroyed after the sliders that hold
    // its address.
    float value = 0.0f;
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [openGL, &value](KZ::GUIDescription& d) { describeKnobs(d, openGL, &value); };
    OpenEditor open(processor);
    auto* strip = dynamic_cast<KZ::GUISlider*>(open.ours->findElement("slider_strip"));
    auto* turn = dynamic_cast<KZ::GUISlider*>(open.ours->findElement("slider_turn"));
    auto* fader = dynamic_cast<KZ::GUISlider*>(open.ours->findElement("slider_fader"));
    ASSERT_TRUE(strip != nullptr && turn != nullptr && fader != nullptr);
    EXPECT_EQ(strip->isDrawnByOpenGL(), openGL);
    if (openGL)
    {
        EXPECT_GE(strip->getInstanceId(1), 0);
        EXPECT_GE(strip->getInstanceId(2), 0);
        EXPECT_EQ(strip->getInstanceId(0), -1) << "no strip in the always group";
        EXPECT_GE(turn->getInstanceId(1), 0);
    }

    const float values[] = { 0.0f, 0.5f, 1.0f };
    std::vector<juce::Image> shots;
    std::vector<juce::Range<int>> caps;
    for (const float v : values)
    {
        value = v;
        // The sliders read their source in the tick; the checks and the screenshot below depend on
        // it.
        open.ours->frameTick();
        EXPECT_FLOAT_EQ(strip->getProportion(0), v);
        if (openGL)
        {
            auto* element = strip->getGLElement(1);
            ASSERT_NE(element, nullptr);
            // The instance is looked up and read under the renderer's lock, and the scope gives
            // the lock back before the screenshot is taken.
            const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
            const auto* instance = element->findInstance(strip->getInstanceId(1));
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->state, strip->getSliderComponent()->imageStrips.front().frameFor(v));
        }
        shots.push_back(open.shot("slider-knobs-" + path + "-" + juce::String(v, 1) + ".png"));
        caps.push_back(capRows(shots.back()));
    }
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = 0; j < shots.size(); ++j)
            for (const auto centre : { juce::Point<float>(60.0f, 60.0f), juce::Point<float>(160.0f, 60.0f) })
            {
                // Each shot is held against all three positions, so a picture stuck at one value
                // fails as surely as a missing pointer.
                const int n = pointerPixelsAt(shots[i], centre, values[j]);
                if (i == j)
                    EXPECT_GE(n, 6) << "value " << values[i] << ", knob at " << centre.x;
                else
                    EXPECT_EQ(n, 0) << "value " << values[i] << " shows the pointer of " << values[j] << ", knob at "
                                    << centre.x;
            }
    // The fader's cap fills the width and slides up with the value, reaching the top at 1.
    EXPECT_EQ(caps[0].getLength(), 5);
    EXPECT_EQ(caps[0].getEnd(), 120);
    EXPECT_EQ(caps[2].getStart(), 20);
    EXPECT_GT(caps[0].getStart(), caps[1].getStart());
    // A drag covers the fader's track when it is drawn by OpenGL; knobs and
    // caps that leave no track take the usual travel.
    EXPECT_FLOAT_EQ(fader->getSliderComponent()->getDragTravel(), openGL ? 90.0f : 333.0f);
    EXPECT_FLOAT_EQ(strip->getSliderComponent()->getDragTravel(), 333.0f);
    EXPECT_FLOAT_EQ(turn->getSliderComponent()->getDragTravel(), 333.0f);
    // At this width the square picture would be 40 high, leaving a track of 30 - 40 = -10. The
    // size is put back afterwards because later screenshots need it.
    turn->getSliderComponent()->setSize(40, 30);
    EXPECT_FLOAT_EQ(turn->getSliderComponent()->getDragTravel(), 333.0f) << "never a negative travel";
    turn->getSliderComponent()->setSize(40, 40);
    // The value text under the knob.
    EXPECT_EQ(strip->getTextField()->textEditor.getText(), "1");

    // Full alpha keeps the disabled picture unmixed with the ground, so its colour can be compared
    // with the grey.
    strip->setEnabledState(false, true, 1.0f);
    turn->setEnabledState(false, true, 1.0f);
    const auto disabled = open.shot("slider-knobs-" + path + "-disabled.png");
    for (const auto centre : { juce::Point<float>(60.0f, 60.0f), juce::Point<float>(160.0f, 60.0f) })
    {
        EXPECT_EQ(pointerPixelsAt(disabled, centre, 1.0f), 0);
        const auto middle = disabled.getPixelAt(juce::roundToInt(centre.x) - 8, juce::roundToInt(centre.y));
        EXPECT_NEAR(middle.getRed(), disabledColour.getRed(), 24) << "the disabled picture at " << centre.x;
        EXPECT_NEAR(middle.getBlue(), disabledColour.getBlue(), 24);
    }

    // Hiding a slider hides every picture of it; removing it takes its pictures along.
    strip->setVisible(false, 0);
    turn->setVisible(false, 0);
    const auto hidden = open.shot("slider-knobs-" + path + "-hidden.png");
    for (const auto centre : { juce::Point<float>(60.0f, 60.0f), juce::Point<float>(160.0f, 60.0f) })
        EXPECT_LT(hidden.getPixelAt(juce::roundToInt(centre.x) - 8, juce::roundToInt(centre.y)).getBrightness(), 0.15f);
    if (openGL)
    {
        auto* element = strip->getGLElement(1);
        // The lock is held just for the count, so it is free again when removeElement() runs. The
        // element is fetched before that call because `strip` must not be used after it.
        const int before = [&] {
            const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
            return element->getNumInstances();
        }();
        open.ours->removeElement("slider_strip", false);
        const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
        EXPECT_EQ(element->getNumInstances(), before - 2) << "its enabled and disabled pictures";
    }
    if (auto* view = open.ours->getMainView())
    {
        EXPECT_EQ(view->glErrors.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SliderDrawingOnDisplay, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OpenGL" : "Components"; });

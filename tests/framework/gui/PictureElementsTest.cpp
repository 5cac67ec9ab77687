// Image, drawing and colour-overlay elements in an editor, drawn by OpenGL and
// as components.
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIImage.h"
#include "framework/opengl/OpenGLElement.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "tests/framework/gui/EditorShots.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using DisplayTesting::hasDisplay;

using EditorShots::expectColours;

// The atlas PNG: a red square, two state pictures (blue over yellow), a white square.
const juce::MemoryBlock& atlasPng()
{
    // Built on first use and kept for the whole run. The atlas descriptors below take a raw
    // pointer into these bytes, so a block local to one call would leave them dangling.
    static const juce::MemoryBlock png = [] {
        // Starts fully transparent, and the lower right quarter is never painted, so it stays that
        // way.
        juce::Image image(juce::Image::ARGB, 200, 200, true);
        {
            // The inner scope ends the drawing context before the image is encoded below.
            juce::Graphics g(image);
            g.setColour(juce::Colours::red);
            g.fillRect(0, 0, 100, 100);
            g.setColour(juce::Colours::blue);
            g.fillRect(100, 0, 100, 50);
            g.setColour(juce::Colours::yellow);
            g.fillRect(100, 50, 100, 50);
            g.setColour(juce::Colours::white);
            g.fillRect(0, 100, 100, 100);
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        return out.getMemoryBlock();
    }();
    return png;
}

KZ::LayoutRule at(int x, int y, int w, int h)
{
    // The rule ignores both its arguments, so each element stays at fixed coordinates whatever it
    // is laid out against. The numbers are captured by value because the rule is run after at()
    // has returned.
    return [=](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(x, y, w, h); };
}

void describePictures(KZ::GUIDescription& d, bool openGL)
{
    // The flag goes nowhere but here. Both modes get the same resources, elements and positions,
    // which lets the two tests probe the same points.
    setSizes(d, 400, 300, openGL);
    auto& atlas = d.addDescriptor<KZ::OGLTextureAtlasDescriptor>("pictures");
    atlas.imageData = atlasPng().getData();
    atlas.imageDataSize = static_cast<int>(atlasPng().getSize());
    atlas.region = { 0, 0, 200, 200 };
    // Needed by image_tinted, which the OpenGL test recolours from white to red while running.
    atlas.useReplacementColour = true;
    atlas.useVisibility = true;
    // Has no picture of its own. The setup of image_label below supplies one by naming this
    // target, so the two names must match.
    d.addDescriptor<KZ::OGLTargetDescriptor>("labels");
    auto& bars = d.addDescriptor<KZ::OGLShaderDescriptor>("bars");
    bars.useFloatVec4 = true;
    // The four instance parameters are the colour itself: (1, 0, 1, 1) comes out as opaque
    // magenta. Until a test sets them, the bar has no colour worth checking.
    bars.fragmentCode = [] { return juce::String("   color = vec4(floatV4.xyz, floatV4.w);\n"); };
    // 24 x 12: green ground, a white right half; stretched over its frame.
    static const char* logoSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 12" width="24" height="12">)"
                                 R"(<rect width="24" height="12" fill="#00ff00"/><rect x="12" width="12" height="12" fill="#ffffff"/></svg>)";
    auto& logo = d.addDescriptor<KZ::OGLSVGDescriptor>("logo");
    // The descriptor is given a pointer, not a string object. The text is a literal, so it
    // outlives every editor.
    logo.svgData = logoSvg;
    logo.svgDataSize = static_cast<int>(std::strlen(logoSvg));
    auto& fills = d.addDescriptor<KZ::OGLShaderDescriptor>("fills");
    fills.useOverlayColour = true;

    KZ::ImageDescription square, states, tinted, label;
    square.id = "image_square";
    square.references = { "" };
    square.textures = { { "pictures", { 0, 0, 100, 100 }, 0 } };
    square.layout = at(10, 10, 50, 50);
    states.id = "image_states";
    states.references = { "" };
    // The order of the entries gives the state numbers: 0 is the blue picture, 1 the yellow one
    // below it in the atlas. The rectangles are in atlas pixels, and the first field must name a
    // descriptor added above.
    states.textures = { { "pictures", { 100, 0, 100, 50 }, 0 }, { "pictures", { 100, 50, 100, 50 }, 0 } };
    states.layout = at(100, 10, 100, 50);
    tinted.id = "image_tinted";
    tinted.references = { "" };
    tinted.textures = { { "pictures", { 0, 100, 100, 100 }, 0 } };
    tinted.layout = at(250, 10, 50, 50);
    label.id = "image_label";
    label.references = { "" };
    label.layout = at(10, 100, 100, 40);
    label.setup = [](KZ::GUIImage& image) {
        // Twice the 100 x 40 layout in each direction, so the picture is scaled down to fit. One
        // flat colour keeps the check independent of how it is resampled.
        juce::Image picture(juce::Image::ARGB, 200, 80, true);
        juce::Graphics g(picture);
        g.fillAll(juce::Colours::lime);
        image.setImage(picture, "labels");
    };
    KZ::ImageDescription svg;
    svg.id = "image_logo";
    svg.references = { "" };
    // With an empty region the whole logo is used. Over a frame from x 320 to 380 the halves meet
    // at 350, so the tests look for green at 330 and white at 370.
    svg.textures = { { "logo", {}, 0 } };
    svg.layout = at(320, 10, 60, 60);
    d.images = { square, states, tinted, label, svg };

    KZ::DrawingDescription bar;
    bar.id = "drawing_bar";
    bar.references = { "" };
    // The drawing carries two ways to be drawn: this shader resource for OpenGL, and the paint
    // function below for components. Only the second is magenta without being given parameters.
    bar.painter = "bars";
    bar.layout = at(150, 100, 40, 40);
    bar.paint = [](juce::Graphics& g) { g.fillAll(juce::Colours::magenta); };
    d.drawings = { bar };

    KZ::ColourOverlayDescription overlay;
    overlay.id = "overlay";
    overlay.references = { "" };
    overlay.resourceName = "fills";
    overlay.colour = juce::Colours::cyan;
    overlay.layout = at(250, 100, 50, 50);
    d.colourOverlays = { overlay };
}

} // namespace

TEST(PictureElementsOnDisplay, DrawnByOpenGL)
{
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test body itself,
    // ahead of anything that needs the X server.
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    // Declared before the editor so that it is destroyed after it; an editor refers to its
    // processor for as long as it lives.
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = [](KZ::GUIDescription& d) { describePictures(d, true); };
    OpenEditor open(processor);
    ASSERT_NE(open.ours->getMainView(), nullptr);
    auto* states = dynamic_cast<KZ::GUIImage*>(open.ours->findElement("image_states"));
    auto* tinted = dynamic_cast<KZ::GUIImage*>(open.ours->findElement("image_tinted"));
    auto* bar = dynamic_cast<KZ::GUIDrawing*>(open.ours->findElement("drawing_bar"));
    // A cast gives null for a missing id as well as for an element of another type, so this stops
    // the test before the pointers are used.
    ASSERT_TRUE(states != nullptr && tinted != nullptr && bar != nullptr);
    ASSERT_TRUE(states->isDrawnByOpenGL());
    EXPECT_GE(states->getMainInstance(), 0);

    auto shot = open.shot("picture-elements-opengl.png");
    // Each point lies well inside its element, away from blended edges: (150, 35) is in the states
    // image, which spans 100 to 200 by 10 to 60. The bar is left out because its parameters are
    // not set yet.
    expectColours(shot, { { 35, 35, juce::Colours::red },
                          { 150, 35, juce::Colours::blue },
                          { 275, 35, juce::Colours::white },
                          { 60, 120, juce::Colours::lime },
                          { 275, 125, juce::Colours::cyan },
                          { 330, 40, juce::Colours::lime },
                          { 370, 40, juce::Colours::white } });

    // Three kinds of change to live instances, with no relayout asked for: the next shot must show
    // them all.
    states->setInstanceState(1);
    tinted->setReplacementColour(juce::Colours::red);
    bar->setInstanceParams4(1.0f, 0.0f, 1.0f, 1.0f);
    shot = open.shot("picture-elements-opengl-changed.png");
    expectColours(shot, { { 150, 35, juce::Colours::yellow },
                          { 275, 35, juce::Colours::red },
                          { 170, 120, juce::Colours::magenta } });
    EXPECT_EQ(open.ours->getMainView()->glErrors.load(), 0);
}

// Runs the same description without OpenGL. The bar is magenta here from its paint function, with
// no parameters set, and the states image shows its state 0.
TEST(PictureElementsOnDisplay, DrawnAsComponents)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) { describePictures(d, false); };
    OpenEditor open(processor);
    auto* square = dynamic_cast<KZ::GUIImage*>(open.ours->findElement("image_square"));
    ASSERT_NE(square, nullptr);
    EXPECT_FALSE(square->isDrawnByOpenGL());
    ASSERT_NE(square->getImageComponent(), nullptr);
    EXPECT_TRUE(square->getImageComponent()->getImage().isValid());

    const auto shot = open.shot("picture-elements-components.png");
    expectColours(shot, { { 35, 35, juce::Colours::red },
                          { 150, 35, juce::Colours::blue },
                          { 60, 120, juce::Colours::lime },
                          { 170, 120, juce::Colours::magenta },
                          { 275, 125, juce::Colours::cyan },
                          { 330, 40, juce::Colours::lime },
                          { 370, 40, juce::Colours::white } });
}

// The pictures and, on an atlas that turns, fades, blends states and clips,
// a top-level image whose state 0 is blue over yellow and state 1 white.
void describeTurning(KZ::GUIDescription& d)
{
    // Must come first: it assigns the whole image list, so an arrow added earlier would be lost.
    describePictures(d, true);
    auto& turning = d.addDescriptor<KZ::OGLTextureAtlasDescriptor>("turning");
    turning.imageData = atlasPng().getData();
    turning.imageDataSize = static_cast<int>(atlasPng().getSize());
    turning.region = { 0, 0, 200, 200 };
    turning.useTranslation = turning.useRotation = turning.useVisibility = turning.useFadeAlpha = true;
    turning.useClipWindow = true;
    KZ::ImageDescription arrow;
    arrow.id = "image_arrow";
    arrow.references = { "" };
    // State 0 takes a 100 x 100 region spanning both state pictures, so its upper half is blue and
    // its lower half yellow. A half turn therefore swaps the colours, while the all-white state 1
    // looks the same at any angle.
    arrow.textures = { { "turning", { 100, 0, 100, 100 }, 0 }, { "turning", { 0, 100, 100, 100 }, 0 } };
    arrow.layout = at(200, 180, 80, 80);
    d.images.push_back(arrow);
}

// An image keeps the turn it was given through every relayout, and where its
// element fades and blends states it keeps a hidden copy in the previous state.
TEST(PictureElementsOnDisplay, ATurnedImageStaysTurnedAndItsPreviousStateCopyStaysHidden)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = describeTurning;
    OpenEditor open(processor);
    auto* arrow = dynamic_cast<KZ::GUIImage*>(open.ours->findElement("image_arrow"));
    auto* square = dynamic_cast<KZ::GUIImage*>(open.ours->findElement("image_square"));
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->getSecondInstance(), -1) << "its element neither fades nor blends states";
    ASSERT_GE(arrow->getSecondInstance(), 0);

    expectColours(open.shot("picture-turned-before.png"),
                  { { 240, 190, juce::Colours::blue }, { 240, 250, juce::Colours::yellow } });
    // The angle is in degrees. The arrow's centre is (240, 220) and the probes at y 190 and 250
    // are each 30 pixels from it, so a half turn exchanges them.
    arrow->setInstanceValue(180.0f, true);
    expectColours(open.shot("picture-turned-at-once.png"),
                  { { 240, 190, juce::Colours::yellow }, { 240, 250, juce::Colours::blue } });
    // The relayouts a move brings (a page scroll, a marker moving) keep the turn.
    arrow->layout();
    arrow->updateInstances(true);
    expectColours(open.shot("picture-turned-after-relayout.png"),
                  { { 240, 190, juce::Colours::yellow }, { 240, 250, juce::Colours::blue } });
    // Without apply the turn waits for the next placement.
    arrow->setInstanceValue(0.0f, false);
    expectColours(open.shot("picture-turned-pending.png"), { { 240, 190, juce::Colours::yellow } });
    arrow->layout();
    expectColours(open.shot("picture-turned-back.png"), { { 240, 190, juce::Colours::blue } });

    // A new state shows alone; the copy holds the one before, out of sight.
    arrow->setVisible(false, 0);
    arrow->setVisible(true, 0);
    arrow->setInstanceState(1);
    expectColours(open.shot("picture-state-copy.png"),
                  { { 240, 190, juce::Colours::white }, { 240, 250, juce::Colours::white } });
    auto* gl = arrow->getGLElement();
    ASSERT_NE(gl, nullptr);
    // Held to the end of the test, since the instance pointers below are read while the render
    // thread may be using the element. It is taken after the last shot, because shot() waits for
    // frames to be drawn.
    const KZ::ScopedRenderLock lock(gl->getHost().getRenderLock());
    const auto* main = gl->findInstance(arrow->getMainInstance());
    const auto* copy = gl->findInstance(arrow->getSecondInstance());
    ASSERT_TRUE(main != nullptr && copy != nullptr);
    EXPECT_EQ(main->state, 1);
    EXPECT_EQ(copy->state, 0);
    EXPECT_EQ(copy->fadeValue.load(), 0.0f);
    EXPECT_EQ(open.ours->getMainView()->glErrors.load(), 0);
}

// On an atlas that clips, an instance is drawn only inside the window it was
// given: one never given a window shows nothing, and an image on the editor
// itself, with no parent to clip it, shows whole.
TEST(PictureElementsOnDisplay, AClippingInstanceShowsOnlyOnceItHasAWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.realDrawings = true;
    processor.describe = describeTurning;
    OpenEditor open(processor);
    auto* arrow = dynamic_cast<KZ::GUIImage*>(open.ours->findElement("image_arrow"));
    ASSERT_NE(arrow, nullptr);
    auto* gl = arrow->getGLElement();
    ASSERT_NE(gl, nullptr);
    KZ::OpenGLMultiImageMeshDescriptor white;
    white.area = { 0.0f, 100.0f, 100.0f, 100.0f };
    // Added straight to the element, with no image behind it, so nothing gives this instance a
    // clip window on its behalf.
    const int bare = gl->addInstance(1, 0, juce::Colours::transparentBlack, white, true);
    ASSERT_GE(bare, 0);
    // Covers x 20 to 100 and y 180 to 260, counted from the top, an area no other element touches.
    gl->setInstanceFrame({ 20.0, 180.0, 80.0, 80.0 }, 0.0f, bare, 0, true, true, true);
    // Makes the instance visible, so that the missing window is what keeps it off the screen in
    // the next shot.
    gl->fadeInstance(true, bare, 0.0f);
    expectColours(open.shot("picture-clip-windows.png"),
                  { { 240, 190, juce::Colours::blue }, { 240, 250, juce::Colours::yellow }, { 60, 220, juce::Colours::black } });
    // The window ends at y 220, halfway down the instance: y 200 turns white and y 240 stays
    // black.
    gl->setInstanceClipWindow({ 0.0, 0.0, 400.0, 220.0 }, bare);
    expectColours(open.shot("picture-clip-windows-set.png"),
                  { { 60, 200, juce::Colours::white }, { 60, 240, juce::Colours::black } });
    EXPECT_EQ(open.ours->getMainView()->glErrors.load(), 0);
}

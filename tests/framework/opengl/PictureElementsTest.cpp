// Pictures (atlas images, SVG rasters) and procedural drawings, without a
// context where the sizes decide and on a real context where the pixels do.
#include "framework/opengl/OpenGLDrawing.h"
#include "framework/opengl/OpenGLElementFactory.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "framework/opengl/OpenGLSVG.h"
#include "tests/framework/opengl/OnScreenSurface.h"
#include "tests/framework/opengl/RecordingHost.h"

#include <gtest/gtest.h>

namespace
{
// Each call makes an image with pixels of its own, so two results can be told apart by identity
// even when they look alike. juce::Image is a counted handle, so returning it copies no pixels.
juce::Image filled(int w, int h, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics(image).fillAll(colour);
    return image;
}

// The ground `#00ff00` equals juce::Colours::lime; juce::Colours::green is the darker 0x008000, so
// checks against this drawing compare with lime.
std::unique_ptr<juce::Drawable> testDrawing()
{
    // 24 x 12: green ground, a white bar in the right half.
    const auto xml = juce::parseXML(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 12" width="24" height="12">)"
        R"(<rect x="0" y="0" width="24" height="12" fill="#00ff00"/><rect x="12" y="0" width="12" height="12" fill="#ffffff"/></svg>)");
    return juce::Drawable::createFromSVG(*xml);
}

// Compares red, green and blue one by one and ignores alpha. The 8-bit channels widen to int
// before the subtraction, so a negative difference reaches std::abs intact. With the default
// tolerance, 243 against 255 passes and 242 does not.
bool near(juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Leaves out alpha, as near() does, so a failure message shows just the channels that were
// compared.
juce::String describe(juce::Colour c)
{
    return juce::String(c.getRed()) + "," + juce::String(c.getGreen()) + "," + juce::String(c.getBlue());
}
} // namespace

// The first image counts as the picture for render scale 2, the second as a ready-made one for
// scale 1. Without the second, that size is resampled from the first.
TEST(AtlasTexture, UploadsTheImageThatFitsTheRenderScale)
{
    KZ::OGLTextureAtlasDescriptor d;
    const auto image = filled(2230, 1614, juce::Colours::red);
    const auto half = filled(1115, 807, juce::Colours::green);
    KZ::AtlasTexture withCopy(d, &image, &half), withoutCopy(d, &image, nullptr);

    struct Case
    {
        float scale;
        int width, height;
    };
    // The expected size is the full size times scale / 2. At 1.5 that is 2230 x 0.75 = 1672.5 and
    // 1614 x 0.75 = 1210.5, expected as 1672 and 1210. Above 2 the picture is enlarged: 3.0 gives
    // 3345 x 2421.
    for (const auto& c : { Case { 1.0f, 1115, 807 }, Case { 1.5f, 1672, 1210 }, Case { 2.0f, 2230, 1614 },
                           Case { 3.0f, 3345, 2421 } })
    {
        const auto picture = withoutCopy.imageForScale(c.scale);
        EXPECT_EQ(picture.getWidth(), c.width) << c.scale;
        EXPECT_EQ(picture.getHeight(), c.height) << c.scale;
    }
    // juce::Image's == asks whether two handles share the same pixel data, not whether the pixels
    // look alike. These lines therefore check that a picture which already fits is handed out as
    // it is, without resampling.
    EXPECT_TRUE(withCopy.imageForScale(1.0f) == half);
    EXPECT_TRUE(withCopy.imageForScale(2.0f) == image);
    // A resampled copy is the caller's alone: the atlas keeps none once it is uploaded.
    for (const float scale : { 1.5f, 2.5f, 3.0f })
    {
        // A count of 1 means `copy` is the only handle; one kept inside the atlas would make it 2.
        // Scales 1.0 and 2.0 are not in this loop because they return images the test itself still
        // holds.
        const juce::Image copy = withCopy.imageForScale(scale);
        EXPECT_EQ(copy.getReferenceCount(), 1) << scale;
    }

    // Regions and state offsets in texture coordinates.
    const auto big = filled(2000, 1000, juce::Colours::black);
    KZ::AtlasTexture atlas(d, &big, nullptr);
    EXPECT_EQ(atlas.addRegion({ 200, 100, 100, 50 }, -1), 0);
    // Texture coordinates run from 0 to 1 with y upwards, so y is flipped. Top left is 200 / 2000
    // = 0.1 and 1 - 100 / 1000 = 0.9; bottom right is 300 / 2000 = 0.15 and 1 - 150 / 1000 = 0.85.
    const auto [topLeft, bottomRight] = atlas.regionTexCoords(0);
    EXPECT_NEAR(topLeft.x, 0.1f, 1e-6f);
    EXPECT_NEAR(topLeft.y, 0.9f, 1e-6f);
    EXPECT_NEAR(bottomRight.x, 0.15f, 1e-6f);
    EXPECT_NEAR(bottomRight.y, 0.85f, 1e-6f);
    KZ::AtlasTexture tall(d, &image, nullptr);
    // An offset is a distance, so it changes sign but is not subtracted from 1: 40 pixels down in
    // an image 1614 high is -40 / 1614 = -0.024783.
    EXPECT_NEAR(tall.offsetToTexture({ 0, 40 }).y, -0.024783f, 1e-6f);
}

// Setting a frame makes both images at once, so they can be read right after the call, with no
// context and no frame drawn.
TEST(SVGElement, RasterisesAtTheFrameSizeAndTwiceThatUpTo2048)
{
    RecordingHost host(800, 600);
    KZ::OGLSVGDescriptor d;
    const auto drawing = testDrawing();
    ASSERT_NE(drawing, nullptr);
    KZ::OpenGLSVG svg(host, d, drawing.get());
    const int id = svg.addInstance(1, 0, {}, {}, false);

    struct Case
    {
        double w, h;
        int fullW, fullH;
    };
    // 300 x 200 is doubled to 600 x 400. A side of exactly 2048 is still doubled, to 4096. At 2100
    // x 500 the width alone passes the limit, and then neither side is doubled.
    for (const auto& c : { Case { 300, 200, 600, 400 }, Case { 2100, 500, 2100, 500 }, Case { 2048, 2048, 4096, 4096 } })
    {
        svg.setInstanceFrame({ 0.0, 0.0, c.w, c.h }, 0.0f, id, 0, true, true, true);
        EXPECT_EQ(svg.getImage().getWidth(), c.fullW);
        EXPECT_EQ(svg.getImage().getHeight(), c.fullH);
        EXPECT_EQ(svg.getLowResImage().getWidth(), static_cast<int>(c.w));
        // Replaced, never appended.
        EXPECT_EQ(svg.getAtlas().regions.size(), 1u);
    }
    svg.setInstanceFrame({ 0.0, 0.0, 300, 300 }, 0.0f, id, 0, true, true, true);
    // Stretched over the whole frame, not letterboxed: green at the left edge, white at the right.
    EXPECT_TRUE(near(svg.getLowResImage().getPixelAt(2, 150), juce::Colours::lime));
    EXPECT_TRUE(near(svg.getLowResImage().getPixelAt(297, 150), juce::Colours::white));
}

namespace
{
// A test fills its elements while the surface is still hidden, hands them over with addElement and
// then calls drawn() for the pixels. Changes made afterwards show up in the next drawn().
class PictureSurface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can use `screen`
        // without a null check.
        if (! hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
        screen = std::make_unique<OnScreenSurface>(400, 200);
    }

    // May be called repeatedly: the surface is shown only if it is not on the desktop yet. The
    // checks are EXPECT because gtest's ASSERT macros return without a value, which does not
    // compile in a function that returns an image.
    juce::Image drawn(const juce::String& artifact)
    {
        if (! screen->surface.isOnDesktop())
            screen->show();
        EXPECT_TRUE(screen->waitForFrames(3));
        auto shot = screen->readBack();
        EXPECT_TRUE(shot.isValid());
        saveArtifact(shot, artifact);
        EXPECT_EQ(screen->surface.glErrors.load(), 0);
        return shot;
    }

    // The elements read their test's descriptors and pictures until the
    // surface goes: each test ends by letting it go first.
    std::unique_ptr<OnScreenSurface> screen;
};
} // namespace

TEST_F(PictureSurface, AtlasPicturesFollowScaleStateAndReplacementColour)
{
    // Full resolution 200 x 200: red square, state pictures blue over yellow,
    // a white square to tint. The half copy shows green where the red square is.
    juce::Image full(juce::Image::ARGB, 200, 200, true), half(juce::Image::ARGB, 100, 100, true);
    {
        // Both graphics contexts end with this block, before the element gets the images.
        juce::Graphics g(full);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, 100, 100);
        g.setColour(juce::Colours::blue);
        g.fillRect(100, 0, 100, 50);
        g.setColour(juce::Colours::yellow);
        g.fillRect(100, 50, 100, 50);
        g.setColour(juce::Colours::white);
        g.fillRect(0, 100, 100, 100);
        juce::Graphics h(half);
        h.drawImage(full, half.getBounds().toFloat());
        h.setColour(juce::Colours::lime);
        h.fillRect(0, 0, 50, 50);
    }
    KZ::OGLTextureAtlasDescriptor d;
    d.name = "atlas";
    d.useReplacementColour = true;
    d.linearFiltering = true;
    auto element = std::make_unique<KZ::OpenGLMultiImage>(screen->surface, d, &full, &half);
    // addElement takes the ownership further down, so this plain pointer is what the test keeps
    // for later changes. It is valid until the surface is reset.
    auto* atlas = element.get();
    // Areas and offsets are in pixels of the full-resolution image, whichever copy is loaded. A
    // `stateStep` of 50 moves state 1 down by 50, from the blue picture at y 0 to the yellow one
    // at y 50; a step of 0 gives every state the same picture.
    auto picture = [](float x, float y, float w, float h, int stateStep) {
        KZ::OpenGLMultiImageMeshDescriptor p;
        p.area = { x, y, w, h };
        p.stateOffset = [stateStep](int state) { return juce::Point<int>(0, state * stateStep); };
        return p;
    };
    const int square = atlas->addInstance(1, 0, {}, picture(0, 0, 100, 100, 0), false);
    const int states = atlas->addInstance(2, 0, {}, picture(100, 0, 100, 50, 50), false);
    const int tinted = atlas->addInstance(1, 0, {}, picture(0, 100, 100, 100, 0), false);
    atlas->setInstanceFrame({ 10, 10, 50, 50 }, 0.0f, square, 0, true, true, true);
    atlas->setInstanceFrame({ 100, 10, 100, 50 }, 0.0f, states, 0, true, true, true);
    atlas->setInstanceFrame({ 250, 10, 50, 50 }, 0.0f, tinted, 0, true, true, true);
    // The picture in this region is white, so the red expected at (275, 35) comes from the
    // replacement colour.
    atlas->setInstanceReplacementColour(juce::Colour(0xffff0000), tinted);
    // Set before the surface is first shown, so the first frames already need the half-size copy.
    screen->surface.setRenderScale(1.0f);
    screen->surface.addElement(std::move(element));

    auto shot = drawn("picture-atlas-scale1.png");
    // The points are the centres of the frames: 10 + 50 / 2 = 35, 100 + 100 / 2 = 150 and 250 + 50
    // / 2 = 275. They stay the same at scale 2, since the render scale changes the picture and not
    // the place.
    EXPECT_TRUE(near(shot.getPixelAt(35, 35), juce::Colours::lime)) << describe(shot.getPixelAt(35, 35));
    EXPECT_TRUE(near(shot.getPixelAt(150, 35), juce::Colours::blue)) << describe(shot.getPixelAt(150, 35));
    EXPECT_TRUE(near(shot.getPixelAt(275, 35), juce::Colours::red)) << describe(shot.getPixelAt(275, 35));

    // Scale 2 loads the full-resolution image at the next link; state 1 shows the picture below.
    screen->surface.setRenderScale(2.0f);
    atlas->setInstanceState(1, states);
    atlas->setInstanceFrame({ 10, 10, 50, 50 }, 0.0f, square, 0, true, true, true);
    shot = drawn("picture-atlas-scale2.png");
    EXPECT_TRUE(near(shot.getPixelAt(35, 35), juce::Colours::red)) << describe(shot.getPixelAt(35, 35));
    EXPECT_TRUE(near(shot.getPixelAt(150, 35), juce::Colours::yellow)) << describe(shot.getPixelAt(150, 35));
    {
        // The render thread loads the texture, so its size is read under the render lock. A width
        // of 200 is the full image; the half copy would give 100.
        const KZ::ScopedRenderLock lock(screen->surface.getRenderLock());
        EXPECT_EQ(atlas->getAtlas().texture.getWidth(), 200);
    }
    screen.reset();
}

// The render scale stays the same throughout, so a reload triggered by a scale change alone would
// miss this case. The textures of the old context are gone with it.
TEST_F(PictureSurface, NewContextReloadsEveryPicture)
{
    const auto full = filled(100, 100, juce::Colours::orange);
    KZ::OGLTextureAtlasDescriptor d;
    d.name = "reload";
    auto element = std::make_unique<KZ::OpenGLMultiImage>(screen->surface, d, &full, nullptr);
    KZ::OpenGLMultiImageMeshDescriptor p;
    p.area = { 0, 0, 100, 100 };
    p.stateOffset = [](int) { return juce::Point<int>(); };
    const int id = element->addInstance(1, 0, {}, p, false);
    element->setInstanceFrame({ 20, 20, 60, 60 }, 0.0f, id, 0, true, true, true);
    screen->surface.addElement(std::move(element));
    EXPECT_TRUE(near(drawn("picture-reload-before.png").getPixelAt(50, 50), juce::Colours::orange));

    // Hide and show: the context goes and a new one comes at the same scale.
    screen->surface.removeFromDesktop();
    // The surface is back on the desktop after this, so the next drawn() skips its own show().
    screen->surface.addToDesktop(0);
    screen->surface.setVisible(true);
    const auto shot = drawn("picture-reload-after.png");
    EXPECT_TRUE(near(shot.getPixelAt(50, 50), juce::Colours::orange)) << describe(shot.getPixelAt(50, 50));
    screen.reset();
}

TEST_F(PictureSurface, SVGAndDrawingsAndOverlays)
{
    const auto drawable = testDrawing();
    KZ::OGLSVGDescriptor svgDescriptor;
    svgDescriptor.name = "svg";
    KZ::OGLShaderDescriptor values, plain;
    values.name = "values";
    values.useFloatValue = values.useFloatVec2 = values.useFloatVec3 = values.useFloatVec4 = true;
    // One instance per width of value: each turns its values into a colour.
    values.fragmentCode = [] {
        return juce::String("   if (sm == 0) color = vec4(floatV, 0.0, 0.0, 1.0);\n"
                            "   if (sm == 1) color = vec4(floatV2.x, floatV2.y, 0.0, 1.0);\n"
                            "   if (sm == 2) color = vec4(floatV3, 1.0);\n"
                            "   if (sm == 3) color = vec4(floatV4.xyz, floatV4.w);\n");
    };
    plain.name = "plain";
    plain.useOverlayColour = true;

    // The descriptor's type picks the class: the SVG descriptor gives an OpenGLSVG, the shader
    // descriptor an OpenGLDrawing. The casts below check this, because make() returns a base
    // pointer.
    const auto factory = KZ::OpenGLElementFactory::makeDefault();
    KZ::OpenGLResources resources;
    resources.drawable = drawable.get();
    auto svg = factory.make(screen->surface, svgDescriptor, resources);
    auto drawing = factory.make(screen->surface, values, {});
    auto fills = factory.make(screen->surface, plain, {});
    ASSERT_NE(dynamic_cast<KZ::OpenGLSVG*>(svg.get()), nullptr);
    ASSERT_NE(dynamic_cast<KZ::OpenGLDrawing*>(drawing.get()), nullptr);
    ASSERT_NE(fills, nullptr);

    const int s = svg->addInstance(1, 0, {}, {}, false);
    svg->setInstanceFrame({ 10, 10, 120, 60 }, 0.0f, s, 0, true, true, true);
    std::array<int, 4> ids {};
    for (int i = 0; i < 4; ++i)
    {
        ids[static_cast<size_t>(i)] = drawing->addInstance(1, 0, juce::Colours::black, {}, false);
        // The frames start at x 10, 50, 90 and 130 and are 30 wide, so their centres are at 25,
        // 65, 105 and 145, the points sampled below.
        drawing->setInstanceFrame({ 10.0 + 40.0 * i, 100, 30, 30 }, 0.0f, ids[static_cast<size_t>(i)], 0, true, true, true);
    }
    drawing->setInstanceFloat(1.0f, ids[0]);
    drawing->setInstanceFloatVec2(0.0f, 1.0f, ids[1]);
    drawing->setInstanceFloatVec3(0.0f, 0.0f, 1.0f, ids[2]);
    drawing->setInstanceFloatVec4(1.0f, 1.0f, 0.0f, 1.0f, ids[3]);
    const int fill = fills->addInstance(1, 0, juce::Colours::magenta, {}, false);
    const int overlaid = fills->addInstance(1, 0, juce::Colours::magenta, {}, false);
    fills->setInstanceFrame({ 200, 10, 50, 50 }, 0.0f, fill, 0, true, true, true);
    fills->setInstanceFrame({ 300, 10, 50, 50 }, 0.0f, overlaid, 0, true, true, true);
    // Opaque cyan hides the magenta beneath it. The other instance has the same colour and no
    // overlay, which shows that an overlay stays with its own instance.
    fills->setInstanceOverlayColour(juce::Colours::cyan, overlaid);
    screen->surface.addElement(std::move(svg));
    screen->surface.addElement(std::move(drawing));
    screen->surface.addElement(std::move(fills));

    const auto shot = drawn("picture-svg-drawings.png");
    // The SVG covers x 10 to 130 and its halves meet at 70, so 30 falls on the green and 110 on
    // the white.
    const std::vector<std::tuple<int, int, juce::Colour>> expected {
        { 30, 40, juce::Colours::lime },   { 110, 40, juce::Colours::white },  { 25, 115, juce::Colours::red },
        { 65, 115, juce::Colours::lime },  { 105, 115, juce::Colours::blue },  { 145, 115, juce::Colours::yellow },
        { 225, 35, juce::Colours::magenta }, { 325, 35, juce::Colours::cyan },
    };
    for (const auto& [x, y, colour] : expected)
        EXPECT_TRUE(near(shot.getPixelAt(x, y), colour)) << x << "," << y << ": " << describe(shot.getPixelAt(x, y));
    screen.reset();
}

// Both elements get the same frame, but just `turning` uses rotation, so the test shows how that
// flag changes the vertices. The geometry is built directly, without a context.
TEST(MultiImage, QuadsRegionsAndScalesFollowTheFrames)
{
    RecordingHost host(800, 600);
    const auto image = filled(2000, 1000, juce::Colours::black);
    KZ::OGLTextureAtlasDescriptor placed, centred;
    centred.useRotation = true;
    KZ::OpenGLMultiImage multi(host, placed, &image, nullptr), turning(host, centred, &image, nullptr);
    auto payload = [](float w, float h) {
        KZ::OpenGLMultiImageMeshDescriptor p;
        p.area = { 200, 100, w, h };
        p.stateOffset = [](int) { return juce::Point<int>(); };
        return p;
    };
    const int a = multi.addInstance(1, 0, {}, payload(20, 10), false);
    const int b = multi.addInstance(1, 0, {}, payload(20, 10), false);
    const int c = multi.addInstance(1, 0, {}, payload(80, 40), false);
    const int t = turning.addInstance(1, 0, {}, payload(20, 10), false);
    multi.setInstanceFrame({ 100, 50, 40, 20 }, 0.0f, a, 0, true, true, false);
    turning.setInstanceFrame({ 100, 50, 40, 20 }, 0.0f, t, 0, true, true, false);
    multi.setInstanceFrame({ 0, 0, 40, 20 }, 0.0f, c, 0, true, true, false);

    const auto quads = multi.buildMeshGeometry();
    // Three instances with four corners each. `b` has been given no frame and still counts.
    ASSERT_EQ(quads.vertices.size(), 12u);
    // World units start at the centre of the 800 x 600 surface, with y upwards and 150 pixels to a
    // unit. Left is (100 - 400) / 150 = -2, right (140 - 400) / 150 = -1.7333, top (300 - 50) /
    // 150 = 1.6667 and bottom (300 - 70) / 150 = 1.5333.
    EXPECT_NEAR(quads.vertices[0].position[0], -2.0f, 1e-4f);
    EXPECT_NEAR(quads.vertices[1].position[0], -1.7333f, 1e-4f);
    EXPECT_NEAR(quads.vertices[0].position[1], 1.6667f, 1e-4f);
    EXPECT_NEAR(quads.vertices[2].position[1], 1.5333f, 1e-4f);
    // The area starts at (200, 100) in a 2000 x 1000 image and is 20 wide: 200 / 2000 = 0.1, 1 -
    // 100 / 1000 = 0.9 and 220 / 2000 = 0.11.
    EXPECT_NEAR(quads.vertices[0].textureCoordinate[0], 0.1f, 1e-6f);
    EXPECT_NEAR(quads.vertices[0].textureCoordinate[1], 0.9f, 1e-6f);
    EXPECT_NEAR(quads.vertices[2].textureCoordinate[0], 0.11f, 1e-6f);
    // Corners run clockwise from the top left; the two triangles share the edge from corner 1 to
    // corner 3.
    EXPECT_EQ(std::vector<std::uint32_t>(quads.indices.begin(), quads.indices.begin() + 6),
              (std::vector<std::uint32_t> { 0, 1, 3, 1, 2, 3 }));
    // With rotation the quad is built around the origin, so that it turns about its own centre,
    // and the frame's position is not in the vertices: -20 / 150 = -0.1333 and -10 / 150 =
    // -0.0667.
    const auto spun = turning.buildMeshGeometry();
    EXPECT_NEAR(spun.vertices[0].position[0], -0.1333f, 1e-4f);
    EXPECT_NEAR(spun.vertices[2].position[1], -0.0667f, 1e-4f);

    // Frame twice the area gives scale 2; half the area gives 0.5.
    const KZ::ScopedRenderLock lock(host.getRenderLock());
    const auto scaleOf = [&](int id) {
        // The payload is a std::any, so the cast must name the exact type or it throws. The scale
        // is frame width over area width: 40 / 20 = 2 for `a`, 40 / 80 = 0.5 for `c`.
        return std::any_cast<KZ::OpenGLMultiImageMeshDescriptor>(multi.findInstance(id)->payload).scaleX;
    };
    EXPECT_FLOAT_EQ(scaleOf(a), 2.0f);
    EXPECT_FLOAT_EQ(scaleOf(c), 0.5f);
    // Regions are only appended: removing an instance keeps the indices of the others.
    multi.removeInstance(b, false);
    EXPECT_EQ(multi.getAtlas().regions.size(), 3u);
    EXPECT_EQ(std::any_cast<KZ::OpenGLMultiImageMeshDescriptor>(multi.findInstance(c)->payload).regionIndex, 2);
}

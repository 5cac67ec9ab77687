// The surface's render loop on a real context: what the elements draw, read
// back with glReadPixels, and how frames pace the editor's frame timer.
#include "framework/opengl/OpenGLMeshGroup.h"
#include "tests/framework/opengl/GeneratedQuadElement.h"
#include "tests/framework/opengl/OnScreenSurface.h"

#include <gtest/gtest.h>

#include <cmath>

#include <X11/Xlib.h>

extern "C" Display* glXGetCurrentDisplay();

namespace
{
// Channels within `tolerance` of the expected colour.
::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const int d = std::max({ std::abs(actual.getRed() - expected.getRed()), std::abs(actual.getGreen() - expected.getGreen()),
                             std::abs(actual.getBlue() - expected.getBlue()) });
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(false) << " instead of " << expected.toDisplayString(false);
}

KZ::OGLShaderDescriptor plainDescriptor()
{
    KZ::OGLShaderDescriptor d;
    d.name = "plain";
    d.useTranslation = true;
    d.useVisibility = true;
    d.useOverlayColour = true;
    d.blendSource = 770; // GL_SRC_ALPHA, as the editors' plain descriptors
    return d;
}

// A cube of half-size `half` pixels around the origin, one normal per face.
KZ::MeshGeometry cube(float half)
{
    KZ::MeshGeometry g;
    const float n[6][3] = { { 0, 0, 1 }, { 0, 0, -1 }, { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 } };
    for (const auto& face : n)
    {
        // Two axes across the face.
        const juce::Vector3D<float> normal(face[0], face[1], face[2]);
        const juce::Vector3D<float> u = std::abs(face[0]) > 0 ? juce::Vector3D<float>(0, 1, 0) : juce::Vector3D<float>(1, 0, 0);
        const auto v = normal ^ u;
        const auto first = static_cast<std::uint32_t>(g.vertices.size());
        for (const auto& [a, b] : { std::pair { -1.0f, -1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f }, { -1.0f, 1.0f } })
        {
            const auto p = (normal + u * a + v * b) * half;
            KZ::MeshVertex vertex;
            vertex.position[0] = p.x;
            vertex.position[1] = p.y;
            vertex.position[2] = p.z;
            vertex.normal[0] = normal.x;
            vertex.normal[1] = normal.y;
            vertex.normal[2] = normal.z;
            g.vertices.push_back(vertex);
        }
        for (const std::uint32_t k : { 0u, 1u, 2u, 0u, 2u, 3u })
            g.indices.push_back(first + k);
    }
    return g;
}
} // namespace

TEST(RenderLoop, PlainElementPlacesMovesHidesAndOverlaysItsQuads)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto descriptor = plainDescriptor();
    OnScreenSurface screen(300, 200);
    auto owned = std::make_unique<GeneratedQuadElement>(screen.surface, descriptor);
    auto& e = *owned;
    const int moved = e.addInstance(1, 0, juce::Colours::white, {}, false);
    const int hidden = e.addInstance(1, 0, juce::Colours::white, {}, false);
    const int red = e.addInstance(1, 0, juce::Colours::blue, {}, false);
    const int half = e.addInstance(1, 0, juce::Colours::blue, {}, false);
    e.setInstanceFrame({ 20, 20, 60, 40 }, 0.0f, moved, 0, true, true, true);
    e.setInstanceFrame({ 20, 120, 60, 40 }, 0.0f, hidden, 0, true, true, true);
    e.setInstanceFrame({ 200, 120, 60, 40 }, 0.0f, red, 0, true, true, true);
    e.setInstanceFrame({ 200, 20, 60, 40 }, 0.0f, half, 0, true, true, true);
    e.setInstanceOffset(100, 10, moved); // 100 right, 10 down
    e.setInstanceAlpha(0.0f, hidden);
    e.setInstanceOverlayColour(juce::Colours::red, red);
    e.setInstanceOverlayColour(juce::Colour(0, 255, 0).withAlpha(juce::uint8(128)), half);
    screen.surface.addElement(std::move(owned));
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(3));
    const auto shot = screen.readBack();
    ASSERT_TRUE(shot.isValid());
    saveArtifact(shot, "opengl-plain-element.png");

    EXPECT_TRUE(near(shot.getPixelAt(150, 50), juce::Colours::white));  // moved to (120, 30)
    EXPECT_TRUE(near(shot.getPixelAt(121, 31), juce::Colours::white));  // its corner
    EXPECT_TRUE(near(shot.getPixelAt(118, 50), juce::Colours::black));  // left of it
    EXPECT_TRUE(near(shot.getPixelAt(150, 72), juce::Colours::black));  // below it
    EXPECT_TRUE(near(shot.getPixelAt(50, 40), juce::Colours::black));   // where it was
    EXPECT_TRUE(near(shot.getPixelAt(50, 140), juce::Colours::black));  // invisible
    EXPECT_TRUE(near(shot.getPixelAt(230, 140), juce::Colours::red));   // opaque overlay
    EXPECT_TRUE(near(shot.getPixelAt(230, 40), juce::Colour(0, 128, 127), 3)); // half overlay over blue
    EXPECT_EQ(screen.surface.glErrors.load(), 0);
    EXPECT_TRUE(screen.surface.getElements().front()->getShaderError().isEmpty());
}

TEST(RenderLoop, FiveThousandInstancesDrawThroughTheUniformsTextureInOneCall)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    constexpr int columns = 80, rows = 64, cell = 5, count = 5000;
    KZ::OGLShaderDescriptor descriptor;
    descriptor.name = "many";
    descriptor.useTranslation = true;
    descriptor.useVisibility = true;
    descriptor.useUniformsTexture = true;
    descriptor.blendSource = 770;
    OnScreenSurface screen(columns * cell, rows * cell);
    auto owned = std::make_unique<GeneratedQuadElement>(screen.surface, descriptor);
    auto& e = *owned;
    auto colourOf = [](int i) { return juce::Colour(static_cast<juce::uint8>(i % 256), static_cast<juce::uint8>(40 + i / 256), 200); };
    for (int i = 0; i < count; ++i)
    {
        const int id = e.addInstance(1, 0, colourOf(i), {}, false);
        ASSERT_EQ(id, i);
        // The same 3 x 3 quad for all; only the translation from the texture row differs.
        e.setInstanceFrame({ 0, 0, 3, 3 }, 0.0f, id, 0, true, false, true);
        e.setInstanceOffset((i % columns) * cell + 1, (i / columns) * cell + 1, id);
    }
    {
        const KZ::ScopedRenderLock lock(screen.surface.getRenderLock());
        EXPECT_EQ(e.getUniformsTexture().getRowCount(), count);
        EXPECT_GE(e.getUniformsTexture().getCapacityRows(), count);
    }
    screen.surface.addElement(std::move(owned));
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(3));
    const auto shot = screen.readBack();
    ASSERT_TRUE(shot.isValid());
    saveArtifact(shot, "opengl-5000-instances.png");
    EXPECT_EQ(e.drawCalls.load(), 1);
    int wrong = 0;
    for (int i = 0; i < count; ++i)
    {
        const int x = (i % columns) * cell, y = (i / columns) * cell;
        if (! near(shot.getPixelAt(x + 2, y + 2), colourOf(i), 1) || ! near(shot.getPixelAt(x + 4, y + 4), juce::Colours::black, 1))
            if (wrong++ < 5)
                ADD_FAILURE() << "instance " << i << ": " << shot.getPixelAt(x + 2, y + 2).toDisplayString(false);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(screen.surface.glErrors.load(), 0);
}

TEST(RenderLoop, MeshGroupLightsACubeDiffuselyWithDepth)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    KZ::OGLMeshGroupDescriptor descriptor;
    descriptor.name = "meshes";
    descriptor.useRotation = true;
    descriptor.useScale = true;
    descriptor.useVisibility = true;
    descriptor.useLighting = true;
    OnScreenSurface screen(300, 300);
    auto owned = std::make_unique<KZ::OpenGLMeshGroup>(screen.surface, descriptor);
    auto& group = *owned;
    const int id = group.addInstance(1, 0, juce::Colours::red, {}, false);
    group.setInstanceMesh(cube(60.0f), id);
    screen.surface.addElement(std::move(owned));
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(3));

    struct Case
    {
        const char* name;
        float turnY;              // degrees about y
        juce::Vector3D<float> light; // pixels
        std::vector<std::pair<juce::Point<int>, int>> redAt; // expected red channel
    };
    const int cosine45 = juce::roundToInt(255 * std::sqrt(0.5));
    const Case cases[] = {
        // Facing the light: the front face at full colour; outside it the cleared background.
        { "front face lit", 0.0f, { 0, 0, 3000 }, { { { 150, 150 }, 255 }, { { 185, 120 }, 255 }, { { 10, 10 }, 0 } } },
        // Two faces at 45 degrees, each at cos 45; the faces behind them stay hidden.
        { "turned 45 degrees", 45.0f, { 0, 0, 3000 }, { { { 120, 150 }, cosine45 }, { { 180, 150 }, cosine45 } } },
        // A light behind the cube leaves the faces we see dark.
        { "lit from behind", 0.0f, { 0, 0, -3000 }, { { { 150, 150 }, 0 } } },
        // A twice larger scale reaches further out.
        { "scaled", 0.0f, { 0, 0, 3000 }, { { { 150, 150 }, 255 }, { { 270, 150 }, 255 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        group.setInstanceRotationY(c.turnY, id);
        group.setLightPosition(c.light.x, c.light.y, c.light.z);
        group.setInstanceScale(std::string(c.name) == "scaled" ? 2.0f : 1.0f, 1.0f, 1.0f, id);
        ASSERT_TRUE(screen.waitForFrames(2));
        const auto shot = screen.readBack();
        ASSERT_TRUE(shot.isValid());
        saveArtifact(shot, juce::String("opengl-mesh-cube-") + juce::String(c.name).replaceCharacter(' ', '-') + ".png");
        for (const auto& [point, expected] : c.redAt)
        {
            const auto pixel = shot.getPixelAt(point.x, point.y);
            EXPECT_NEAR(pixel.getRed(), expected, 8) << point.toString();
            EXPECT_EQ(pixel.getGreen(), 0) << point.toString();
        }
    }
    EXPECT_EQ(screen.surface.glErrors.load(), 0);
}

namespace
{
// The editor's frame timer as it meets the surface: a 5 ms timer whose tick
// runs only while a context is active and a frame was rendered since the last
// tick. Each tick notes how many frames the surface had rendered.
class PacedTimer : public juce::Timer
{
public:
    explicit PacedTimer(KZ::OpenGLComponent& s) : surface(s) {}
    void timerCallback() override
    {
        if (! surface.contextActive.load() || ! surface.frameRendered.exchange(false))
            return;
        framesAtTicks.push_back(surface.framesRendered.load());
    }
    KZ::OpenGLComponent& surface;
    std::vector<int> framesAtTicks;
};
} // namespace

TEST(RenderLoop, TheFrameTimerTicksAtMostOncePerRenderedFrame)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto descriptor = plainDescriptor();
    OnScreenSurface screen(200, 100);
    auto owned = std::make_unique<GeneratedQuadElement>(screen.surface, descriptor);
    const int id = owned->addInstance(1, 0, juce::Colours::white, {}, false);
    owned->setInstanceFrame({ 10, 10, 50, 50 }, 0.0f, id, 0, true, true, true);
    screen.surface.addElement(std::move(owned));
    // Frames slower than the timer, so an ungated timer would tick several times per frame.
    screen.onRenderThread = [] { juce::Thread::sleep(20); };

    PacedTimer timer(screen.surface);
    timer.startTimer(5);
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(timer.framesAtTicks.empty()) << "ticked before any context existed";

    screen.show();
    ASSERT_TRUE(screen.waitForFrames(20));
    const auto& ticks = timer.framesAtTicks;
    ASSERT_GE(ticks.size(), 5u);
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GT(ticks[i], ticks[i - 1]) << "two ticks in one frame at tick " << i;
    // The rendered flag starts set, so one tick may come before the first frame.
    EXPECT_LE(static_cast<int>(ticks.size()), screen.surface.framesRendered.load() + 1);

    // Suspended rendering draws nothing, however much asks for frames, and so
    // pauses the timer too; resuming draws what was asked for meanwhile.
    EXPECT_TRUE(screen.surface.suspendRendering());
    EXPECT_FALSE(screen.surface.suspendRendering()) << "suspended already";
    pumpUntil([] { return false; }, 100); // a frame under way ends
    const int frames = screen.surface.framesRendered.load();
    const size_t ticksBefore = ticks.size();
    for (int i = 0; i < 5; ++i)
    {
        screen.surface.requestFrame();
        pumpUntil([] { return false; }, 60);
    }
    EXPECT_EQ(screen.surface.framesRendered.load(), frames);
    EXPECT_LE(ticks.size(), ticksBefore + 1);
    screen.surface.resumeRendering();
    ASSERT_TRUE(pumpUntil([&] { return screen.surface.framesRendered.load() > frames; }));
    ASSERT_TRUE(screen.waitForFrames(5));
    EXPECT_GT(ticks.size(), ticksBefore + 1);
    timer.stopTimer();
    screen.onRenderThread = {};
}

TEST(RenderLoop, AClickAlreadyReadOffTheSocketStillReachesItsComponent)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    struct Pad : juce::Component
    {
        void mouseDown(const juce::MouseEvent&) override { ++clicks; }
        int clicks = 0;
    };
    OnScreenSurface screen(200, 200);
    Pad pad;
    pad.setBounds(50, 50, 100, 100);
    screen.surface.addAndMakeVisible(pad);
    std::atomic<Display*> toolkit { nullptr };
    screen.onRenderThread = [&toolkit] { toolkit.store(glXGetCurrentDisplay()); };
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(2));
    ASSERT_NE(toolkit.load(), nullptr);
    // The buffer swap's round trip on the render thread does this between
    // two looks of the toolkit's: the click comes off the socket into the
    // connection's queue, and no more data comes after it.
    ASSERT_TRUE(TestHost::clickScreenAt(pad.getScreenBounds().getCentre()));
    XSync(toolkit.load(), False);
    ASSERT_GT(XEventsQueued(toolkit.load(), QueuedAlready), 0);
    EXPECT_TRUE(pumpUntil([&] { return pad.clicks == 1; }, 2000)) << pad.clicks;
    screen.onRenderThread = {};
}

TEST(RenderLoop, HidingAndShowingDrawsTheSamePictureAgain)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    // One element of each storage: uniform arrays, the uniforms texture, a lit mesh group with data.
    const auto arrays = plainDescriptor();
    auto textured = plainDescriptor();
    textured.name = "textured";
    textured.useUniformsTexture = true;
    textured.useDataTexture = true;
    KZ::OGLMeshGroupDescriptor meshes;
    meshes.name = "meshes";
    meshes.useRotation = true;
    meshes.useLighting = true;
    OnScreenSurface screen(300, 300);
    auto first = std::make_unique<GeneratedQuadElement>(screen.surface, arrays);
    auto second = std::make_unique<GeneratedQuadElement>(screen.surface, textured);
    auto group = std::make_unique<KZ::OpenGLMeshGroup>(screen.surface, meshes);
    int id = first->addInstance(1, 0, juce::Colours::yellow, {}, false);
    first->setInstanceFrame({ 10, 10, 80, 40 }, 0.0f, id, 0, true, true, true);
    id = second->addInstance(1, 0, juce::Colours::cyan, {}, false);
    second->setInstanceFrame({ 200, 240, 80, 40 }, 0.0f, id, 0, true, true, true);
    second->setInstanceOverlayColour(juce::Colours::magenta.withAlpha(0.5f), id);
    const std::vector<float> data(100, 0.5f);
    second->setData(data.data(), static_cast<int>(data.size()));
    id = group->addInstance(1, 0, juce::Colours::orange, {}, false);
    group->setInstanceMesh(cube(50.0f), id);
    group->setInstanceRotationY(30.0f, id);
    screen.surface.addElement(std::move(first));
    screen.surface.addElement(std::move(second));
    screen.surface.addElement(std::move(group));
    // The message thread hears of every new context (the editor raises its resize corner then).
    int created = 0;
    screen.surface.onContextCreated = [&] {
        EXPECT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
        ++created;
    };
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(3));
    const auto before = screen.readBack();
    ASSERT_TRUE(before.isValid());
    saveArtifact(before, "opengl-before-hide.png");

    // Hiding closes the context (every element drops its GL objects); showing makes a new one.
    screen.surface.setVisible(false);
    ASSERT_TRUE(pumpUntil([&] { return ! screen.surface.contextActive.load(); }));
    screen.surface.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return screen.surface.contextsCreated.load() == 2; }));
    ASSERT_TRUE(screen.waitForFrames(3));
    const auto after = screen.readBack();
    ASSERT_TRUE(after.isValid());
    EXPECT_TRUE(pumpUntil([&] { return created == 2; }, 5000)) << created;
    saveArtifact(after, "opengl-after-show.png");

    int differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt(x, y) == after.getPixelAt(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    {
        const KZ::ScopedRenderLock lock(screen.surface.getRenderLock());
        const auto& again = *screen.surface.findElement("textured");
        EXPECT_NE(again.getUniformsTexture().getTextureId(), 0u);
        EXPECT_NE(again.getDataTexture().getTextureId(), 0u);
    }
    // Not a blank picture either: all three elements are there.
    EXPECT_TRUE(near(before.getPixelAt(50, 30), juce::Colours::yellow));
    EXPECT_GT(before.getPixelAt(150, 150).getRed(), 100);
    EXPECT_GT(before.getPixelAt(240, 260).getRed(), 100);
    EXPECT_EQ(screen.surface.glErrors.load(), 0);
}

TEST(RenderLoop, ColourIsClearedOnlyAfterASizeChange)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto descriptor = plainDescriptor();
    OnScreenSurface screen(200, 100);
    auto owned = std::make_unique<GeneratedQuadElement>(screen.surface, descriptor);
    auto& e = *owned;
    const int id = e.addInstance(1, 0, juce::Colours::white, {}, false);
    e.setInstanceFrame({ 10, 10, 40, 40 }, 0.0f, id, 0, true, true, true);
    screen.surface.addElement(std::move(owned));
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(4));

    // The elements together repaint the surface; a moved quad leaves its old pixels.
    e.setInstanceOffset(100, 0, id);
    ASSERT_TRUE(screen.waitForFrames(4));
    auto shot = screen.readBack();
    ASSERT_TRUE(shot.isValid());
    EXPECT_TRUE(near(shot.getPixelAt(30, 30), juce::Colours::white));
    EXPECT_TRUE(near(shot.getPixelAt(130, 30), juce::Colours::white));

    // A new size clears.
    screen.surface.setSize(220, 100);
    ASSERT_TRUE(screen.waitForFrames(4));
    shot = screen.readBack();
    ASSERT_TRUE(shot.isValid());
    saveArtifact(shot, "opengl-cleared-after-resize.png");
    EXPECT_TRUE(near(shot.getPixelAt(30, 30), juce::Colours::black));
    EXPECT_TRUE(near(shot.getPixelAt(130, 30), juce::Colours::white));
}

TEST(RenderLoop, ARequestedRebuildRestacksTheInstancesByLayerOnce)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const auto descriptor = plainDescriptor();
    OnScreenSurface screen(100, 100);
    auto owned = std::make_unique<GeneratedQuadElement>(screen.surface, descriptor);
    auto& e = *owned;
    std::atomic<int> changes { 0 }; // counted on the render thread
    KZ::Receiver receiver;
    e.instancesChanged.connect(&receiver, [&] { ++changes; });
    const int top = e.addInstance(1, 1, juce::Colours::red, {}, false);
    const int bottom = e.addInstance(1, 0, juce::Colours::green, {}, false);
    for (const int id : { top, bottom })
        e.setInstanceFrame({ 20, 20, 60, 60 }, 0.0f, id, 0, true, true, true);
    screen.surface.addElement(std::move(owned));
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(3));
    // Drawn in the order added until the instances are re-stacked.
    EXPECT_TRUE(near(screen.readBack().getPixelAt(50, 50), juce::Colours::green));
    EXPECT_EQ(changes.load(), 0);

    screen.surface.requestRebuild();
    ASSERT_TRUE(screen.waitForFrames(3));
    EXPECT_TRUE(near(screen.readBack().getPixelAt(50, 50), juce::Colours::red));
    EXPECT_EQ(changes.load(), 1);
}

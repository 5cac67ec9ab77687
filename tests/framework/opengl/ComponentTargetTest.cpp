// Snapshots of toolkit components drawn through a component target.
#include "framework/opengl/OpenGLComponentTarget.h"
#include "tests/framework/opengl/OnScreenSurface.h"
#include "tests/framework/opengl/RecordingHost.h"

#include <gtest/gtest.h>

namespace
{
KZ::OpenGLComponentTargetDescriptor request(float w, float h, const juce::String& name = {})
{
    KZ::OpenGLComponentTargetDescriptor p;
    p.area = { 0.0f, 0.0f, w, h };
    p.name = name;
    return p;
}

// Paints white with black text and a one-pixel black rule at x = 10, or a flat colour.
class Painted : public juce::Component
{
public:
    explicit Painted(juce::Colour flat = juce::Colours::transparentBlack) : flat(flat) {}

    void paint(juce::Graphics& g) override
    {
        if (! flat.isTransparent())
        {
            g.fillAll(flat);
            return;
        }
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::black);
        g.fillRect(10, 0, 1, getHeight());
        g.setFont(juce::Font(20.0f));
        g.drawText("Level 3", getLocalBounds().withTrimmedLeft(16), juce::Justification::centredLeft);
    }

private:
    juce::Colour flat;
};
} // namespace

TEST(ComponentTarget, SharedAreasRepacksAndRemoval)
{
    RecordingHost host(400, 300);
    KZ::OGLTargetDescriptor d;
    KZ::OpenGLComponentTarget target(host, d);
    int emitted = 0;
    KZ::Receiver listener;
    target.atlasChanged.connect(&listener, [&] { ++emitted; });

    const int own = target.addInstance(1, 0, {}, request(100, 50), false);
    target.updateComponentImage(own, {});
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(target.atlasImage.getWidth(), 100);
    EXPECT_EQ(target.atlasImage.getHeight(), 50);

    // Two instances of one name share one area.
    const int a = target.addInstance(1, 0, {}, request(64, 64, "knob"), false);
    const int b = target.addInstance(1, 0, {}, request(64, 64, "knob"), false);
    target.updateComponentImage(a, "knob");
    EXPECT_EQ(emitted, 2);
    target.updateComponentImage(b, "knob");
    EXPECT_EQ(emitted, 2); // a known name only copies the area
    EXPECT_EQ(target.getInstanceBounds(a), target.getInstanceBounds(b));
    EXPECT_FALSE(target.getInstanceBounds(a).intersects(target.getInstanceBounds(own)));
    target.updateComponentImage(-1, "knob");
    EXPECT_EQ(emitted, 2);

    // Removing one sharer leaves the area; removing the own area repacks without it.
    target.removeInstance(a, false);
    EXPECT_EQ(emitted, 2);
    target.removeInstance(own, false);
    EXPECT_EQ(emitted, 3);
    EXPECT_EQ(target.atlasImage.getWidth(), 64);
    EXPECT_EQ(target.getComponentAreas().count("knob"), 1u);
    EXPECT_TRUE(target.getInstanceBounds(12345).isEmpty());
}

TEST(ComponentTarget, RemovingTheLastAreaKeepsTheOldAtlas)
{
    RecordingHost host(400, 300);
    KZ::OGLTargetDescriptor d;
    KZ::OpenGLComponentTarget target(host, d);
    int emitted = 0;
    KZ::Receiver listener;
    target.atlasChanged.connect(&listener, [&] { ++emitted; });
    const int id = target.addInstance(1, 0, {}, request(30, 20), false);
    target.updateComponentImage(-1, {});
    target.removeInstance(id, false);
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(target.atlasImage.getWidth(), 30);
}

// An editor building or closing its elements holds a deferral: the target
// packs once at the end, to the areas the same steps one by one give.
TEST(ComponentTarget, DeferredRepacksPackOnceToTheSameAreas)
{
    RecordingHost host(400, 300);
    KZ::OGLTargetDescriptor d;
    KZ::OpenGLComponentTarget direct(host, d), deferred(host, d);
    int emitted = 0;
    KZ::Receiver listener;
    deferred.atlasChanged.connect(&listener, [&] { ++emitted; });

    const std::vector<KZ::OpenGLComponentTargetDescriptor> requests {
        request(100, 50), request(64, 64, "knob"), request(30, 200), request(64, 64, "knob"), request(12, 9),
    };
    std::vector<int> directIds, deferredIds;
    for (const auto& r : requests)
    {
        directIds.push_back(direct.addInstance(1, 0, {}, r, false));
        direct.updateComponentImage(directIds.back(), r.name);
    }
    {
        const KZ::OpenGLComponentTarget::RepackDeferral outer(deferred);
        {
            const KZ::OpenGLComponentTarget::RepackDeferral inner(deferred);
            for (const auto& r : requests)
            {
                deferredIds.push_back(deferred.addInstance(1, 0, {}, r, false));
                deferred.updateComponentImage(deferredIds.back(), r.name);
            }
        }
        EXPECT_EQ(emitted, 0); // the outer deferral still holds
        // Painting waits for the repack, which paints everything again: a
        // client asking first prepares no picture meanwhile.
        EXPECT_TRUE(deferred.isRepackPending());
        EXPECT_FALSE(direct.isRepackPending());
        deferred.paintIntoInstance(deferredIds[0], [](juce::Graphics& g, juce::Rectangle<int> area) {
            g.setColour(juce::Colours::red);
            g.fillRect(area);
        });
        EXPECT_FALSE(deferred.atlasImageDirty.load());
    }
    EXPECT_EQ(emitted, 1);
    EXPECT_FALSE(deferred.isRepackPending());
    EXPECT_EQ(deferred.atlasImage.getBounds(), direct.atlasImage.getBounds());
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(deferred.getInstanceBounds(deferredIds[i]), direct.getInstanceBounds(directIds[i])) << i;
    deferred.paintIntoInstance(deferredIds[0], [](juce::Graphics& g, juce::Rectangle<int> area) {
        g.setColour(juce::Colours::red);
        g.fillRect(area);
    });
    EXPECT_TRUE(deferred.atlasImageDirty.load());

    // Closing: removals under a deferral pack once, to what removing one by one leaves.
    {
        const KZ::OpenGLComponentTarget::RepackDeferral closing(deferred);
        for (const int id : { 0, 2 })
            deferred.removeInstance(deferredIds[static_cast<size_t>(id)], false);
    }
    for (const int id : { 0, 2 })
        direct.removeInstance(directIds[static_cast<size_t>(id)], false);
    EXPECT_EQ(emitted, 2);
    EXPECT_EQ(deferred.atlasImage.getBounds(), direct.atlasImage.getBounds());
    for (const size_t i : { 1u, 3u, 4u })
        EXPECT_EQ(deferred.getInstanceBounds(deferredIds[i]), direct.getInstanceBounds(directIds[i])) << i;

    // Nothing asked for a repack: none, and no signal.
    {
        const KZ::OpenGLComponentTarget::RepackDeferral idle(deferred);
        deferred.updateComponentImage(deferredIds[1], "knob");
    }
    EXPECT_EQ(emitted, 2);
}

// A snapshot painted again without a change (an idle tick) uploads nothing
// and asks for no frame; a changed one does both.
TEST(ComponentTarget, RepaintingTheSamePictureAsksForNothing)
{
    RecordingHost host(400, 300);
    KZ::OGLTargetDescriptor d;
    KZ::OpenGLComponentTarget target(host, d);
    const int id = target.addInstance(1, 0, {}, request(40, 20), false);
    target.updateComponentImage(id, {});
    const auto paint = [&](juce::Colour colour) {
        target.paintIntoInstance(id, [colour](juce::Graphics& g, juce::Rectangle<int> area) {
            g.setColour(colour);
            g.fillRect(area.reduced(2));
        });
    };
    paint(juce::Colours::red);
    EXPECT_TRUE(target.atlasImageDirty.exchange(false));
    host.framesRequested = 0;
    paint(juce::Colours::red);
    EXPECT_FALSE(target.atlasImageDirty.load());
    EXPECT_EQ(host.framesRequested.load(), 0);
    paint(juce::Colours::blue);
    EXPECT_TRUE(target.atlasImageDirty.load());
    EXPECT_GE(host.framesRequested.load(), 1);
}

// A new atlas is taken as clear until something changes it: what a paint
// changes is still marked for upload, and only then.
TEST(ComponentTarget, PaintsIntoANewAtlasMarkExactlyTheirChanges)
{
    RecordingHost host(400, 300);
    KZ::OGLTargetDescriptor d;
    KZ::OpenGLComponentTarget target(host, d);
    const int own = target.addInstance(1, 0, {}, request(40, 20), false);
    target.updateComponentImage(own, {});
    const int knobA = target.addInstance(1, 0, {}, request(30, 30, "knob"), false);
    target.updateComponentImage(knobA, "knob");
    const int knobB = target.addInstance(1, 0, {}, request(30, 30, "knob"), false);
    target.updateComponentImage(knobB, "knob");
    const auto paint = [&](int id, juce::Colour colour) {
        target.paintIntoInstance(id, [colour](juce::Graphics& g, juce::Rectangle<int> area) {
            if (! colour.isTransparent())
                g.fillAll(colour);
            juce::ignoreUnused(area);
        });
        return target.atlasImageDirty.exchange(false);
    };
    const auto pixel = [&](int id) {
        const auto area = target.getInstanceBounds(id);
        return target.atlasImage.getPixelAt(area.getX() + 3, area.getY() + 3);
    };
    const auto clear = juce::Colours::transparentBlack;
    for (const int round : { 0, 1 })
    {
        SCOPED_TRACE(round);
        if (round == 1)
            target.updateComponentImage(-1, {}); // a repack: a new, clear atlas
        EXPECT_FALSE(paint(own, clear));
        EXPECT_TRUE(paint(own, juce::Colours::red));
        EXPECT_EQ(pixel(own), juce::Colours::red);
        EXPECT_FALSE(paint(own, juce::Colours::red));
        EXPECT_TRUE(paint(own, clear)); // painted over with nothing: a change
        EXPECT_TRUE(paint(knobA, juce::Colours::blue));
        EXPECT_FALSE(paint(knobB, juce::Colours::blue)); // the shared area holds it already
        EXPECT_TRUE(paint(knobB, clear));
        EXPECT_FALSE(paint(knobA, clear));
        EXPECT_TRUE(paint(own, juce::Colours::green));
        EXPECT_EQ(pixel(own), juce::Colours::green);
    }
}

namespace
{
bool isBlue(juce::Colour c)
{
    return c.getBlue() > 120 && c.getRed() < 110 && c.getGreen() < 110;
}
} // namespace

TEST(ComponentTargetOnDisplay, SnapshotsStaySharpAndInTheirAreasAtEveryScale)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    KZ::OGLTargetDescriptor d;
    d.name = "target";
    OnScreenSurface screen(300, 200);
    auto owned = std::make_unique<KZ::OpenGLComponentTarget>(screen.surface, d);
    auto& target = *owned;
    screen.surface.addElement(std::move(owned));

    Painted text, blue(juce::Colours::blue), red(juce::Colours::red);
    for (auto* c : { &text, &blue, &red })
        c->setSize(120, 40);
    KZ::ComponentSnapshot textShot(target, text), blueShot(target, blue), redShot(target, red);
    textShot.setFrame({ 10, 10, 120, 40 });
    blueShot.setFrame({ 10, 80, 120, 40 });
    redShot.setFrame({ 150, 80, 120, 40 });
    screen.show();

    for (const float scale : { 1.0f, 2.0f, 2.5f })
    {
        SCOPED_TRACE(scale);
        screen.surface.setRenderScale(scale);
        // Scale changes repack, so the areas fit the new scale.
        target.updateComponentImage(-1, {});
        const auto area = target.getInstanceBounds(textShot.getInstanceId());
        EXPECT_EQ(area.getWidth(), static_cast<int>(std::ceil(240.0f * std::max(2.0f, scale) / 2.0f)));

        // Sharp: the snapshot is painted at the render scale; the one-pixel
        // rule lands s pixels wide at 10 s.
        {
            const KZ::ScopedRenderLock lock(screen.surface.getRenderLock());
            const auto& atlas = target.atlasImage;
            const int ruleX = area.getX() + static_cast<int>(10.5f * scale);
            const int y = area.getY() + static_cast<int>(20 * scale);
            EXPECT_LT(atlas.getPixelAt(ruleX, y).getBrightness(), 0.3f);
            EXPECT_GT(atlas.getPixelAt(area.getX() + static_cast<int>(std::floor(8 * scale)), y).getBrightness(), 0.9f);
            EXPECT_GT(atlas.getPixelAt(area.getX() + static_cast<int>(std::ceil(12 * scale)), y).getBrightness(), 0.9f);
        }

        ASSERT_TRUE(screen.waitForFrames(3));
        const auto shot = screen.readBack();
        ASSERT_TRUE(shot.isValid());
        saveArtifact(shot, "component-target-scale" + juce::String(scale, 1) + ".png");
        EXPECT_EQ(screen.surface.glErrors.load(), 0);

        // No neighbour bleeds in: the text snapshot holds white, black and
        // grey only; the flat ones only their own colour.
        int dark = 0, foreign = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 130; ++x)
            {
                const auto c = shot.getPixelAt(x, y);
                dark += c.getBrightness() < 0.3f ? 1 : 0;
                foreign += std::abs(c.getRed() - c.getBlue()) > 40 || std::abs(c.getRed() - c.getGreen()) > 40 ? 1 : 0;
            }
        EXPECT_EQ(foreign, 0);
        EXPECT_GT(dark, 60); // the rule and the text are there
        EXPECT_LT(dark, 1500);
        for (int y = 82; y < 118; y += 4)
            for (int x = 12; x < 128; x += 4)
            {
                EXPECT_TRUE(isBlue(shot.getPixelAt(x, y))) << x << "," << y;
                const auto r = shot.getPixelAt(x + 140, y);
                EXPECT_TRUE(r.getRed() > 200 && r.getBlue() < 60) << x + 140 << "," << y;
            }
        // The rule on screen: one logical pixel at x = 20.
        EXPECT_LT(shot.getPixelAt(20, 15).getBrightness(), 0.5f);
        EXPECT_GT(shot.getPixelAt(17, 15).getBrightness(), 0.8f);
    }

    // A new context uploads the atlas again.
    screen.surface.removeFromDesktop();
    screen.show();
    ASSERT_TRUE(screen.waitForFrames(3));
    const auto again = screen.readBack();
    ASSERT_TRUE(again.isValid());
    EXPECT_TRUE(isBlue(again.getPixelAt(70, 100)));
    EXPECT_GT(again.getPixelAt(100, 15).getBrightness(), 0.9f);
}

// The main editor's resources: every descriptor with its kind, features and
// picture, the fixed-size hosts, and the panner grid, meter bar and knob arc
// codes drawn on the display.
#include "framework/opengl/OpenGLDrawing.h"
#include "framework/opengl/OpenGLElementFactory.h"
#include "plugin/editor/frame/MainAtlases.h"
#include "plugin/editor/frame/MainFrameDescription.h"
#include "plugin/editor/frame/MainGUIResources.h"
#include "plugin/editor/frame/MainPictures.h"
#include "tests/framework/opengl/OnScreenSurface.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Sorts the descriptors by their concrete class; plain means none of the three special classes
// matched.
enum class Kind
{
    atlas,
    labels,
    plain,
    meshes
};

// Tests the runtime type in a fixed order and takes the first match. A descriptor of a subclass
// not tried here is reported as plain, so a new kind of descriptor needs its own cast before the
// final return.
Kind kindOf(const KZ::OGLShaderDescriptor& d)
{
    if (dynamic_cast<const KZ::OGLTextureAtlasDescriptor*>(&d) != nullptr)
        return Kind::atlas;
    if (dynamic_cast<const KZ::OGLTargetDescriptor*>(&d) != nullptr)
        return Kind::labels;
    if (dynamic_cast<const KZ::OGLMeshGroupDescriptor*>(&d) != nullptr)
        return Kind::meshes;
    return Kind::plain;
}

// Turns the feature switches into a set of short names, so that a comparison ignores their order
// and a failure prints readable names. A switch reaches the tests only through the table below:
// one that is added to the descriptor must be added here too, or the expected sets cannot cover
// it.
std::set<std::string> flagsOf(const KZ::OGLShaderDescriptor& d)
{
    std::set<std::string> f;
    const std::pair<bool, const char*> all[] = {
        { d.useTranslation, "translation" },     { d.useRotation, "rotation" },
        { d.useScale, "scale" },                 { d.useVisibility, "visibility" },
        { d.useClipWindow, "clip" },             { d.useOverlayColour, "overlay" },
        { d.useReplacementColour, "replace" },   { d.useUniformsTexture, "uniforms" },
        { d.useDataTexture, "data" },            { d.useFloatValue, "float" },
        { d.useScreenPosition, "screen" },       { d.useFloatVec2, "vec2" },
        { d.useFloatVec3, "vec3" },              { d.useFloatVec4, "vec4" },
        { d.useFadeAlpha, "fade" },              { d.useBounds, "bounds" },
        { d.useLighting, "lighting" },
    };
    for (const auto& [on, name] : all)
        if (on)
            f.insert(name);
    return f;
}

struct Expected
{
    const char* name;
    Kind kind;
    std::set<std::string> flags;
};

// The order of the rows is part of the expectation, because the test compares them with the
// description index by index. The table is built once, on the first call, so the returned
// reference stays valid for the whole run.
const std::vector<Expected>& expectedDescriptors()
{
    static const std::vector<Expected> table = {
        { "background", Kind::atlas, {} },
        { "RevBack", Kind::atlas, { "visibility" } },
        { "SrcBack", Kind::atlas, { "visibility", "clip" } },
        { "KnobS", Kind::atlas, { "visibility" } },
        { "Knob360", Kind::atlas, { "visibility" } },
        { "KnobL", Kind::atlas, { "visibility" } },
        { "painter0", Kind::plain, { "translation", "visibility", "clip", "overlay", "uniforms", "screen" } },
        { "pannerback", Kind::plain, { "visibility", "vec4", "bounds" } },
        { "sourcenums", Kind::atlas, { "translation", "rotation", "visibility", "replace", "uniforms" } },
        { "gui", Kind::atlas, { "translation", "rotation", "visibility", "clip", "overlay", "uniforms", "fade" } },
        { "dlabels", Kind::labels, { "translation", "visibility" } },
        { "blabels", Kind::labels, { "translation", "visibility", "clip", "uniforms" } },
        { "metering", Kind::plain, { "translation", "visibility", "clip", "uniforms", "screen", "vec4" } },
        { "sliderarc", Kind::plain, { "visibility", "screen", "vec3", "vec4" } },
        { "painter", Kind::plain, { "translation", "visibility", "clip", "overlay", "replace", "uniforms", "screen" } },
        { "gui2", Kind::atlas, { "translation", "rotation", "visibility", "uniforms", "fade" } },
        { "resize", Kind::atlas, {} },
        { "pannerBMeshes", Kind::meshes, { "translation", "rotation", "scale", "visibility", "clip" } },
        { "pannerMeshes", Kind::meshes,
          { "translation", "rotation", "scale", "visibility", "clip", "overlay", "uniforms", "lighting" } },
        { "hlabels", Kind::labels, { "translation", "visibility", "fade" } },
        { "auth", Kind::atlas, { "translation", "visibility" } },
    };
    return table;
}
} // namespace

TEST(MainResources, DescriptorsInDrawingOrderWithTheirKindsFeaturesAndBlending)
{
    KZ::GUIDescription description;
    MainGUIResources::addResourceDescriptors(description, MainPictures::get);
    const auto& expected = expectedDescriptors();
    // Both size checks are fatal because the loop below indexes the two lists with the same
    // counter, and a shorter description would be read past its end.
    ASSERT_EQ(description.descriptors.size(), expected.size());
    ASSERT_EQ(static_cast<int>(expected.size()), MainGUIResources::numDescriptors);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& d = *description.descriptors[i];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(kindOf(d), expected[i].kind);
        EXPECT_EQ(flagsOf(d), expected[i].flags);
        // Shapes and meshes expect the source factor 770 while atlases and labels expect 1; the
        // destination factor is the same for every kind.
        const bool straightColours = expected[i].kind == Kind::plain || expected[i].kind == Kind::meshes;
        EXPECT_EQ(d.blendSource, straightColours ? 770 : 1);
        EXPECT_EQ(d.blendDestination, 771);
        // Being plain is not enough to carry fragment code: "painter" and "painter0" are plain too
        // and must come without it.
        EXPECT_EQ(static_cast<bool>(d.fragmentCode),
                  d.name == "pannerback" || d.name == "metering" || d.name == "sliderarc");
        if (const auto* atlas = dynamic_cast<const KZ::OGLTextureAtlasDescriptor*>(&d))
        {
            EXPECT_EQ(atlas->linearFiltering, d.name != "auth");
        }
    }

    // The speaker rows' text areas, and no others, in "blabels".
    const auto* rows = dynamic_cast<const KZ::OGLTargetDescriptor*>(description.findDescriptor("blabels"));
    // Fatal, since the pointer is dereferenced from here on; it is null both for a missing
    // descriptor and for one that is not a label target.
    ASSERT_NE(rows, nullptr);
    // 64 rows with three areas each, azimuth, elevation and name, make 192.
    EXPECT_EQ(rows->componentAreas.size(), 192u);
    // The step of 21 visits rows 0, 21, 42 and 63, so the first and the last row are both among
    // the samples.
    for (int n = 0; n < 64; n += 21)
    {
        EXPECT_EQ(rows->componentAreas.at("sschannelazi" + juce::String(n)), juce::Rectangle<float>(0, 0, 80, 40));
        EXPECT_EQ(rows->componentAreas.at("sschannelele" + juce::String(n)), juce::Rectangle<float>(0, 0, 80, 40));
        EXPECT_EQ(rows->componentAreas.at("sschannelname" + juce::String(n)), juce::Rectangle<float>(0, 0, 200, 40));
    }
    // Numbering starts at zero, so 63 is the last row and 64 is the first name that must be
    // absent.
    EXPECT_EQ(rows->componentAreas.count("sschannelazi63"), 1u);
    EXPECT_EQ(rows->componentAreas.count("sschannelazi64"), 0u);
    // The cast is to a reference, so a descriptor of another class throws and fails the test
    // instead of giving a null pointer.
    for (const char* name : { "dlabels", "hlabels" })
        EXPECT_TRUE(dynamic_cast<const KZ::OGLTargetDescriptor&>(*description.findDescriptor(name)).componentAreas.empty());
}

// Every embedded picture is a PNG of its stated size whose region and half
// copy lie inside it, and is painted (not blank) in its region.
TEST(MainResources, EveryPictureDecodesAtItsSizeWithRegionAndHalfCopyInside)
{
    KZ::GUIDescription description;
    MainGUIResources::addResourceDescriptors(description, MainPictures::get);
    int atlases = 0;
    for (const auto& owned : description.descriptors)
    {
        const auto* d = dynamic_cast<const KZ::OGLTextureAtlasDescriptor*>(owned.get());
        if (d == nullptr)
            continue;
        // Counted so that the check after the loop can tell that no atlas was skipped or lost;
        // without it an empty description would pass.
        ++atlases;
        SCOPED_TRACE(d->name);
        ASSERT_NE(d->imageData, nullptr);
        // Decodes straight from the embedded bytes; the format is recognised from the data itself,
        // and unreadable data gives an invalid image, which the next check stops at.
        const auto picture = juce::ImageFileFormat::loadFrom(d->imageData, static_cast<size_t>(d->imageDataSize));
        ASSERT_TRUE(picture.isValid());
        EXPECT_TRUE(picture.hasAlphaChannel());
        const juce::Rectangle<int> bounds = picture.getBounds();
        const MainAtlases::Atlas* stated = nullptr;
        // Looks up the stated size by name. An atlas without an entry leaves the pointer null and
        // ends the test before the size is read.
        for (const auto& a : MainAtlases::all)
            if (d->name == a.name)
                stated = &a;
        ASSERT_NE(stated, nullptr);
        EXPECT_EQ(bounds, juce::Rectangle<int>(stated->width, stated->height));
        EXPECT_TRUE(bounds.contains(d->region));
        EXPECT_FALSE(d->region.isEmpty());
        // This atlas has no half-size copy, which is marked by negative coordinates, so there is
        // no rectangle to test for it.
        if (d->name == "resize")
        {
            EXPECT_LT(d->halfX, 0);
            EXPECT_LT(d->halfY, 0);
        }
        else
        {
            // The half copy has the region's size halved with integer division: a region of 101 x
            // 60 would have a copy of 50 x 30.
            const juce::Rectangle<int> half { d->halfX, d->halfY, d->region.getWidth() / 2, d->region.getHeight() / 2 };
            EXPECT_TRUE(bounds.contains(half)) << half.toString();
        }
    }
    EXPECT_EQ(atlases, MainAtlases::count);
    // An unknown name has to give null data rather than some other picture.
    EXPECT_EQ(MainPictures::get("nothing").data, nullptr);
}

// Every picture area an element of the frame cuts lies inside its atlas and
// is painted; label areas name a label atlas.
TEST(MainResources, EveryRegionTheFrameCutsLiesInsideItsPictureAndIsPainted)
{
    KZ::GUIDescription description;
    MainGUIResources::addResourceDescriptors(description, MainPictures::get);
    MainFrame::appendFrameElements(description);
    // Decoded atlases by name, so that each picture is decoded once however many elements cut from
    // it.
    std::map<juce::String, juce::Image> pictures;
    // Each cut is kept with the id of its element, which the trace below prints when a check
    // fails.
    std::vector<std::pair<juce::String, KZ::StringItem>> cuts;
    for (const auto& e : description.images)
        for (const auto& t : e.textures)
            cuts.emplace_back(e.id, t);
    for (const auto& e : description.buttons)
    {
        for (const auto& t : e.textures)
            cuts.emplace_back(e.id, t);
        // An empty name means the button has no label atlas, so there is nothing to look up.
        if (e.labelAtlas.isNotEmpty())
        {
            EXPECT_NE(dynamic_cast<const KZ::OGLTargetDescriptor*>(description.findDescriptor(e.labelAtlas)), nullptr)
                << e.id;
        }
    }
    // Keeps the loop below from passing merely because the frame delivered few or no cuts.
    EXPECT_GE(cuts.size(), 17u);
    for (const auto& [id, cut] : cuts)
    {
        SCOPED_TRACE(id);
        const auto* d = dynamic_cast<const KZ::OGLTextureAtlasDescriptor*>(description.findDescriptor(cut.name));
        ASSERT_NE(d, nullptr) << cut.name;
        // The first use of a name inserts an invalid image; holding it by reference makes the
        // decoded picture land in the map for the next cut.
        auto& picture = pictures[cut.name];
        if (! picture.isValid())
            picture = juce::ImageFileFormat::loadFrom(d->imageData, static_cast<size_t>(d->imageDataSize));
        ASSERT_FALSE(cut.region.isEmpty());
        // Stricter than lying inside the picture: the cut has to stay within the atlas's main
        // region, so it cannot reach outside it into a half copy.
        EXPECT_TRUE(d->region.contains(cut.region)) << cut.region.toString();
        // Looks at every third pixel in both directions, and one pixel that is not fully
        // transparent is enough. A 30 x 30 cut gives 100 samples. Paint that falls only between
        // the sampled pixels would count as blank.
        int painted = 0;
        for (int y = cut.region.getY(); y < cut.region.getBottom(); y += 3)
            for (int x = cut.region.getX(); x < cut.region.getRight(); x += 3)
                painted += picture.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT(painted, 0) << cut.name << " " << cut.region.toString();
    }
}

TEST(MainResources, OnlyWavelabHostsKeepTheWindowAtItsDefaultSize)
{
    using T = juce::PluginHostType;
    // The host type alone can decide, as the empty path shows, and so can the path when the type
    // is unknown. The name in the path is not sufficient by itself: "Wavelab 7" is fixed but
    // "Wavelab 11" is not.
    const struct
    {
        T::HostType type;
        const char* path;
        bool fixed;
    } cases[] = {
        { T::SteinbergWavelab8, "/opt/host/app", true },
        { T::SteinbergWavelabGeneric, "", true },
        { T::UnknownHost, "/opt/Steinberg/Wavelab 7/app", true },
        { T::UnknownHost, "/opt/tools/WavelabPro", true },
        { T::UnknownHost, "/usr/bin/reaper", false },
        { T::Reaper, "/opt/REAPER/reaper", false },
        { T::UnknownHost, "/opt/Wavelab 11/host", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainGUIResources::isFixedSizeHost(c.type, c.path), c.fixed) << c.path;
}

namespace
{
// Draws real elements in a window and hands back the pixels. A test adds elements, creates
// instances, sets their values and only then calls drawn(). The screen is declared after the
// description and is also released in TearDown, so the elements on it go before the descriptors
// they were made from.
class ShaderCodes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp before a window is created, and the test body does not run.
        // TearDown still does, and resetting the empty pointer there is harmless.
        if (! hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
        MainGUIResources::addResourceDescriptors(description, MainPictures::get);
        screen = std::make_unique<OnScreenSurface>(400, 300);
    }

    void TearDown() override { screen.reset(); }

    KZ::OpenGLElement& add(const char* name)
    {
        const auto* d = description.findDescriptor(name);
        EXPECT_NE(d, nullptr);
        auto element = KZ::OpenGLElementFactory::makeDefault().make(screen->surface, *d, {});
        EXPECT_NE(element, nullptr);
        // The reference is taken before the move, because the local pointer is empty afterwards.
        // The surface then owns the element, so the result may be used only while the screen
        // exists.
        auto& result = *element;
        screen->surface.addElement(std::move(element));
        return result;
    }

    // Places one instance at r, in window pixels, and returns the id that the value setters need.
    // It sets the frame, the screen position and the bounds alike, because the codes under test
    // differ in which they use: the grid takes bounds, the meter and the arc take the screen
    // position.
    int instance(KZ::OpenGLElement& element, juce::Rectangle<int> r)
    {
        const int id = element.addInstance(1, 0, juce::Colours::black, {}, false);
        element.setInstanceFrame(r.toDouble(), 0.0f, id, 0, true, true, true);
        element.setInstanceScreenPosition(r.getX(), r.getY(), id);
        element.setInstanceBounds(r.toFloat(), id);
        // As the elements do: an instance that clips draws only inside its window.
        element.setInstanceClipWindow({ 0.0, 0.0, 10000.0, 10000.0 }, id);
        return id;
    }

    juce::Image drawn(const juce::String& artifact)
    {
        screen->show();
        EXPECT_TRUE(screen->waitForFrames(3));
        auto shot = screen->readBack();
        EXPECT_TRUE(shot.isValid());
        // Saved before the caller compares any pixels, so the picture is there to look at when one
        // of those checks fails.
        saveArtifact(shot, artifact);
        EXPECT_EQ(screen->surface.glErrors.load(), 0);
        return shot;
    }

    KZ::GUIDescription description;
    std::unique_ptr<OnScreenSurface> screen;
};

// Compares each channel separately and ignores alpha. The tolerance is inclusive: with the
// default, an expected 102 accepts 90 to 114.
bool near(juce::Colour c, int r, int g, int b, int tolerance = 12)
{
    return std::abs(c.getRed() - r) <= tolerance && std::abs(c.getGreen() - g) <= tolerance
        && std::abs(c.getBlue() - b) <= tolerance;
}

juce::String describe(juce::Colour c)
{
    return juce::String(c.getRed()) + " " + juce::String(c.getGreen()) + " " + juce::String(c.getBlue());
}
} // namespace

TEST_F(ShaderCodes, PannerGridMeterBarAndKnobArcDrawWhereTheirRulesSay)
{
    // The element starts at (10, 10), so the outer area begins at (36, 36) in the window and ends
    // at x 164 and y 104. The pixels checked below are derived from these edges.
    auto& grid = add("pannerback");
    // Mode 3 in 180 x 120: the outer area is 128 x 68 at (26, 26) inside the element.
    grid.setInstanceFloatVec4(0.0f, 0.0f, 0.0f, 3.0f, instance(grid, { 10, 10, 180, 120 }));
    // Mode 0.5: nothing.
    grid.setInstanceFloatVec4(0.0f, 0.0f, 0.0f, 0.5f, instance(grid, { 10, 150, 180, 120 }));

    auto& meter = add("metering");
    // Half full, filling from the left.
    meter.setInstanceFloatVec4(0.5f, 0.0f, 100.0f, 20.0f, instance(meter, { 220, 10, 100, 20 }));

    auto& arc = add("sliderarc");
    // A start equal to the end is a full turn; half the value lights the right half.
    const int knob = instance(arc, { 220, 120, 100, 100 });
    // The radii are 40 and 30, so a pixel 35 from the centre is in the middle of the ring; 0.5 is
    // the value.
    arc.setInstanceFloatVec3(40.0f, 30.0f, 0.5f, knob);
    // The centre is given relative to the element: 50, 50 inside an element at (220, 120) is (270,
    // 170) in the window.
    arc.setInstanceFloatVec4(50.0f, 50.0f, 0.0f, 0.0f, knob);

    // The ground colour is read from a corner that no instance reaches, as they end at x 320 and y
    // 270, so the checks do not depend on a fixed background colour.
    const auto shot = drawn("main-resources-shader-codes.png");
    const auto ground = shot.getPixelAt(395, 295);
    // Grid: the outer area's left edge and the corner mark, grid lines barely visible.
    EXPECT_TRUE(near(shot.getPixelAt(36, 70), 102, 204, 255)) << describe(shot.getPixelAt(36, 70));
    // This pixel and the next lie 3 pixels outside the outer area, to the left of x 36 and below y
    // 104, so they find the corner mark and not the edge.
    EXPECT_TRUE(near(shot.getPixelAt(33, 100), 102, 204, 255)) << describe(shot.getPixelAt(33, 100));
    EXPECT_TRUE(near(shot.getPixelAt(60, 107), 102, 204, 255)) << describe(shot.getPixelAt(60, 107));
    // A grid line (every 8 pixels from the inner area's left at x 52) is faint, the space between is ground.
    const auto gridLine = shot.getPixelAt(100, 60);
    // x 100 is on a line, since 52 + 6 * 8 = 100. Its blue must be above the ground but far below
    // the 255 of the edge.
    EXPECT_GT(gridLine.getBlue(), ground.getBlue()) << describe(gridLine);
    EXPECT_LT(gridLine.getBlue(), 100) << describe(gridLine);
    // x 104 is halfway between the lines at 100 and 108, and has to match the ground exactly.
    EXPECT_EQ(shot.getPixelAt(104, 62), ground) << describe(shot.getPixelAt(104, 62));
    // The mode of 0.5 draws nothing at all.
    for (int y = 150; y < 270; y += 3)
        for (int x = 10; x < 190; x += 3)
            ASSERT_EQ(shot.getPixelAt(x, y), ground) << x << " " << y;

    // Meter: lit and shaded brighter to the right up to the level, dark beyond.
    const auto lit = shot.getPixelAt(230, 20), litFurther = shot.getPixelAt(265, 20);
    // The bar runs from x 220 to 320 and is filled up to 270. The samples lie at 10 and 45
    // percent, both lit, and at 80 percent, which is beyond the level.
    EXPECT_TRUE(near(lit, 72, 144, 180, 14)) << describe(lit);
    EXPECT_GT(litFurther.getBlue(), lit.getBlue());
    EXPECT_TRUE(near(shot.getPixelAt(300, 20), 35, 44, 50, 4)) << describe(shot.getPixelAt(300, 20));

    // Knob arc: lit on the right (clockwise from up to down), unlit on the left,
    // nothing inside the inner radius.
    EXPECT_TRUE(near(shot.getPixelAt(270 + 35, 170), 178, 229, 255)) << describe(shot.getPixelAt(305, 170));
    // The unlit part of the ring is still drawn, in the same dark colour as the empty part of the
    // meter, so it differs from the ground checked next.
    EXPECT_TRUE(near(shot.getPixelAt(270 - 35, 170), 35, 44, 50, 6)) << describe(shot.getPixelAt(235, 170));
    // The centre is nearer than the inner radius of 30 and the next pixel, 45 away, is beyond the
    // outer 40; both must stay untouched.
    EXPECT_EQ(shot.getPixelAt(270, 170), ground);
    EXPECT_EQ(shot.getPixelAt(270 + 45, 170), ground) << "outside the outer radius";
}

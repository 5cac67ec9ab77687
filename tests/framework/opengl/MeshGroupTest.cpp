// Shader text, mesh group arithmetic and locking, the uniforms rows and the
// surface's host-scale rule, without a context.
#include "framework/opengl/DataTexture.h"
#include "framework/opengl/OpenGLComponent.h"
#include "framework/opengl/OpenGLMeshGroup.h"
#include "framework/opengl/ShaderGeneration.h"
#include "tests/framework/opengl/LockWaiting.h"
#include "tests/framework/opengl/RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace G = KZ::ShaderGeneration;

// Generates the same visibility feature from both sources, a uniform array and a texel of the
// uniforms texture, and checks that neither text contains the other's way of reading.
TEST(ShaderGeneration, FeaturesReadTheirArraysOrTheirTexels)
{
    KZ::OGLShaderDescriptor d;
    d.useVisibility = true;
    d.blendSource = 770;
    // The second argument is the instance count and becomes the array length: 3 gives visible[3].
    auto vertex = G::meshGroupVertexShader(d, 3);
    auto fragment = G::meshGroupFragmentShader(d);
    EXPECT_TRUE(vertex.contains("uniform float visible[3];\n"));
    EXPECT_TRUE(vertex.contains("    visibility = visible[i];\n"));
    EXPECT_FALSE(vertex.contains("getValue"));
    EXPECT_TRUE(fragment.contains("    color.a = color.a * visibility;\n"));
    EXPECT_FALSE(fragment.contains("color.r = color.r * visibility"));

    // From here each instance reads its value from its own row: texel 16 of row i holds the
    // visibility in x, so the array declaration has to go.
    d.useUniformsTexture = true;
    vertex = G::meshGroupVertexShader(d, 3);
    EXPECT_TRUE(vertex.contains("uniform sampler2DRect uniformsSampler;\n"));
    EXPECT_TRUE(vertex.contains("vec4 getValue ( int pos, int zeile )"));
    EXPECT_TRUE(vertex.contains("    visibility =  getValue ( 16, i ).x;\n"));
    EXPECT_FALSE(vertex.contains("visible["));

    // Premultiplied blending scales the colour with the alpha.
    d.blendSource = 1;
    fragment = G::meshGroupFragmentShader(d);
    EXPECT_TRUE(fragment.contains("    color.r = color.r * visibility;\n"));
}

// Array lengths are the instance count times the floats per instance: with 5 instances an overlay
// colour takes 4 * 5 = 20 and a vec3 takes 3 * 5 = 15, while matrices are declared as one mat4
// each. The product applies scale first, then rotation, then translation, and the scene matrix
// after these.
TEST(ShaderGeneration, MatrixChainAndArraySizesFollowTheFlags)
{
    KZ::OGLShaderDescriptor d;
    d.useTranslation = d.useRotation = d.useScale = true;
    d.useOverlayColour = d.useClipWindow = d.useFloatVec3 = true;
    const auto arrays = G::meshGroupVertexShader(d, 5);
    EXPECT_TRUE(arrays.contains("uniform mat4 translationMatrix[5];\n"));
    EXPECT_TRUE(arrays.contains("uniform float overlayColour[20];\n"));
    EXPECT_TRUE(arrays.contains("uniform float floatVec3[15];\n"));
    EXPECT_TRUE(arrays.contains(
        "    matrix = projectionMatrix * viewMatrix * sceneMatrix * translationMatrix[i] * rotationMatrix[i] * scaleMatrix[i];\n"));
    // Windows are logical pixels, tested against physical fragment coordinates.
    EXPECT_TRUE(arrays.contains("    win.x = window[4*i]*screenScale;\n"));

    // In texture mode the chain uses local matrices filled from texels, one texel per matrix
    // column, with rotation starting at texel 8. No array is sized by the instance count any more,
    // hence the check that "[5]" is gone.
    d.useUniformsTexture = true;
    const auto texels = G::meshGroupVertexShader(d, 5);
    EXPECT_TRUE(texels.contains("    matrix = projectionMatrix * viewMatrix * sceneMatrix * tMat * rMat * sMat;\n"));
    EXPECT_TRUE(texels.contains("    rMat[0] = getValue ( 8, i );\n"));
    EXPECT_TRUE(texels.contains("    floatV3[2] =  getValue ( 18, i ).x;\n"));
    EXPECT_TRUE(texels.contains("    vec4 wind = getValue ( 14, i );\n    win = wind * screenScale;\n"));
    EXPECT_FALSE(texels.contains("[5]"));
}

// Keeps all three features switched on and changes only the blend source, so each difference in
// the text comes from that value alone.
TEST(ShaderGeneration, ColourCodeDependsOnTheBlendSource)
{
    KZ::OGLShaderDescriptor d;
    d.useOverlayColour = d.useReplacementColour = d.useFadeAlpha = true;
    // With source 1 the overlay sits behind a test of its own components, and fade scales the
    // colour channels as well as alpha.
    d.blendSource = 1;
    auto f = G::fragmentColourHandling(d);
    EXPECT_TRUE(f.contains("   if ( overlayColourOut.a + overlayColourOut.r"));
    EXPECT_TRUE(f.contains("color.r = replacementColourOut.r * color.a * replacementColourOut.a;"));
    EXPECT_TRUE(f.contains("    color.r = color.r * fade;\n"));
    // With 770 the overlay is weighted by its own alpha without the test, and fade leaves the
    // colour channels alone.
    d.blendSource = 770;
    f = G::fragmentColourHandling(d);
    EXPECT_FALSE(f.contains("if ( overlayColourOut.a"));
    EXPECT_TRUE(f.contains("(overlayColourOut.r * overlayColourOut.a)"));
    EXPECT_FALSE(f.contains("color.r = color.r * fade"));
    d.blendSource = 771; // neither: only the alpha lines
    f = G::fragmentColourHandling(d);
    EXPECT_FALSE(f.contains("overlayColourOut"));
    EXPECT_FALSE(f.contains("replacementColourOut"));
    EXPECT_TRUE(f.contains("    color.a = color.a * fade;\n"));
}

// Joins a triangle and a four-vertex mesh into one buffer and checks what the group rewrites on
// the way: indices, sub mesh numbers, positions and colours.
TEST(MeshGroup, GeometryConcatenatesTheInstanceMeshes)
{
    RecordingHost host;
    KZ::OGLMeshGroupDescriptor d;
    KZ::OpenGLMeshGroup group(host, d);
    KZ::MeshGeometry three, four;
    three.vertices.resize(3);
    three.indices = { 0, 1, 2 };
    four.vertices.resize(4);
    four.indices = { 0, 1, 2, 0, 2, 3 };
    four.vertices[0].position[0] = 150.0f;
    four.vertices[0].position[1] = 300.0f;
    four.vertices[0].position[2] = -75.0f;
    const int a = group.addInstance(1, 0, juce::Colour(255, 0, 0), {}, false);
    const int b = group.addInstance(1, 0, juce::Colour(0, 0, 255).withAlpha(juce::uint8(51)), {}, false);
    group.setInstanceMesh(three, a);
    group.setInstanceMesh(four, b);
    // Taken only after the setters have run, since setInstanceMesh takes this lock itself, and
    // held while the geometry is read.
    const KZ::ScopedRenderLock lock(host.lock);
    const auto g = group.buildMeshGeometry();
    ASSERT_EQ(g.vertices.size(), 7u);
    // The second mesh's indices move up by the 3 vertices before it: 0, 1, 2, 0, 2, 3 become 3, 4,
    // 5, 3, 5, 6.
    EXPECT_EQ(g.indices, (std::vector<std::uint32_t> { 0, 1, 2, 3, 4, 5, 3, 5, 6 }));
    // The index is the instance's position plus 0.1. The shader cuts it to an int, so a small
    // rounding error in 1.1 still gives 1, where an exact 1.0 could fall to 0.
    EXPECT_FLOAT_EQ(g.vertices[0].subMeshIndex, 0.1f);
    EXPECT_FLOAT_EQ(g.vertices[3].subMeshIndex, 1.1f);
    // Pixels become world units; the instance's colour replaces the vertices'.
    EXPECT_FLOAT_EQ(g.vertices[3].position[0], 1.0f);
    // One world unit is 150 pixels: 150, 300 and -75 become 1, 2 and -0.5.
    EXPECT_FLOAT_EQ(g.vertices[3].position[1], 2.0f);
    EXPECT_FLOAT_EQ(g.vertices[3].position[2], -0.5f);
    EXPECT_FLOAT_EQ(g.vertices[0].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(g.vertices[3].colour[2], 1.0f);
    // Alpha 51 of 255 is 0.2.
    EXPECT_FLOAT_EQ(g.vertices[3].colour[3], 0.2f);
}

// Checks single matrix entries by hand-computed values. Matrices are stored column by column, so
// entries 12 to 14 hold the translation.
TEST(MeshGroup, ProjectionsAndTranslations)
{
    RecordingHost host(800, 600);
    KZ::OGLMeshGroupDescriptor d;
    d.useTranslation = true;
    {
        KZ::OpenGLMeshGroup perspective(host, d);
        const float* m = perspective.getProjectionMatrix().mat;
        // The near plane is 4 and half the frustum's width there is 800 / 750. Seen from 10 units
        // away that half width grows to 2.667 units, or 400 pixels at 150 per unit, so content at
        // z = 0 keeps its pixel size on the 800 pixel surface.
        EXPECT_FLOAT_EQ(m[0], 3.75f); // 8 / (2 * 800 / 750)
        EXPECT_FLOAT_EQ(m[8], 0.0f);
        // Near 4 and far 12000 give this entry, -12004 / 11996, and entry 14, -2 * 4 * 12000 /
        // 11996.
        EXPECT_NEAR(m[10], -1.0006669f, 1e-6f);
        EXPECT_FLOAT_EQ(m[11], -1.0f);
        EXPECT_NEAR(m[14], -8.002667f, 1e-5f);
        // An off-centre viewport moves the frustum's centre with it.
        perspective.updateProjection({ 100.0f, 0.0f, 400.0f, 600.0f });
        EXPECT_NEAR(perspective.getProjectionMatrix().mat[8], 0.25f, 1e-6f);
        EXPECT_FLOAT_EQ(perspective.getViewMatrix().mat[14], -10.0f);
    }
    KZ::OpenGLMeshGroup ortho(host, d, true);
    const float* m = ortho.getProjectionMatrix().mat;
    // A unit of 150 pixels would span 300 / 800 of the clip range from -1 to 1; this scale is half
    // of that, and the doubled offset checked at the end makes up for it.
    EXPECT_FLOAT_EQ(m[0], 150.0f / 800.0f);
    EXPECT_FLOAT_EQ(m[5], 150.0f / 600.0f);
    EXPECT_FLOAT_EQ(m[10], -0.0075f);
    // Keeps w at 1, so depth does not change the size, unlike the perspective matrix with its -1
    // in entry 11.
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    ortho.updateProjection({ 20.0f, 0.0f, 100.0f, 100.0f });
    const int id = ortho.addInstance(1, 0, {}, {}, false);
    ortho.setInstanceOffset3D(10.0f, 0.0f, 0.0f, id);
    const KZ::ScopedRenderLock lock(host.lock);
    // Twice the offset of 10 plus the viewport's x of 20, in units of 150 pixels: 40 / 150.
    EXPECT_FLOAT_EQ(ortho.findInstance(id)->translation.mat[12], (10.0f * 2 + 20) / 150.0f);
}

// Covers the light's pixel conversion, the scale flag and the frame count on two groups that
// differ only in useScale.
TEST(MeshGroup, LightScaleAndFrames)
{
    RecordingHost host;
    KZ::OGLMeshGroupDescriptor plain, scaled;
    scaled.useScale = true;
    KZ::OpenGLMeshGroup a(host, plain), b(host, scaled);
    auto light = a.getLightPosition();
    // The default is already in world units: z = 20 equals the 3000 pixels set next.
    EXPECT_EQ((std::array<float, 3> { light.x, light.y, light.z }), (std::array<float, 3> { 0.0f, 0.0f, 20.0f }));
    a.setLightPosition(150.0f, 0.0f, 3000.0f);
    light = a.getLightPosition();
    EXPECT_EQ((std::array<float, 3> { light.x, light.y, light.z }), (std::array<float, 3> { 1.0f, 0.0f, 20.0f }));

    const int ia = a.addInstance(1, 0, {}, {}, false);
    const int ib = b.addInstance(1, 0, {}, {}, false);
    a.setInstanceScale(2.0f, 3.0f, 4.0f, ia);
    b.setInstanceScale(2.0f, 3.0f, 4.0f, ib);
    b.addInstanceFrames(2, ib);
    // The checks on ib further down also prove these two calls harmless: its scale stays 2 and its
    // frame count stays 3.
    b.addInstanceFrames(1, 999); // unknown ids change nothing
    b.setInstanceScale(1.0f, 1.0f, 1.0f, 999);
    const KZ::ScopedRenderLock lock(host.lock);
    EXPECT_FLOAT_EQ(a.findInstance(ia)->scale.mat[0], 1.0f); // no scale feature
    EXPECT_FLOAT_EQ(b.findInstance(ib)->scale.mat[0], 2.0f);
    EXPECT_FLOAT_EQ(b.findInstance(ib)->scale.mat[10], 4.0f);
    // A new instance starts with one frame, and two were added.
    EXPECT_EQ(b.findInstance(ib)->frames.size(), 3u);
}

// Runs each setter on a second thread while this one holds the render lock. A setter is covered
// only if it has a row in the table.
TEST(MeshGroup, EverySetterWaitsForTheRenderLock)
{
    RecordingHost host;
    KZ::OGLMeshGroupDescriptor d;
    // Without this flag setInstanceScale leaves the matrix as it is, so there would be no write
    // for the lock to guard.
    d.useScale = true;
    KZ::OpenGLMeshGroup group(host, d);
    const int id = group.addInstance(1, 0, {}, {}, false);
    const std::pair<const char*, std::function<void()>> setters[] = {
        { "setInstanceScale", [&] { group.setInstanceScale(2.0f, 2.0f, 2.0f, id); } },
        { "addInstanceFrames", [&] { group.addInstanceFrames(1, id); } },
        { "setInstanceMesh", [&] { group.setInstanceMesh({}, id); } },
        { "setSceneMatrix", [&] { group.setSceneMatrix({}); } },
        { "updateProjection", [&] { group.updateProjection({ 0.0f, 0.0f, 10.0f, 10.0f }); } },
        { "setInstanceFrame", [&] { group.setInstanceFrame({ 0, 0, 10, 10 }, 0.0f, id, 0, true, true, false); } },
    };
    for (const auto& [name, setter] : setters)
    {
        SCOPED_TRACE(name);
        expectWaitsForRenderLock(host.lock, setter);
    }
}

// The result is the number of sorted values not greater than x, so it runs from 0 to the length: 5
// gives 0, 10 gives 1, and 35 gives 3, one past the last valid index.
TEST(DataTexture, UpperBoundIndexCountsTheValuesUpToX)
{
    const int ints[] = { 10, 20, 30 };
    const double doubles[] = { 10.0, 20.0, 30.0 };
    // Only the first entry spells out std::pair; the list's element type is deduced from it and
    // the bare braces follow.
    for (const auto& [x, expected] : { std::pair { 5, 0 }, { 10, 1 }, { 20, 2 }, { 25, 2 }, { 35, 3 } })
    {
        EXPECT_EQ(KZ::upperBoundIndex(ints, x, 3), expected) << x;
        EXPECT_EQ(KZ::upperBoundIndex(doubles, static_cast<double>(x), 3), expected) << x;
    }
    // A length of 0 gives 0 whatever x is.
    EXPECT_EQ(KZ::upperBoundIndex(ints, 25, 0), 0);
    // A repeated value counts every time.
    const int repeated[] = { 10, 20, 20, 30 };
    EXPECT_EQ(KZ::upperBoundIndex(repeated, 20, 4), 3);
}

// Compares a group in array mode with one in texture mode: rows belong to texture mode and appear
// with its first instance.
TEST(UniformsTexture, RowsAreAllocatedOnFirstUseAndGrowPastTheFirstBlock)
{
    RecordingHost host;
    KZ::OGLShaderDescriptor arrays, texture;
    texture.useUniformsTexture = true;
    KZ::OpenGLMeshGroup a(host, arrays), t(host, texture);
    EXPECT_TRUE(t.getUniformsTexture().getValues().empty());
    a.addInstance(1, 0, {}, {}, false);
    EXPECT_TRUE(a.getUniformsTexture().getValues().empty()) << "array mode never needs the rows";
    t.addInstance(1, 0, {}, {}, false);
    EXPECT_EQ(t.getUniformsTexture().getCapacityRows(), KZ::UniformsTexture::initialRows);
    // Adds initialRows instances to the one already there, so the last one no longer fits the
    // first block and the capacity grows by a whole block, not by a single row.
    for (int i = 1; i <= KZ::UniformsTexture::initialRows; ++i)
        ASSERT_GE(t.addInstance(1, 0, {}, {}, false), 0);
    EXPECT_EQ(t.getUniformsTexture().getRowCount(), KZ::UniformsTexture::initialRows + 1);
    EXPECT_EQ(t.getUniformsTexture().getCapacityRows(), 2 * KZ::UniformsTexture::initialRows);
}

TEST(OpenGLComponent, HostsThatDrawUnscaled)
{
    using T = juce::PluginHostType;
    // The type alone settles most rows. Where it is generic or unknown, a name and version in the
    // executable's path can decide, in upper or lower case, and an empty path leaves a generic
    // type unmatched.
    const struct
    {
        T::HostType type;
        const char* path;
        bool ignores;
    } cases[] = {
        { T::AbletonLive10, "", true },
        { T::AbletonLiveGeneric, "", true },
        { T::AbletonLive11, "", false },
        { T::AdobeAudition, "", true },
        { T::AdobePremierePro, "", true },
        { T::AvidProTools, "", true },
        { T::MergingPyramix, "", true },
        { T::SteinbergCubase5Bridged, "", true },
        { T::SteinbergCubase10_5, "", true },
        { T::SteinbergCubaseGeneric, "", false },
        { T::SteinbergNuendoGeneric, "/opt/Steinberg/nuendo 8/nuendo8", true },
        { T::SteinbergNuendoGeneric, "/opt/Steinberg/Nuendo 9/Nuendo9", false },
        { T::UnknownHost, "/usr/bin/NUENDO 10", true },
        { T::UnknownHost, "/usr/bin/reaper", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KZ::OpenGLComponent::hostIgnoresScale(c.type, c.path), c.ignores) << c.type << " " << c.path;
}

// A scale of 2 is taken as given and 0.5 is raised to 1. Looking up a name that no element has
// gives a null pointer.
TEST(OpenGLComponent, RenderScaleFollowsTheHostNeverBelowOne)
{
    KZ::OpenGLComponent surface;
    ASSERT_FALSE(surface.isIgnoringHostScale()); // the test runner is no such host
    EXPECT_EQ(surface.getWidth(), 100);
    surface.setRenderScale(2.0f);
    EXPECT_FLOAT_EQ(surface.getRenderScale(), 2.0f);
    surface.setRenderScale(0.5f);
    EXPECT_FLOAT_EQ(surface.getRenderScale(), 1.0f);
    EXPECT_EQ(surface.findElement("none"), nullptr);
}

// The mesh group's own setters ask for a frame like the base's: on a change only.
TEST(MeshGroup, SettersAskForAFrameOnlyWhenTheyChangeWhatIsDrawn)
{
    using Set = std::function<void(KZ::OpenGLMeshGroup&, int id, float k)>;
    // Each setter takes its value from k, which the loop sets to 1, 1 again and then 2. On/off
    // settings compare k with 1.5, so the step to 2 flips them.
    const struct
    {
        const char* name;
        Set set;
    } cases[] = {
        { "mesh", [](KZ::OpenGLMeshGroup& g, int id, float k) {
              // Builds a new mesh on every call, so a repeat can be recognised only by comparing
              // contents, not by object identity.
              KZ::MeshGeometry mesh;
              mesh.vertices.resize(3);
              mesh.vertices[1].position[0] = 15.0f * k;
              mesh.indices = { 0, 1, 2 };
              g.setInstanceMesh(mesh, id);
          } },
        { "scale", [](KZ::OpenGLMeshGroup& g, int id, float k) { g.setInstanceScale(k, 1.0f, 1.0f, id); } },
        { "scene matrix", [](KZ::OpenGLMeshGroup& g, int, float k) {
              g.setSceneMatrix(juce::Matrix3D<float>::fromTranslation({ k, 0.0f, 0.0f }));
          } },
        { "light", [](KZ::OpenGLMeshGroup& g, int, float k) { g.setLightPosition(0.0f, k, 100.0f); } },
        { "wireframe", [](KZ::OpenGLMeshGroup& g, int, float k) { g.setWireframe(k > 1.5f); } },
        { "primitive", [](KZ::OpenGLMeshGroup& g, int, float k) { g.setPrimitiveMode(k > 1.5f ? 1u : 4u); } },
        { "frame", [](KZ::OpenGLMeshGroup& g, int id, float k) { g.setInstanceFrame({ 0, 0, 100.0 * k, 50 }, 0.0f, id, 0, true, true, true); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh host and group for each case, so no setter meets state left by the one before.
        // The host comes first and so outlives the group that uses it.
        RecordingHost host;
        KZ::OGLMeshGroupDescriptor d;
        // The scale case needs this: without the flag its matrix never changes and the new value
        // would ask for no frame.
        d.useScale = true;
        KZ::OpenGLMeshGroup group(host, d);
        const int id = group.addInstance(1, 0, juce::Colours::white, {}, false);
        c.set(group, id, 1.0f);
        // The first call may or may not have changed the defaults, so its requests are dropped
        // before counting starts.
        host.framesRequested = 0;
        c.set(group, id, 1.0f);
        EXPECT_EQ(host.framesRequested.load(), 0) << "the same value again";
        c.set(group, id, 2.0f);
        EXPECT_GE(host.framesRequested.load(), 1) << "a new value";
    }
}

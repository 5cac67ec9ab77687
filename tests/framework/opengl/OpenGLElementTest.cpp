/*
 * Drives elements through their public setters and compares the instances, matrices, buffers and
 * frame requests that result with worked values. RecordingHost supplies the surface size and the
 * render lock and counts the frames asked for, while RecordingElement logs its hook calls and
 * hands back one visibility per instance from drawFrame. Where a test uses a host, a descriptor
 * and an element, it declares them in that order: locals are destroyed in reverse, and the element
 * goes on reading the other two. Pointers and references into the instance list are used under the
 * render lock. The UniformsTexture tests need no element and work on the row buffer directly.
 */
#include "tests/framework/opengl/RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace
{
// Visibility is on in every descriptor made here, because the fade tests read it back. A test that
// needs it off, or needs the data texture or another blend, changes its own copy before building
// the element.
KZ::OGLShaderDescriptor makeDescriptor(bool translation, bool rotation, bool scale, bool uniformsTexture = false)
{
    KZ::OGLShaderDescriptor d;
    d.name = "test";
    d.useTranslation = translation;
    d.useRotation = rotation;
    d.useScale = scale;
    d.useVisibility = true;
    d.useUniformsTexture = uniformsTexture;
    return d;
}
} // namespace

// A fade is counted in frames, not in measured time. One frame stands for about 16.7 ms, so 500 ms
// makes 30 steps of 1/30 each, and a fade shorter than one frame is done in a single step.
TEST(OpenGLElement, FadesAdvanceOneStepPerDrawnFrame)
{
    struct Case
    {
        const char* name;
        float startValue;
        bool fadeIn;
        float milliseconds;
        std::vector<float> expected; // visibility after each frame
    };
    // The last case starts at 0.05 to reach the end mid-step: the first frame leaves about 0.0167,
    // the second would go to about -0.0167 and is held at 0, and the third must not move it again.
    // The repeated 0 and 1 values in the 0 ms cases check the same at both ends.
    const Case cases[] = {
        { "fade out 0 ms is gone at the next frame", 1.0f, false, 0.0f, { 0.0f, 0.0f } },
        { "fade out 500 ms loses 1/30 per frame", 1.0f, false, 500.0f, { 1.0f - 1.0f / 30, 1.0f - 2.0f / 30, 1.0f - 3.0f / 30 } },
        { "fade in 500 ms gains 1/30 per frame", 0.0f, true, 500.0f, { 1.0f / 30, 2.0f / 30 } },
        { "fade in 0 ms takes one frame", 0.0f, true, 0.0f, { 1.0f, 1.0f } },
        { "fade in 5 ms takes one frame", 0.0f, true, 5.0f, { 1.0f } },
        { "a finished fade out stays at 0", 0.05f, false, 500.0f, { 0.05f - 1.0f / 30, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        const auto descriptor = makeDescriptor(false, false, false);
        RecordingElement element(host, descriptor);
        const int id = element.addInstance(1, 0, juce::Colours::white, {}, false);
        {
            // Writing fadeValue directly lets a case begin partway through a fade. The inner scope
            // ends the lock before the fade is started and frames are drawn.
            const KZ::ScopedRenderLock lock(host.lock);
            element.findInstance(id)->fadeValue.store(c.startValue);
        }
        element.fadeInstance(c.fadeIn, id, c.milliseconds);
        // One frame is drawn for each expected value, so the length of the list sets how many
        // steps a case checks.
        for (const float expected : c.expected)
            EXPECT_NEAR(element.drawFrame().at(0), expected, 1.0e-5f);
    }
}

// One world unit is 150 pixels and y points up. With rotation or scale on, the translation goes to
// the middle of the frame, measured from the middle of the surface, so that the rectangle turns or
// grows about its own centre. With translation alone it goes to the top left corner, measured from
// the bottom left of the surface.
TEST(OpenGLElement, FrameTransformsPlaceTheRectangleInWorldUnits)
{
    struct Case
    {
        const char* name;
        bool translation, rotation, scale;
        float angle;
        float tx, ty;
        float cosine, sine;
    };
    // The frame is 100 by 40 at the origin, so its centre is (50, 20). On an 800 by 600 surface
    // that gives (50 - 400) / 150 = -2.3333 and (300 - 20) / 150 = 1.8667. The corner case gives 0
    // / 150 = 0 and 600 / 150 = 4.
    const Case cases[] = {
        { "translation and rotation centre on the frame", true, true, false, 0.0f, -2.3333333f, 1.8666667f, 1.0f, 0.0f },
        { "translation and scale centre on the frame", true, false, true, 0.0f, -2.3333333f, 1.8666667f, 1.0f, 0.0f },
        { "translation alone keeps the corner", true, false, false, 0.0f, 0.0f, 4.0f, 1.0f, 0.0f },
        { "a quarter turn", true, true, false, 90.0f, -2.3333333f, 1.8666667f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingHost host(800, 600);
        const auto descriptor = makeDescriptor(c.translation, c.rotation, c.scale);
        RecordingElement element(host, descriptor);
        const int id = element.addInstance(1, 0, juce::Colours::white, {}, false);
        element.setInstanceFrame({ 0.0, 0.0, 100.0, 40.0 }, c.angle, id, 0, true, true, false);
        // Taken after setInstanceFrame has worked out the matrices, and held while the reference
        // to the instance is in use.
        const KZ::ScopedRenderLock lock(host.lock);
        const auto& instance = *element.findInstance(id);
        // Matrices are stored column by column, as OpenGL expects: elements 12 and 13 are the x
        // and y translation, and elements 1 and 4 hold the sine with opposite signs. Swapping rows
        // and columns would turn the rectangle the other way.
        EXPECT_NEAR(instance.translation.mat[12], c.tx, 1.0e-4f);
        EXPECT_NEAR(instance.translation.mat[13], c.ty, 1.0e-4f);
        EXPECT_NEAR(instance.rotation.mat[0], c.cosine, 1.0e-5f);
        EXPECT_NEAR(instance.rotation.mat[1], c.sine, 1.0e-5f);
        EXPECT_NEAR(instance.rotation.mat[4], -c.sine, 1.0e-5f);
    }
}

// The field of view grows with the surface, which keeps a pixel the same size in world units
// whatever the size. At the view distance of 10, half of an 800 pixel width spans 10 / 3.75 =
// 2.6667 units, which is 400 pixels at 150 a unit.
TEST(OpenGLElement, ProjectionFollowsTheSurfaceSize)
{
    RecordingHost host(800, 600);
    const auto descriptor = makeDescriptor(false, false, false);
    RecordingElement element(host, descriptor);
    const auto& p = element.getProjectionMatrix().mat;
    // Width and height are scaled separately: 800 / 750 gives 4 / 1.0667 = 3.75 and 600 / 750
    // gives 4 / 0.8 = 5. Both are already right after construction, before any instance or frame
    // exists.
    EXPECT_NEAR(p[0], 4.0f / (800.0f / 750.0f), 1.0e-5f);
    EXPECT_NEAR(p[5], 4.0f / (600.0f / 750.0f), 1.0e-5f);
    // The depth terms match a perspective frustum from 4 to 30: -(30 + 4) / (30 - 4) = -1.3077
    // here, and -2 * 30 * 4 / (30 - 4) = -9.2308 in element 14. The -1 in element 11 makes w the
    // distance in front of the eye.
    EXPECT_NEAR(p[10], -1.3076923f, 1.0e-5f);
    EXPECT_NEAR(p[11], -1.0f, 1.0e-6f);
    EXPECT_NEAR(p[14], -9.230769f, 1.0e-4f);
    EXPECT_NEAR(element.getViewMatrix().mat[14], -10.0f, 1.0e-6f);

    // The host changes size without telling the element. The projection has to pick up the new
    // width in the course of the calls below, giving 4 / (400 / 750) = 7.5.
    host.width = 400;
    const int id = element.addInstance(1, 0, {}, {}, false);
    element.setInstanceFrame({ 0.0, 0.0, 10.0, 10.0 }, 0.0f, id, 0, false, true, false);
    EXPECT_NEAR(element.getProjectionMatrix().mat[0], 4.0f / (400.0f / 750.0f), 1.0e-5f);
}

// Instances on the same layer must keep the order in which they were added, so the sort has to be
// stable. An unstable one could swap overlapping instances from one sort to the next.
TEST(OpenGLElement, ReSortKeepsTheOrderWithinALayer)
{
    RecordingHost host;
    const auto descriptor = makeDescriptor(false, false, false);
    RecordingElement element(host, descriptor);
    std::vector<int> ids;
    // The two instances on layer 0 are added second and fourth, with another layer between them,
    // so the expected order is second, fourth, third, first.
    for (const int layer : { 2, 0, 1, 0 })
        ids.push_back(element.addInstance(1, layer, {}, {}, false));
    int changes = 0;
    KZ::Receiver receiver;
    // Connected after the instances are added, so the count covers the sort alone.
    element.instancesChanged.connect(&receiver, [&] { ++changes; });
    element.sortInstancesByLayer(true);
    const KZ::ScopedRenderLock lock(host.lock);
    std::vector<int> order;
    for (const auto& instance : element.getInstances())
        order.push_back(instance.id);
    EXPECT_EQ(order, (std::vector<int> { ids[1], ids[3], ids[2], ids[0] }));
    EXPECT_EQ(changes, 1);
    // Data laid out in instance order no longer fits after a sort, so both the geometry and the
    // program must be marked for an update.
    EXPECT_TRUE(element.isGeometryDirty());
    EXPECT_TRUE(element.isProgramDirty());
}

// An id that names no instance is ignored without touching the others, while an index or layer out
// of range is brought to the nearest valid value.
TEST(OpenGLElement, SettersIgnoreUnknownIdsAndClampIndices)
{
    RecordingHost host;
    const auto descriptor = makeDescriptor(true, true, false);
    RecordingElement element(host, descriptor);
    // Three frames make 0 to 2 the valid range for both the state and the frame index.
    const int id = element.addInstance(3, 0, {}, {}, false);
    // Adding and removing a second instance leaves an id that was once valid. Ids count upwards,
    // so it is the next one after the first, and it must not lead to the instance that remains.
    element.removeInstance(element.addInstance(1, 0, {}, {}, false), false);
    const int removedId = id + 1;

    for (const int unknown : { -1, removedId, 12345 })
    {
        SCOPED_TRACE(unknown);
        element.setInstanceState(1, unknown);
        element.setInstanceOffset(5, 5, unknown);
        element.setInstanceFrame({ 1.0, 2.0, 3.0, 4.0 }, 0.0f, unknown, 0, true, true, true);
        element.setInstanceFrameAngle(10.0f, unknown, 0);
        element.setInstanceClipWindow({ 0.0, 0.0, 1.0, 1.0 }, unknown);
        element.setInstanceColour(juce::Colours::red, unknown);
        element.setInstanceAlpha(0.5f, unknown);
        element.setInstanceLayer(3, unknown);
        element.fadeInstance(false, unknown, 0.0f);
    }

    // Out of range on either side: state 99 becomes 2, frame index 7 lands in frame 2, frame index
    // -3 in frame 0 and layer -4 becomes 0.
    element.setInstanceState(99, id);
    element.setInstanceFrame({ 10.0, 20.0, 30.0, 40.0 }, 0.0f, id, 7, false, true, false);
    element.setInstanceFrameAngle(45.0f, id, -3);
    element.setInstanceLayer(-4, id);

    const KZ::ScopedRenderLock lock(host.lock);
    ASSERT_EQ(element.getNumInstances(), 1);
    const auto& instance = *element.findInstance(id);
    EXPECT_EQ(instance.state, 2);
    EXPECT_EQ(instance.frames[2].width, 30.0);
    EXPECT_FLOAT_EQ(instance.frames[0].angleZ, 45.0f);
    EXPECT_EQ(instance.layer.load(), 0);
    // Alpha and colour still have the values they had after addInstance. A setter that fell back
    // to some other instance for an unknown id would have left 0.5 and red here.
    EXPECT_FLOAT_EQ(instance.alpha.load(), 1.0f);
    EXPECT_EQ(instance.colour, juce::Colour(0x00000000));
}

// The render thread reads instances under the same lock, so a hook or a transform update that ran
// outside it could expose a half-changed instance to a frame.
TEST(OpenGLElement, HooksAndTransformsRunUnderTheRenderLock)
{
    RecordingHost host;
    const auto descriptor = makeDescriptor(true, false, false);
    RecordingElement element(host, descriptor);
    const int id = element.addInstance(2, 0, {}, {}, false);
    element.setInstanceState(1, id);
    element.setInstanceFrame({ 0.0, 0.0, 5.0, 5.0 }, 0.0f, id, 1, false, true, false);
    element.setInstanceOffset(1, 2, id);
    // Without a lower bound the loop below would also pass on an empty log.
    ASSERT_GE(element.calls.size(), 5u);
    for (const auto& call : element.calls)
        EXPECT_TRUE(call.locked) << call.what;
    // The setters must let go of the lock when they return, or the render thread would wait for
    // it.
    EXPECT_FALSE(host.lock.isHeldByCurrentThread());
}

// With the uniforms texture in use, each instance owns one row, so adding and removing must keep
// the two counts equal.
TEST(OpenGLElement, UniformsTextureRowsFollowTheInstances)
{
    RecordingHost host;
    const auto descriptor = makeDescriptor(false, false, false, true);
    RecordingElement element(host, descriptor);
    std::vector<int> ids;
    // The payload is the index at which the instance was added, which tells later which one was
    // removed.
    for (int i = 0; i < 3; ++i)
        ids.push_back(element.addInstance(1, 0, {}, std::any(i), false));
    EXPECT_EQ(element.getUniformsTexture().getRowCount(), 3);

    std::any removed;
    // Starts as true so that the check below fails if the signal never comes.
    bool lockedWhenRemoved = true;
    KZ::Receiver receiver;
    // The signal carries the payload by itself, since the instance has already left the list. It
    // is sent with the lock released, so a receiver may do slow work or take other locks without
    // holding up a frame.
    element.instanceRemoved.connect(&receiver, [&](const std::any& payload) {
        removed = payload;
        lockedWhenRemoved = host.lock.isHeldByCurrentThread();
    });
    element.removeInstance(ids[1], true);
    EXPECT_EQ(element.getUniformsTexture().getRowCount(), 2);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(std::any_cast<int>(removed), 1);
    EXPECT_FALSE(lockedWhenRemoved);

    // An unknown id removes nothing and reports an empty payload.
    element.removeInstance(999, false);
    // The variable still held 1 from the first removal, so finding it empty shows that the signal
    // was sent again.
    EXPECT_FALSE(removed.has_value());
    EXPECT_EQ(element.getNumInstances(), 2);
}

// The texture has a fixed number of rows. An instance without a row could not be drawn, so
// addInstance returns -1 and adds neither the instance nor a row.
TEST(OpenGLElement, AddingBeyondTheUniformsTextureIsRefused)
{
    RecordingHost host;
    const auto descriptor = makeDescriptor(false, false, false, true);
    RecordingElement element(host, descriptor);
    for (int i = 0; i < KZ::UniformsTexture::maxRows; ++i)
        ASSERT_GE(element.addInstance(1, 0, {}, {}, false), 0);
    EXPECT_EQ(element.addInstance(1, 0, {}, {}, false), -1);
    EXPECT_EQ(element.getNumInstances(), KZ::UniformsTexture::maxRows);
    EXPECT_EQ(element.getUniformsTexture().getRowCount(), KZ::UniformsTexture::maxRows);

    // Array mode has no such buffer.
    const auto arrays = makeDescriptor(false, false, false, false);
    RecordingElement other(host, arrays);
    // Runs one past the row limit, which is the very call that is refused above.
    for (int i = 0; i <= KZ::UniformsTexture::maxRows; ++i)
        ASSERT_GE(other.addInstance(1, 0, {}, {}, false), 0);
}

// The buffer holds one row of floats. setData returns how many it took, so a caller can tell that
// its data was cut, and a negative count takes none.
TEST(OpenGLElement, DataBeyondTheBufferIsCut)
{
    RecordingHost host;
    auto descriptor = makeDescriptor(false, false, false);
    descriptor.useDataTexture = true;
    RecordingElement element(host, descriptor);
    std::vector<float> data(KZ::DataTexture::floatsPerRow + 100, 2.0f);
    EXPECT_EQ(element.setData(data.data(), static_cast<int>(data.size())), KZ::DataTexture::floatsPerRow);
    EXPECT_EQ(element.getDataTexture().getValues().size(), static_cast<size_t>(KZ::DataTexture::floatsPerRow));
    // The last place holds real data, so the cut falls at the end of the buffer and not before it.
    EXPECT_EQ(element.getDataTexture().getValues().back(), 2.0f);
    EXPECT_EQ(element.setData(data.data(), -5), 0);
}

// The window comes in as x, y, width and height with y down, and is kept as left, top, right and
// bottom with y up, the way OpenGL counts window pixels.
TEST(OpenGLElement, ClipWindowTurnsToWindowPixelsUpwards)
{
    RecordingHost host(800, 600);
    const auto descriptor = makeDescriptor(false, false, false);
    RecordingElement element(host, descriptor);
    const int id = element.addInstance(1, 0, {}, {}, false);
    {
        const KZ::ScopedRenderLock lock(host.lock);
        // Top is 0 and bottom 100000 in the value expected here. With y up no pixel lies below the
        // one and above the other, so the window is empty.
        const auto& fresh = element.findInstance(id)->clipWindow;
        // A fresh instance is clipped away whole until its window is set.
        EXPECT_EQ(fresh, (std::array<float, 4> { 0.0f, 0.0f, 100000.0f, 100000.0f }));
    }
    element.setInstanceClipWindow({ 10.0, 20.0, 100.0, 700.0 }, id);
    const KZ::ScopedRenderLock lock(host.lock);
    // On a 600 pixel high surface the top is 600 - 20 = 580 and the right edge 10 + 100 = 110. The
    // bottom would be 600 - 720 = -120 and is held at 0.
    EXPECT_EQ(element.findInstance(id)->clipWindow, (std::array<float, 4> { 10.0f, 580.0f, 110.0f, 0.0f }));
}

// An atomic cannot be copied, so Instance has to load and store each one in its own copy
// constructor. One left out there would silently fall back to its initial value whenever an
// instance is copied.
TEST(OpenGLElement, InstanceCopiesCarryTheAtomicValues)
{
    KZ::OpenGLElement::Instance a;
    a.fadeValue.store(0.25f);
    a.layer.store(3);
    a.alpha.store(0.5f);
    a.payload = std::string("p");
    const KZ::OpenGLElement::Instance b(a);
    EXPECT_FLOAT_EQ(b.fadeValue.load(), 0.25f);
    EXPECT_EQ(b.layer.load(), 3);
    EXPECT_FLOAT_EQ(b.alpha.load(), 0.5f);
    EXPECT_EQ(std::any_cast<std::string>(b.payload), "p");
}

// slotSize gives the number of floats in the value that starts at an offset, and 0 for an offset
// inside a value or outside the row. Offset 61 is the second float of the pair at 60, and 82 is
// just past the last value, 78 + 4.
TEST(UniformsTexture, SlotsStartWhereTheirValuesStart)
{
    const std::pair<int, int> sizes[] = { { 0, 16 }, { 16, 16 }, { 32, 16 }, { 48, 4 }, { 52, 4 }, { 56, 4 },
                                          { 60, 2 }, { 61, 0 }, { 62, 2 }, { 64, 1 }, { 65, 1 }, { 66, 2 },
                                          { 68, 2 }, { 70, 3 }, { 73, 4 }, { 77, 1 }, { 78, 4 }, { 82, 0 }, { -4, 0 } };
    for (const auto& [offset, size] : sizes)
        EXPECT_EQ(KZ::UniformsTexture::slotSize(offset), size) << offset;
    // Four floats share a texel, so float 77 is in texel 77 / 4 = 19, at component 77 - 76 = 1.
    EXPECT_EQ(KZ::UniformsTexture::texelOf(77).texel, 19);
    EXPECT_EQ(KZ::UniformsTexture::texelOf(77).component, 1);
}

// Rows stay packed in instance order, so taking one out shifts all those after it. The rows hold
// 1, 2 and 3, and 2 and 3 are left in rows 0 and 1.
TEST(UniformsTexture, RemovingARowMovesTheLaterRowsDown)
{
    KZ::UniformsTexture texture(nullptr);
    for (int row = 0; row < 3; ++row)
    {
        ASSERT_TRUE(texture.addRow());
        texture.writeFloat(row, KZ::UniformsTexture::visibility, static_cast<float>(row + 1));
    }
    texture.writeFloat(0, 61, 9.0f); // starts no value: nothing written
    texture.writeFloat(KZ::UniformsTexture::maxRows, KZ::UniformsTexture::visibility, 9.0f); // past the buffer
    texture.removeRow(0);
    EXPECT_EQ(texture.getRowCount(), 2);
    const auto& v = texture.getValues();
    EXPECT_EQ(v[KZ::UniformsTexture::visibility], 2.0f);
    EXPECT_EQ(v[KZ::UniformsTexture::floatsPerRow + KZ::UniformsTexture::visibility], 3.0f);
    EXPECT_EQ(v[61], 0.0f);
    // A row that does not exist is ignored, and the count stays as it was.
    texture.removeRow(5);
    EXPECT_EQ(texture.getRowCount(), 2);
}

// An idle editor writes the same values into its instances every tick: a
// setter that changes nothing must not make the surface draw, one that
// changes what is drawn must ask for a frame.
TEST(OpenGLElement, SettersAskForAFrameOnlyWhenTheyChangeWhatIsDrawn)
{
    using Set = std::function<void(RecordingElement&, int id, float k)>;
    // Each entry calls one setter with a value made from k, so that 1, 2 and 3 give three
    // different values. Colours and alphas use k / 4 to stay within 0 to 1.
    const struct
    {
        const char* name;
        Set set;
    } cases[] = {
        { "frame", [](RecordingElement& e, int id, float k) { e.setInstanceFrame({ 10.0 * k, 20, 30, 40 }, 0.0f, id, 0, true, true, true); } },
        { "frame angle", [](RecordingElement& e, int id, float k) { e.setInstanceFrameAngle(10.0f * k, id, 0); } },
        { "state", [](RecordingElement& e, int id, float k) { e.setInstanceState(static_cast<int>(k), id); } },
        { "offset", [](RecordingElement& e, int id, float k) { e.setInstanceOffset(static_cast<int>(k), 3, id); } },
        { "offset 3D", [](RecordingElement& e, int id, float k) { e.setInstanceOffset3D(k, 1.0f, 2.0f, id); } },
        { "rotation x", [](RecordingElement& e, int id, float k) { e.setInstanceRotationX(k, id); } },
        { "rotation y", [](RecordingElement& e, int id, float k) { e.setInstanceRotationY(k, id); } },
        { "clip window", [](RecordingElement& e, int id, float k) { e.setInstanceClipWindow({ 0, 0, 100.0 * k, 50 }, id); } },
        { "bounds", [](RecordingElement& e, int id, float k) { e.setInstanceBounds({ 0, 0, k, 5 }, id); } },
        { "screen position", [](RecordingElement& e, int id, float k) { e.setInstanceScreenPosition(static_cast<int>(k), 0, id); } },
        { "overlay colour", [](RecordingElement& e, int id, float k) { e.setInstanceOverlayColour(juce::Colour::greyLevel(k / 4), id); } },
        { "replacement colour", [](RecordingElement& e, int id, float k) { e.setInstanceReplacementColour(juce::Colour::greyLevel(k / 4), id); } },
        { "colour", [](RecordingElement& e, int id, float k) { e.setInstanceColour(juce::Colour::greyLevel(k / 4), id); } },
        { "float", [](RecordingElement& e, int id, float k) { e.setInstanceFloat(k, id); } },
        { "pair", [](RecordingElement& e, int id, float k) { e.setInstanceFloatVec2(k, 1.0f, id); } },
        { "triple", [](RecordingElement& e, int id, float k) { e.setInstanceFloatVec3(1.0f, k, 1.0f, id); } },
        { "quadruple", [](RecordingElement& e, int id, float k) { e.setInstanceFloatVec4(1.0f, 1.0f, k, 1.0f, id); } },
        { "alpha", [](RecordingElement& e, int id, float k) { e.setInstanceAlpha(k / 4, id); } },
        { "fade alpha", [](RecordingElement& e, int id, float k) { e.setInstanceFadeAlpha(k / 4, id); } },
        { "layer", [](RecordingElement& e, int id, float k) { e.setInstanceLayer(static_cast<int>(k), id); } },
        { "data", [](RecordingElement& e, int, float k) {
              // Only the middle value changes, so comparing just the length or the first float
              // would miss it.
              const float values[] = { 0.5f, k, 0.25f };
              e.setData(values, 3);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        // Translation and rotation are on so that the frame setters have matrices to work out, and
        // the data texture so that setData has a buffer to fill.
        auto descriptor = makeDescriptor(true, true, false);
        descriptor.useDataTexture = true;
        RecordingElement element(host, descriptor);
        const int id = element.addInstance(3, 0, juce::Colours::white, {}, false);
        // The first call sets a known value and may ask for a frame. The count is cleared after
        // it, so the repeat is measured alone.
        c.set(element, id, 1.0f);
        host.framesRequested = 0;
        c.set(element, id, 1.0f);
        EXPECT_EQ(host.framesRequested.load(), 0) << "the same value again";
        c.set(element, id, 2.0f);
        // At least one and not exactly one: a setter may ask more than once for the same change.
        EXPECT_GE(host.framesRequested.load(), 1) << "a new value";
        if (std::string(c.name) == "data")
            continue; // the element's own array, no instance's
        host.framesRequested = 0;
        // No instance has this id. The value is new as well, so the setter cannot be quiet merely
        // because nothing differs.
        c.set(element, id + 7, 3.0f);
        EXPECT_EQ(host.framesRequested.load(), 0) << "an unknown id";
    }
}

// A fade runs on the render thread one step per frame: each frame notes that
// it goes on (the surface then asks for the next), until it has ended; a fade
// asked for where it already is needs no frame.
TEST(OpenGLElement, AFadeNotesEveryFrameUntilItEnds)
{
    RecordingHost host;
    const auto descriptor = makeDescriptor(false, false, false);
    RecordingElement element(host, descriptor);
    const int id = element.addInstance(1, 0, juce::Colours::white, {}, false);
    // This frame and the take after it use up whatever adding the instance left noted, so the
    // checks below see only their own fades.
    element.drawFrame();
    element.takeFadeUnderWay();
    host.framesRequested = 0;
    element.fadeInstance(true, id, 100.0f);
    EXPECT_EQ(host.framesRequested.load(), 0) << "shown already";

    element.fadeInstance(false, id, 100.0f);
    // The setter asks only for the first frame. The later ones follow from the note each drawn
    // frame leaves, which takeFadeUnderWay reads and clears.
    EXPECT_EQ(host.framesRequested.load(), 1);
    int frames = 0;
    // The bound keeps a fade that never ends from hanging the test; it would then leave 20 in the
    // counter and fail below.
    for (; frames < 20; ++frames)
    {
        element.drawFrame();
        if (! element.takeFadeUnderWay())
            break;
    }
    // 100 ms at 16.7 ms a step: about six steps, the last of them reaching 0.
    EXPECT_GE(frames, 5);
    // The frame that ends the fade breaks out before it is counted, so six drawn frames leave 5. A
    // sum of steps that rounds to just above 0 needs a seventh and leaves 6.
    EXPECT_LE(frames, 6);
    EXPECT_EQ(element.drawFrame().at(0), 0.0f);
    EXPECT_FALSE(element.takeFadeUnderWay());
    host.framesRequested = 0;
    element.fadeInstance(false, id, 100.0f);
    EXPECT_EQ(host.framesRequested.load(), 0) << "faded out already";
}

// A frame leaves out an element with nothing to show (every instance faded
// out and staying so): its program and pictures wait until one shows.
TEST(OpenGLElement, AnElementWhoseInstancesAreAllFadedOutDrawsNothing)
{
    RecordingHost host;
    const auto descriptor = makeDescriptor(false, false, false);
    RecordingElement element(host, descriptor);
    // Held for the whole test, although the calls below take the same lock themselves, so it must
    // allow the same thread to take it again.
    const KZ::ScopedRenderLock lock(host.lock);
    EXPECT_TRUE(element.drawsNothing()) << "no instance";
    const int a = element.addInstance(1, 0, juce::Colours::white, {}, false);
    const int b = element.addInstance(1, 0, juce::Colours::white, {}, false);
    EXPECT_FALSE(element.drawsNothing()) << "shown";
    element.fadeInstance(false, a, 0.0f);
    EXPECT_FALSE(element.drawsNothing()) << "one still shown";
    element.fadeInstance(false, b, 100.0f);
    EXPECT_FALSE(element.drawsNothing()) << "one still fading out";
    // No frame is drawn in this test, so a 0 ms fade out has to count as gone at once, even when
    // it replaces a slower one under way.
    element.fadeInstance(false, b, 0.0f);
    EXPECT_TRUE(element.drawsNothing()) << "both gone";
    // Its visibility is still 0 here, so the direction of the fade has to be looked at too. Judged
    // by the value alone, the element would be left out and the fade in could never begin.
    element.fadeInstance(true, a, 100.0f);
    EXPECT_FALSE(element.drawsNothing()) << "fading in";
    element.fadeInstance(false, a, 0.0f);
    element.setInstanceAlpha(0.0f, a);
    // This instance is faded in but has alpha 0, so either of the two being 0 is enough to hide
    // it.
    element.fadeInstance(true, b, 0.0f);
    element.setInstanceAlpha(0.0f, b);
    EXPECT_TRUE(element.drawsNothing()) << "transparent";

    // Without the visibility feature, or under a blend that adds colour anyway, it always draws.
    auto plain = makeDescriptor(false, false, false);
    // With the feature off a fade has no effect on what is drawn, so a faded out instance still
    // counts as shown.
    plain.useVisibility = false;
    RecordingElement always(host, plain);
    always.fadeInstance(false, always.addInstance(1, 0, juce::Colours::white, {}, false), 0.0f);
    EXPECT_FALSE(always.drawsNothing());
    auto multiply = makeDescriptor(false, false, false);
    // The source colour is scaled by what is already on the surface and not by its own alpha, so a
    // visibility of 0 does not ensure that the picture stays unchanged.
    multiply.blendSource = 774; // GL_DST_COLOR
    RecordingElement multiplied(host, multiply);
    multiplied.fadeInstance(false, multiplied.addInstance(1, 0, juce::Colours::white, {}, false), 0.0f);
    EXPECT_FALSE(multiplied.drawsNothing());
}

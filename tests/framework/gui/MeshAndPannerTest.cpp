// The 3-D mesh object (one instance of a mesh group kept on its rectangle)
// and the panner element (a view's component hung into the element tree).
#include "framework/gui/GUI3DMeshObject.h"
#include "framework/gui/GUIPanner.h"
#include "framework/opengl/OpenGLMeshGroup.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/OpenEditor.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/framework/opengl/LockWaiting.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// Builds a layout rule that gives the same rectangle whatever part number and reference elements
// it is asked with. The rectangle is captured by value, so the rule stays valid after the caller's
// temporary is gone.
KZ::LayoutRule at(juce::Rectangle<int> r)
{
    return [r](int, const std::vector<const KZ::AlignerReference*>&) { return r; };
}

// The caller owns the editor. The static_cast is unchecked, so this works only while the processor
// creates a TestGuiEditor.
std::unique_ptr<TestGuiEditor> openEditor(TestGuiProcessor& processor)
{
    return std::unique_ptr<TestGuiEditor>(static_cast<TestGuiEditor*>(processor.createEditor()));
}

// The fields other than the position get fixed values that differ from each other, so a test can
// tell whether storing a vertex scaled or mixed up something it should have carried over as it
// was.
KZ::MeshVertex vertex(float x, float y, float z)
{
    KZ::MeshVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[2] = 1.0f;
    v.textureCoordinate[0] = 0.25f;
    v.textureCoordinate[1] = 0.75f;
    v.colour[0] = 0.5f;
    v.colour[3] = 1.0f;
    v.subMeshIndex = 7.0f;
    return v;
}

// The group is named through the first texture entry. A name without a descriptor still gives an
// element, but one with no mesh group and the instance id -1.
KZ::MeshObjectDescription meshObject(const juce::String& id, const juce::String& group, juce::Rectangle<int> r,
                                     const juce::String& parent = {})
{
    KZ::MeshObjectDescription d;
    d.id = id;
    d.parent = parent;
    d.references = { "" };
    d.layout = at(r);
    d.textures = { { group, {}, 0 } };
    return d;
}

// Two groups, one with the per-instance scale; a box holding one mesh object.
void describeMeshes(KZ::GUIDescription& d)
{
    setSizes(d, 400, 300, true);
    auto& scaled = d.addDescriptor<KZ::OGLMeshGroupDescriptor>("meshes");
    // This group takes every per-instance feature the tests touch; plainMeshes below turns on
    // translation alone, so the same setter can be compared with and without its feature.
    scaled.useTranslation = scaled.useRotation = scaled.useScale = true;
    scaled.useClipWindow = true;
    auto& plain = d.addDescriptor<KZ::OGLMeshGroupDescriptor>("plainMeshes");
    plain.useTranslation = true;
    d.addDescriptor<KZ::OGLShaderDescriptor>("quads");
    auto box = makeBox("box_room");
    box.layout = at({ 20, 30, 300, 200 });
    box.textures = { { "quads", {}, 0 } };
    d.groups = { box };
    // The rectangle is relative to box_room, which lies at (20, 30), so in the editor the mesh
    // starts at (25, 36). Unequal numbers keep a swapped x and y from passing.
    auto a = meshObject("mesh_a", "meshes", { 5, 6, 100, 80 }, "box_room");
    // Coordinates are multiples of the factor 150 by which positions are divided when stored: 150
    // becomes 1, -300 becomes -2, 75 becomes 0.5.
    a.setup = [](KZ::GUI3DMeshObject& m) {
        m.setVertices({ vertex(150.0f, -300.0f, 0.0f), vertex(150.0f, -300.0f, 75.0f), vertex(-30.0f, 0.0f, 1.5f) });
        m.setLightPosition(0.0f, 0.0f, 3000.0f);
    };
    // The third object names a group that has no descriptor, for the test of setters without a
    // group.
    d.meshObjects = { a, meshObject("mesh_plain", "plainMeshes", { 0, 0, 50, 50 }),
                      meshObject("mesh_nowhere", "noSuchGroup", { 0, 0, 50, 50 }) };
}

// A copy of an instance rather than a pointer into the group, so that it can be examined after the
// render lock is released. Without found, a missing instance would look like a default one.
struct Stored
{
    KZ::OpenGLElement::Instance instance;
    bool found = false;
};

// An editor with describeMeshes' elements.
struct MeshEditor
{
    MeshEditor()
    {
        // The description is set before the editor is opened, so that find() has the elements from
        // the start.
        processor.describe = describeMeshes;
        editor = openEditor(processor);
    }
    // Gives null for an unknown id and also for an element of another type, since dynamic_cast
    // passes null through. Callers assert on the result before using it.
    KZ::GUI3DMeshObject* find(const juce::String& id)
    {
        return dynamic_cast<KZ::GUI3DMeshObject*>(editor->findElement(id));
    }

    // Declared before the editor so that it is destroyed after it: a JUCE editor must be gone
    // before its processor is.
    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
};

// Copies the instance while holding the render lock. The mesh must have a group, because the
// pointer is used unchecked; mesh_nowhere cannot be passed here. An id the group no longer knows
// leaves found false.
Stored storedInstance(KZ::GUI3DMeshObject& m)
{
    Stored s;
    auto* group = m.getMeshGroup();
    const KZ::ScopedRenderLock lock(group->getHost().getRenderLock());
    if (auto* i = group->findInstance(m.getInstanceId()))
    {
        s.instance = *i;
        s.found = true;
    }
    return s;
}
} // namespace

TEST(MeshObject, StoresVerticesInWorldUnitsAndTheOffsetWithYUpwards)
{
    MeshEditor open;
    auto* mesh = open.find("mesh_a");
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->getMeshGroup(), nullptr);
    // Valid ids start at 0; -1 means that the element has no instance.
    ASSERT_GE(mesh->getInstanceId(), 0);

    auto stored = storedInstance(*mesh);
    ASSERT_TRUE(stored.found);
    const auto& vertices = stored.instance.mesh.vertices;
    ASSERT_EQ(vertices.size(), 3u);
    // Each given coordinate divided by 150: (150, -300, 75) gives (1, -2, 0.5) and (-30, 0, 1.5)
    // gives (-0.2, 0, 0.01). Here y keeps its sign, unlike in the offset checked further down.
    const float expected[3][3] = { { 1.0f, -2.0f, 0.0f }, { 1.0f, -2.0f, 0.5f }, { -0.2f, 0.0f, 0.01f } };
    for (size_t v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(vertices[v].position[k], expected[v][k]);
        // Only the position is divided.
        EXPECT_EQ(vertices[v].normal[2], 1.0f);
        EXPECT_EQ(vertices[v].textureCoordinate[1], 0.75f);
        EXPECT_EQ(vertices[v].colour[0], 0.5f);
        EXPECT_EQ(vertices[v].subMeshIndex, 7.0f);
    }
    // One triangle of the three vertices.
    EXPECT_EQ(stored.instance.mesh.indices, (std::vector<std::uint32_t> { 0, 1, 2 }));
    // The light belongs to the group, not to the instance, but its position is divided by the same
    // 150: 3000 becomes 20.
    const auto light = mesh->getMeshGroup()->getLightPosition();
    EXPECT_EQ((std::array<float, 3> { light.x, light.y, light.z }), (std::array<float, 3> { 0.0f, 0.0f, 20.0f }));

    struct Case
    {
        std::array<float, 3> given, offset;
    };
    // The offset is stored undivided, with only y negated. The second case also shows that a
    // position replaces the one before: (1, 2, 3) after (10, 20, 30) gives (1, -2, 3), not a sum.
    for (const auto& c : { Case { { 10.0f, 20.0f, 30.0f }, { 10.0f, -20.0f, 30.0f } },
                           Case { { 1.0f, 2.0f, 3.0f }, { 1.0f, -2.0f, 3.0f } } })
    {
        mesh->setPosition(c.given[0], c.given[1], c.given[2]);
        EXPECT_EQ(storedInstance(*mesh).instance.offset, c.offset);
    }

    // The element's rectangle, moved into the editor by its parent box, is the instance's frame.
    const auto frame = storedInstance(*mesh).instance.frames.front();
    // 20 of the box plus 5 of the mesh.
    EXPECT_DOUBLE_EQ(frame.x, 25.0);
    // The frame counts y upwards from the editor's bottom edge. The mesh's top is at 30 + 6 = 36
    // from the top of a 300 high editor, which is 264 from the bottom; the negative height then
    // runs down from there.
    EXPECT_DOUBLE_EQ(frame.y, 300.0 - 36.0);
    EXPECT_DOUBLE_EQ(frame.width, 100.0);
    EXPECT_DOUBLE_EQ(frame.height, -80.0);
    // The element's own bounds stay relative to its parent box; only the instance's frame is moved
    // into the editor.
    EXPECT_EQ(mesh->getBounds(), juce::Rectangle<int>(5, 6, 100, 80));
}

TEST(MeshObject, GroupValuesRotationsAndColourReachTheGroup)
{
    MeshEditor open;
    auto* mesh = open.find("mesh_a");
    auto* plain = open.find("mesh_plain");
    ASSERT_TRUE(mesh != nullptr && plain != nullptr);
    auto* group = mesh->getMeshGroup();

    // Sixteen different values, so that a transposed or shifted copy would show: element 1 is 0.5
    // while element 4 is 2.
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i) * 0.5f;
    mesh->setTransform(matrix);
    {
        // The block releases the lock before the setters below, which need it themselves.
        const KZ::ScopedRenderLock lock(group->getHost().getRenderLock());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(group->getSceneMatrix().mat[i], matrix[i]) << i;
    }

    // Both meshes get the same call, but only the group with useScale may store it. The three
    // factors land on the diagonal, at 0, 5 and 10, and the last diagonal element stays 1.
    mesh->setScale(2.0f, 3.0f, 4.0f);
    plain->setScale(2.0f, 3.0f, 4.0f);
    auto s = storedInstance(*mesh).instance.scale;
    EXPECT_EQ((std::array<float, 4> { s.mat[0], s.mat[5], s.mat[10], s.mat[15] }), (std::array<float, 4> { 2, 3, 4, 1 }));
    s = storedInstance(*plain).instance.scale;
    EXPECT_EQ(s.mat[0], 1.0f) << "a group without the scale feature keeps its identity";

    // The three values are separate rotations: setValue turns about z, value A about y and value B
    // about x. Different numbers, one of them negative, catch a swapped axis or a lost sign.
    mesh->setValue(30.0f);
    mesh->setMaterialValueA(-45.0f);
    mesh->setMaterialValueB(10.0f);
    const auto f = storedInstance(*mesh).instance.frames.front();
    EXPECT_EQ(f.angleZ, 30.0f);
    EXPECT_EQ(f.angleY, -45.0f);
    EXPECT_EQ(f.angleX, 10.0f);

    EXPECT_FALSE(group->isWireframe());
    EXPECT_EQ(group->getPrimitiveMode(), 4u);
    // Wireframe and primitive mode are kept by the group, so setting them through one mesh object
    // changes them for every instance in that group.
    mesh->setWireframe();
    mesh->drawAsLines();
    EXPECT_TRUE(group->isWireframe());
    EXPECT_EQ(group->getPrimitiveMode(), 1u);
    EXPECT_FALSE(plain->getMeshGroup()->isWireframe()) << "the other group is untouched";

    mesh->setColour(juce::Colours::orange);
    EXPECT_EQ(storedInstance(*mesh).instance.colour, juce::Colours::orange);
    EXPECT_TRUE(group->isGeometryDirty());
}

TEST(MeshObject, AnInstanceThatIsGoneOrAGroupThatIsMissingChangesNothing)
{
    MeshEditor open;
    auto* mesh = open.find("mesh_a");
    auto* nowhere = open.find("mesh_nowhere");
    ASSERT_TRUE(mesh != nullptr && nowhere != nullptr);
    EXPECT_EQ(nowhere->getMeshGroup(), nullptr);
    EXPECT_EQ(nowhere->getInstanceId(), -1);

    // A second instance in the same group, then the element's own one taken away.
    auto* group = mesh->getMeshGroup();
    // This instance keeps its starting values; if a setter with a stale id fell back to some other
    // instance, it would be changed here.
    const int other = group->addInstance(1, 0, juce::Colours::blue, {}, false);
    // The element is not told, so mesh_a goes on holding an id that its group no longer has.
    group->removeInstance(mesh->getInstanceId(), false);
    // The copy is taken inside a lambda so that the lock ends with it; the setters below run with
    // the lock free.
    auto before = [&] {
        const KZ::ScopedRenderLock lock(group->getHost().getRenderLock());
        return *group->findInstance(other);
    }();
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    // Two different ways to have no instance: mesh_a has a group but a stale id, mesh_nowhere has
    // no group at all.
    for (auto* m : { mesh, nowhere })
    {
        // The arguments differ from the remaining instance's values, so a write to the wrong
        // instance could not go unnoticed.
        m->setVertices({ vertex(1, 2, 3) });
        m->setPosition(10.0f, 20.0f, 30.0f);
        m->setScale(5.0f, 5.0f, 5.0f);
        m->setColour(juce::Colours::red);
        m->setValue(1.0f);
        m->setMaterialValueA(2.0f);
        m->setMaterialValueB(3.0f);
        m->setTransform(identity);
        m->setWireframe();
        m->drawAsLines();
        m->setLightPosition(1.0f, 2.0f, 3.0f);
        m->updateInstances(true);
    }
    // Held to the end of the test because after refers to the instance inside the group rather
    // than to a copy.
    const KZ::ScopedRenderLock lock(group->getHost().getRenderLock());
    // Still one: neither the setters nor updateInstances may bring the removed instance back.
    ASSERT_EQ(group->getNumInstances(), 1);
    const auto& after = *group->findInstance(other);
    EXPECT_TRUE(after.mesh.vertices.empty());
    EXPECT_EQ(after.offset, before.offset);
    EXPECT_EQ(after.colour, juce::Colours::blue);
    EXPECT_EQ(after.scale.mat[0], 1.0f);
    EXPECT_EQ(after.frames.front().angleZ, 0.0f);
}

TEST(MeshObject, EverySetterWaitsForTheRenderLockAndClosingRemovesTheInstance)
{
    MeshEditor open;
    auto* mesh = open.find("mesh_a");
    ASSERT_NE(mesh, nullptr);
    auto& lock = mesh->getMeshGroup()->getHost().getRenderLock();
    const float matrix[16] = {};
    // The lambdas capture mesh and matrix by reference, so both must outlive the loop below. A new
    // setter that writes to the instance or its group belongs in this list.
    const std::pair<const char*, std::function<void()>> setters[] = {
        { "setVertices", [&] { mesh->setVertices({ vertex(0, 0, 0) }); } },
        { "setTransform", [&] { mesh->setTransform(matrix); } },
        { "setScale", [&] { mesh->setScale(2.0f, 2.0f, 2.0f); } },
        { "setPosition", [&] { mesh->setPosition(1.0f, 1.0f, 1.0f); } },
        { "setColour", [&] { mesh->setColour(juce::Colours::red); } },
        { "setValue", [&] { mesh->setValue(1.0f); } },
        { "setMaterialValueA", [&] { mesh->setMaterialValueA(1.0f); } },
        { "setMaterialValueB", [&] { mesh->setMaterialValueB(1.0f); } },
    };
    for (const auto& [name, setter] : setters)
    {
        SCOPED_TRACE(name);
        expectWaitsForRenderLock(lock, setter);
    }

    // Fetched before the element is removed, because mesh must not be used after that.
    auto* group = mesh->getMeshGroup();
    // Again a lambda, so that the lock is free when removeElement runs.
    const int before = [&] {
        const KZ::ScopedRenderLock l(lock);
        return group->getNumInstances();
    }();
    open.editor->removeElement("mesh_a", false);
    const KZ::ScopedRenderLock l(lock);
    // Compared with the count before, so the test does not depend on how many instances the
    // description gives the group.
    EXPECT_EQ(group->getNumInstances(), before - 1);
}

TEST(MeshObjectOnDisplay, DrawsItsTriangleInItsRectangle)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    // Done before the processor and the window exist.
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 400, 300, true);
        // The surface clears only after resizes: a backdrop repaints what a moved mesh leaves.
        d.addDescriptor<KZ::OGLShaderDescriptor>("quads");
        auto& group = d.addDescriptor<KZ::OGLMeshGroupDescriptor>("meshes");
        group.useTranslation = true;
        group.useVisibility = true;
        auto backdrop = makeBox("box_backdrop");
        backdrop.text = "ff000000";
        // Covers the whole 400 x 300 editor, so any place the triangle leaves is painted over.
        backdrop.layout = at({ 0, 0, 400, 300 });
        backdrop.textures = { { "quads", {}, 0 } };
        d.groups = { backdrop };
        auto m = meshObject("mesh_triangle", "meshes", { 200, 50, 160, 160 });
        m.setup = [](KZ::GUI3DMeshObject& mesh) {
            // A triangle around the origin, which the projection puts at the rectangle's centre.
            mesh.setVertices({ vertex(-60.0f, -50.0f, 0.0f), vertex(60.0f, -50.0f, 0.0f), vertex(0.0f, 60.0f, 0.0f) });
            mesh.setColour(juce::Colours::red);
        };
        d.meshObjects = { m };
    };
    OpenEditor open(processor);
    auto* view = open.ours->getMainView();
    ASSERT_NE(view, nullptr);
    auto shot = open.shot("mesh-object-triangle.png");
    ASSERT_TRUE(shot.isValid());
    // The rectangle's centre: 200 + 160 / 2 = 280 and 50 + 160 / 2 = 130. The triangle surrounds
    // the origin, so this pixel lies inside it.
    EXPECT_GT(shot.getPixelAt(280, 130).getRed(), 200) << shot.getPixelAt(280, 130).toDisplayString(false);
    EXPECT_LT(shot.getPixelAt(80, 130).getRed(), 40) << "nothing left of the rectangle";

    // Moved by 100 pixels to the left (y upwards in the stored offset).
    auto* mesh = dynamic_cast<KZ::GUI3DMeshObject*>(open.ours->findElement("mesh_triangle"));
    // The centre moves from x = 280 to x = 180, which is left of the element's rectangle starting
    // at 200. So the triangle must also show outside that rectangle.
    mesh->setPosition(-100.0f, 0.0f, 0.0f);
    shot = open.shot("mesh-object-triangle-moved.png");
    EXPECT_GT(shot.getPixelAt(180, 130).getRed(), 200) << shot.getPixelAt(180, 130).toDisplayString(false);
    // This pixel is 40 right of and 30 below the old centre, inside the old triangle, and well to
    // the right of the moved one, which ends near x = 240.
    EXPECT_LT(shot.getPixelAt(320, 160).getRed(), 40) << "the old place is repainted";

    // New vertices reach the picture at the next frame: a small triangle at the top.
    mesh->setVertices({ vertex(-20.0f, 40.0f, 0.0f), vertex(20.0f, 40.0f, 0.0f), vertex(0.0f, 70.0f, 0.0f) });
    shot = open.shot("mesh-object-triangle-replaced.png");
    // 20 below the moved centre (180, 130): the large triangle covered it, while the new one
    // starts 40 above the centre.
    EXPECT_LT(shot.getPixelAt(180, 150).getRed(), 40) << "the old triangle is gone";
    // 55 above the moved centre, between the new triangle's base at 40 and its tip at 70. That it
    // is found at x = 180 also shows that new vertices leave the offset alone.
    EXPECT_GT(shot.getPixelAt(180, 75).getRed(), 200) << shot.getPixelAt(180, 75).toDisplayString(false);
    // Read last, so that it covers the frames behind all three pictures.
    EXPECT_EQ(view->glErrors.load(), 0);
}

namespace
{
// A panner view: its own component, a few object components that count
// their resizes, and a count of updates.
class TestPannerView : public KZ::GUIPannerDataSource
{
public:
    // JUCE calls resized() when a component's size changes, not when it only moves, so the counter
    // tells the two apart.
    struct Object : juce::Component
    {
        void resized() override { ++resizes; }
        int resizes = 0;
    };

    TestPannerView()
    {
        for (auto& o : objects)
            o = std::make_unique<Object>();
    }
    juce::Component* getPannerComponent() override { return &view; }
    // Gives the objects in order with a null after the first: object 0, null, object 1, object 2.
    // The panner has to pass over the null without losing the order of the rest.
    std::vector<juce::Component*> getObjectComponents() override
    {
        std::vector<juce::Component*> list;
        for (auto& o : objects)
            list.push_back(o.get());
        list.insert(list.begin() + 1, nullptr); // skipped
        return list;
    }
    void updatePanner() override { ++updates; }

    juce::Component view;
    // The view owns its objects; the panner only hangs them into the component tree and must not
    // delete them. Declared after view, they are destroyed before it.
    std::array<std::unique_ptr<Object>, 3> objects;
    int updates = 0;
};
} // namespace

TEST(Panner, RefreshHangsEachObjectOnceInOrderAndUpdatesOnlyWhenAsked)
{
    // Declared first, because the description holds a bare pointer to it and the editor must not
    // outlive it.
    TestPannerView source;
    TestGuiProcessor processor;
    processor.describe = [&](KZ::GUIDescription& d) {
        setSizes(d, 400, 300, false);
        KZ::PannerDescription p;
        p.id = "panner_main";
        p.references = { "" };
        p.layout = at({ 10, 20, 200, 150 });
        p.dataSource = &source;
        d.panners = { p };
        d.groups = { makeBox("box_inPanner", "panner_main") };
    };
    auto editor = openEditor(processor);
    auto* panner = dynamic_cast<KZ::GUIPanner*>(editor->findElement("panner_main"));
    ASSERT_NE(panner, nullptr);
    // The panner has no component of its own around the view: the layout rectangle is applied to
    // the view itself.
    EXPECT_EQ(source.view.getBounds(), juce::Rectangle<int>(10, 20, 200, 150));
    EXPECT_EQ(panner->getBounds(), source.view.getBounds());
    auto* box = dynamic_cast<TestBox*>(editor->findElement("box_inPanner"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->box.getParentComponent(), &source.view) << "child elements live inside the panner";

    editor->frameTick();
    EXPECT_EQ(source.updates, 0) << "no update without a request";

    // The update happens inside the call, without waiting for a frame.
    panner->refreshObjects();
    EXPECT_EQ(source.updates, 1) << "before refreshObjects returns";
    // The second refresh finds the objects already hanging there, which is where they could end up
    // in the view twice.
    panner->refreshObjects();
    EXPECT_EQ(source.updates, 2);
    // Each object once, in the view's order, the last on top; the box a child element put there is gone.
    ASSERT_EQ(source.view.getNumChildComponents(), 3);
    // JUCE orders children from back to front, so index 0 is the lowest. Three children also means
    // that the null was skipped.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(source.view.getChildComponent(i), source.objects[static_cast<size_t>(i)].get()) << i;
        EXPECT_TRUE(source.objects[static_cast<size_t>(i)]->isVisible());
    }
    // A refresh leaves no request behind for the next frame to carry out.
    editor->frameTick();
    EXPECT_EQ(source.updates, 2);
    panner->updateNow();
    EXPECT_EQ(source.updates, 3);

    // A resize reaches every object; a move alone does not.
    for (auto& o : source.objects)
        o->resizes = 0;
    // The size changes and the corner stays; the next line moves the view and keeps the size. One
    // resize per object in the end therefore comes from this line alone.
    source.view.setBounds(source.view.getBounds().withSize(250, 180));
    source.view.setTopLeftPosition(30, 40);
    for (auto& o : source.objects)
        EXPECT_EQ(o->resizes, 1);

    editor.reset();
    EXPECT_EQ(source.objects[0]->getParentComponent(), &source.view) << "the view keeps its components";
}

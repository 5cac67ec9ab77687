/*
 * Keeps one instance of an OpenGL mesh group on the rectangle of a layout element. initialise
 * finds the group by the name of the first texture entry and adds the instance; from then on a
 * non-negative instanceId implies a valid meshGroup, which is why many methods test the id alone.
 * layout and updateInstances send the rectangle to the group, and the setters pass on shape, pose
 * and colour. The group is looked up in the main view and isn't owned here.
 */
#include "framework/gui/GUI3DMeshObject.h"

#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLMeshGroup.h"

#include <numeric>

namespace KZ
{
GUI3DMeshObject::GUI3DMeshObject(const MeshObjectDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), setUpCallback(d.setup)
{
    components.push_back(&component);
}

GUI3DMeshObject::~GUI3DMeshObject()
{
    component.removeComponentListener(this);
    disconnectAll();
    // The group came from the main view, so its pointer isn't followed once the editor has no
    // view.
    if (meshGroup != nullptr && instanceId >= 0 && editor->getMainView() != nullptr)
        meshGroup->removeInstance(instanceId, true);
}

void GUI3DMeshObject::initialise()
{
    auto* view = editor->getMainView();
    // The cast gives null for an element of another type, which is then treated like a name that
    // wasn't found.
    if (drawnByOpenGL && view != nullptr && ! description->textures.empty())
        meshGroup = dynamic_cast<OpenGLMeshGroup*>(view->findElement(description->textures.front().name));
    if (meshGroup == nullptr)
    {
        // Nothing to draw into: every setter stays a no-op.
        juce::Logger::writeToLog("3D mesh object \"" + description->id + "\": no mesh group to draw into");
    }
    else
    {
        instanceId = meshGroup->addInstance(1, description->depth, juce::Colour(0xffffffff), {}, true);
    }
    component.addComponentListener(this);
    // The callback runs after the instance is added, because setters called without one drop their
    // values.
    if (setUpCallback)
        setUpCallback(*this);
}

void GUI3DMeshObject::layout()
{
    bounds = computeBounds(0);
    if (instanceId >= 0 && meshGroup->getDescriptor().useClipWindow)
        meshGroup->setInstanceClipWindow(getInstanceClipRect().toDouble(), instanceId);
    updateInstances(false);
    laidOut = true;
}

void GUI3DMeshObject::updateInstances(bool force)
{
    if (instanceId < 0 || ! drawnByOpenGL)
        return;
    bounds = computeBounds(0);
    auto* parent = component.getParentComponent();
    // The element's bounds are relative to its parent, so the parent's place in the editor is
    // added: x 10 inside a parent at 200 gives 210. A moved parent is thus noticed too.
    const juce::Rectangle<int> inEditor(bounds.getX() + PluginEditorCommons::getXRelativeTo(editor, parent),
                                        bounds.getY() + PluginEditorCommons::getYRelativeTo(editor, parent),
                                        bounds.getWidth(), bounds.getHeight());
    if (inEditor != lastInstanceBounds || needsInstanceUpdate || force)
    {
        lastInstanceBounds = inEditor;
        meshGroup->setInstanceFrame(inEditor.toDouble(), 0.0f, instanceId, 0, false, true, false);
        if (meshGroup->getDescriptor().useScreenPosition)
            meshGroup->setInstanceScreenPosition(inEditor.getX(), inEditor.getY(), instanceId);
        if (meshGroup->getDescriptor().useClipWindow)
            meshGroup->setInstanceClipWindow(getInstanceClipRect().toDouble(), instanceId);
        needsInstanceUpdate = false;
    }
    GUIElement::updateInstances(force);
}

void GUI3DMeshObject::openGLReady(bool)
{
    if (instanceId < 0)
        return;
    meshGroup->setInstanceFrame(bounds.toDouble(), 0.0f, instanceId, 0, true, true, true);
    // The instance was added with a single state, so 0 is the one to show.
    meshGroup->setInstanceState(0, instanceId);
}

void GUI3DMeshObject::fade(bool visible, int fadeMs)
{
    if (instanceId >= 0)
        meshGroup->fadeInstance(visible, instanceId, static_cast<float>(fadeMs));
}

void GUI3DMeshObject::componentVisibilityChanged(juce::Component& c)
{
    // A fade of zero length, so the instance follows the component without a transition.
    if (instanceId >= 0 && meshGroup->getDescriptor().useVisibility)
        meshGroup->fadeInstance(c.isVisible(), instanceId, 0.0f);
    GUIElement::componentVisibilityChanged(c);
}

void GUI3DMeshObject::setVertices(const std::vector<MeshVertex>& vertices)
{
    if (instanceId < 0)
        return;
    MeshGeometry mesh;
    mesh.vertices = vertices;
    // The indices simply count up, so six vertices give 0 to 5, two triangles. Corners shared by
    // triangles must be repeated in the input.
    mesh.indices.resize(vertices.size());
    std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    // The group divides the positions under the same lock as the copy.
    meshGroup->setInstanceMesh(mesh, instanceId);
}

// The matrix belongs to the group, so it affects the other instances in it as well; that is why
// the group is tested here and not the instance.
void GUI3DMeshObject::setTransform(const float matrix[16])
{
    if (meshGroup == nullptr)
        return;
    juce::Matrix3D<float> m;
    std::copy(matrix, matrix + 16, m.mat);
    meshGroup->setSceneMatrix(m);
}

void GUI3DMeshObject::setScale(float x, float y, float z)
{
    // Under the render lock too: the draw reads all sixteen floats.
    if (instanceId >= 0)
        meshGroup->setInstanceScale(x, y, z, instanceId);
}

void GUI3DMeshObject::setPosition(float x, float y, float z)
{
    if (instanceId >= 0)
        meshGroup->setInstanceOffset3D(x, y, z, instanceId);
}

void GUI3DMeshObject::setColour(const juce::Colour& colour)
{
    if (instanceId >= 0)
        meshGroup->setInstanceColour(colour, instanceId);
}

void GUI3DMeshObject::setLightPosition(float x, float y, float z)
{
    if (meshGroup != nullptr)
        meshGroup->setLightPosition(x, y, z);
}

// Like the light position and the line mode, this is a setting of the whole group and not of this
// instance.
void GUI3DMeshObject::setWireframe()
{
    if (meshGroup != nullptr)
        meshGroup->setWireframe(true);
}

void GUI3DMeshObject::drawAsLines()
{
    if (meshGroup != nullptr)
        meshGroup->setPrimitiveMode(1); // GL_LINES
}

void GUI3DMeshObject::setValue(float value)
{
    if (instanceId >= 0)
        meshGroup->setInstanceFrameAngle(value, instanceId, 0);
}

void GUI3DMeshObject::setMaterialValueA(float value)
{
    if (instanceId >= 0)
        meshGroup->setInstanceRotationY(value, instanceId);
}

void GUI3DMeshObject::setMaterialValueB(float value)
{
    if (instanceId >= 0)
        meshGroup->setInstanceRotationX(value, instanceId);
}
} // namespace KZ

#pragma once

#include "framework/gui/GUIElement.h"
#include "framework/opengl/MeshGeometry.h"

#include <functional>
#include <vector>

namespace KZ
{
class OpenGLMeshGroup;

// One instance of a 3-D mesh in a mesh group of the OpenGL surface, kept on
// the element's rectangle. Always drawn through OpenGL: its component is an
// empty anchor. The setters write what the render thread draws, under the
// render lock (single flags and the light position as atomic stores). Every
// setter does nothing while the element has no instance. Message thread.
class GUI3DMeshObject : public GUIElement
{
public:
    GUI3DMeshObject(const MeshObjectDescription& description, PluginEditorCommons* editor);
    ~GUI3DMeshObject() override;

    // Positions in layout pixels; stored divided by 150 (world units). Every
    // three vertices make one triangle (or every two one line).
    void setVertices(const std::vector<MeshVertex>& vertices);
    // The group's scene matrix (uniform "sceneMatrix"), 16 floats in their order.
    void setTransform(const float matrix[16]);
    // Only when the group's descriptor has the scale feature.
    void setScale(float x, float y, float z);
    // The instance's translation: (x, -y, z) in pixels.
    void setPosition(float x, float y, float z);
    void setColour(const juce::Colour& colour);
    // Pixels; stored divided by 150.
    void setLightPosition(float x, float y, float z);
    void setWireframe();
    void drawAsLines();
    // The instance's rotation about z (roll), degrees.
    void setValue(float value);
    // The instance's rotation about y (yaw) and about x (pitch), degrees.
    void setMaterialValueA(float value);
    void setMaterialValueB(float value);

    juce::Rectangle<int> getBounds() const override { return bounds; }
    void layout() override;
    void updateInstances(bool force) override;
    void openGLReady(bool) override;
    void initialise() override;
    void fade(bool visible, int fadeMs) override;
    void componentVisibilityChanged(juce::Component& component) override;

    OpenGLMeshGroup* getMeshGroup() const noexcept { return meshGroup; }
    int getInstanceId() const noexcept { return instanceId; }

private:
    OpenGLMeshGroup* meshGroup = nullptr;
    int instanceId = -1;
    juce::Rectangle<int> lastInstanceBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> bounds { -1, -1, -1, -1 };
    std::function<void(GUI3DMeshObject&)> setUpCallback;
    juce::Component component;
};
} // namespace KZ

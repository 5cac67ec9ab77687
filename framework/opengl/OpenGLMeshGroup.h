#pragma once

#include "framework/opengl/OpenGLElement.h"

namespace KZ
{
// 3-D meshes, one per instance, each with its own colour and transform, all
// drawn in one call with depth testing, optional diffuse lighting and an
// optional wireframe. Instance meshes are given in pixels and kept in world
// units. Every setter that writes what the draw reads takes the render lock.
class OpenGLMeshGroup : public OpenGLElement
{
public:
    OpenGLMeshGroup(OpenGLHost& host, const OGLShaderDescriptor& descriptor, bool orthographic = false,
                    bool wireframe = false);

    void setInstanceFrame(const juce::Rectangle<double>& rect, float angle, int id, int frameIndex,
                          bool geometryChanged, bool updateNow, bool programChanged) override;
    void draw(float screenScale) override;
    MeshGeometry buildMeshGeometry() override;
    void updateInstanceTransforms(Instance& instance) override;
    juce::String buildVertexShader() override;
    juce::String buildFragmentShader() override;

    // Positions in pixels; the buffers are rebuilt at the next draw.
    void setInstanceMesh(const MeshGeometry& mesh, int id);
    // Only with the descriptor's scale feature.
    void setInstanceScale(float x, float y, float z, int id);
    void setSceneMatrix(const juce::Matrix3D<float>& matrix);
    // Pixels.
    void setLightPosition(float x, float y, float z);
    // Polygons drawn as outlines; any thread.
    void setWireframe(bool outlines);
    // GL_TRIANGLES (4) or GL_LINES (1); any thread.
    void setPrimitiveMode(unsigned int mode);
    void surfaceResized() override;
    bool isWireframe() const noexcept { return wireframe.load(); }
    unsigned int getPrimitiveMode() const noexcept { return primitiveMode.load(); }
    // The component area (pixels, y downwards) the projection centres on.
    void updateProjection(juce::Rectangle<float> viewport);
    void addInstanceFrames(int count, int id);
    double edgeToWorldX(const juce::Rectangle<double>& r, bool leading) const;
    double edgeToWorldY(const juce::Rectangle<double>& r, bool top) const;

    juce::Vector3D<float> getLightPosition() const noexcept { return { lightX.load(), lightY.load(), lightZ.load() }; }
    // Caller holds the render lock.
    const juce::Matrix3D<float>& getSceneMatrix() const noexcept { return sceneMatrix; }
    juce::Rectangle<float> getViewport() const noexcept { return viewport; }
    bool isOrthographic() const noexcept { return orthographic; }

private:
    const bool orthographic;
    std::atomic<bool> wireframe;
    std::atomic<float> lightX { 0.0f }, lightY { 0.0f }, lightZ { 20.0f };
    juce::Rectangle<float> viewport;
    std::atomic<unsigned int> primitiveMode { 4 }; // GL_TRIANGLES
    juce::Matrix3D<float> sceneMatrix;
};
} // namespace KZ

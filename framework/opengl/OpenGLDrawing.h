#pragma once

#include "framework/opengl/OpenGLElement.h"

namespace KZ
{
// Procedural pictures: one rectangle per instance filled with the instance's
// colour and shaded by the descriptor's fragment code, which reads the
// per-instance values (float, pairs to quadruples, bounds, screen position)
// and the data texture.
class OpenGLDrawing : public OpenGLElement
{
public:
    OpenGLDrawing(OpenGLHost& host, const OGLShaderDescriptor& descriptor);

    void draw(float screenScale) override;
    MeshGeometry buildMeshGeometry() override;
    juce::String buildVertexShader() override;
    juce::String buildFragmentShader() override;
};
} // namespace KZ

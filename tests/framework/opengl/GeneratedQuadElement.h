#pragma once

// A plain 2-D element for tests, built from the shared shader pieces: one quad
// per instance (its current frame), every per-instance feature its descriptor
// asks for. It counts its draw calls.
#include "framework/opengl/OpenGLElement.h"
#include "framework/opengl/ShaderGeneration.h"

class GeneratedQuadElement : public KZ::OpenGLElement
{
public:
    using KZ::OpenGLElement::OpenGLElement;

    void draw(float screenScale) override
    {
        using namespace juce::gl;
        if (instances.empty())
            return;
        if (geometryDirty.load())
        {
            initialiseGL(programDirty.load());
            geometryDirty.store(false);
            programDirty.store(false);
        }
        if (program == nullptr)
            return;
        glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
        program->use();
        if (uniforms[Uniforms::projectionMatrix] >= 0)
            glUniformMatrix4fv(uniforms[Uniforms::projectionMatrix], 1, GL_FALSE, projectionMatrix.mat);
        if (uniforms[Uniforms::viewMatrix] >= 0)
            glUniformMatrix4fv(uniforms[Uniforms::viewMatrix], 1, GL_FALSE, viewMatrix.mat);
        if (uniforms[Uniforms::screenScale] >= 0)
            glUniform1f(uniforms[Uniforms::screenScale], screenScale);
        uploadInstanceValues();
        meshBuffers->draw(attributes, GL_TRIANGLES);
        drawCalls.store(static_cast<int>(meshBuffers->size()));
    }

    KZ::MeshGeometry buildMeshGeometry() override
    {
        KZ::MeshGeometry geometry;
        const float w = static_cast<float>(host->getSurfaceWidth());
        const float h = static_cast<float>(host->getSurfaceHeight());
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const auto& instance = instances[i];
            if (instance.frames.empty())
                continue;
            const auto& f = instance.frames[static_cast<size_t>(instance.state)];
            const float left = (static_cast<float>(f.x) - w / 2) / pixelsPerUnit;
            const float right = (static_cast<float>(f.x + f.width) - w / 2) / pixelsPerUnit;
            const float top = (static_cast<float>(f.y) - h / 2) / pixelsPerUnit;
            const float bottom = (static_cast<float>(f.y + f.height) - h / 2) / pixelsPerUnit;
            const auto c = instance.colour;
            const float a = c.getFloatAlpha();
            const float k = descriptor->blendSource == 1 ? a : 1.0f; // GL_ONE wants premultiplied colour
            const auto first = static_cast<std::uint32_t>(geometry.vertices.size());
            for (const auto& [x, y] : { std::pair { left, top }, { right, top }, { right, bottom }, { left, bottom } })
            {
                KZ::MeshVertex v;
                v.position[0] = x;
                v.position[1] = y;
                v.colour[0] = c.getFloatRed() * k;
                v.colour[1] = c.getFloatGreen() * k;
                v.colour[2] = c.getFloatBlue() * k;
                v.colour[3] = a;
                v.subMeshIndex = static_cast<float>(i) + 0.1f;
                geometry.vertices.push_back(v);
            }
            for (const std::uint32_t k2 : { 0u, 1u, 3u, 1u, 2u, 3u })
                geometry.indices.push_back(first + k2);
        }
        return geometry;
    }

    juce::String buildVertexShader() override
    {
        namespace G = KZ::ShaderGeneration;
        const auto& d = *descriptor;
        return "attribute vec4 position;\nattribute vec4 sourceColour;\nattribute float subMeshIndex;\n"
               "uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nuniform float screenScale;\n"
               + G::dataSamplerDeclaration(d) + G::perInstanceDeclarations(d, getNumInstances())
               + "varying vec4 destinationColour;\nvarying float subMesh;\n" + G::vertexFeatureVaryings(d) + G::getValueFunction(d)
               + G::getDValueFunction(d)
               + "void main()\n{\n    mat4 matrix;\n    mat4 tMat = mat4(1.0);\n    mat4 rMat = mat4(1.0);\n"
                 "    mat4 sMat = mat4(1.0);\n    int i = int(subMeshIndex);\n    subMesh = subMeshIndex;\n"
               + G::perInstanceAssignments(d, "projectionMatrix * viewMatrix")
               + "    gl_Position = matrix * position;\n    destinationColour = sourceColour;\n}\n";
    }

    juce::String buildFragmentShader() override
    {
        namespace G = KZ::ShaderGeneration;
        const auto& d = *descriptor;
        return "varying vec4 destinationColour;\nvarying float subMesh;\n" + G::fragmentFeatureVaryings(d) + G::dataSamplerDeclaration(d)
               + G::getDValueFunction(d) + "void main()\n{\n   vec4 color = destinationColour;\n   int sm = int(subMesh);\n"
               + (d.fragmentCode ? d.fragmentCode() : juce::String()) + G::fragmentColourHandling(d)
               + "    gl_FragColor = color;\n}\n";
    }

    std::atomic<int> drawCalls { 0 };
};

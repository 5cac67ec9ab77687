#pragma once

// A small drawing element for tests on a real context: one flat-coloured quad
// per instance (its first frame), faded through the visibility array.
#include "framework/opengl/OpenGLElement.h"

#include <juce_opengl/juce_opengl.h>

class SolidQuadElement : public KZ::OpenGLElement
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
        visible.resize(instances.size());
        for (size_t i = 0; i < instances.size(); ++i)
            visible[i] = advanceFade(instances[i]);
        if (uniforms[Uniforms::visible] >= 0)
            glUniform1fv(uniforms[Uniforms::visible], static_cast<GLsizei>(visible.size()), visible.data());
        meshBuffers->draw(attributes, GL_TRIANGLES);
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
            const auto& f = instance.frames.front();
            const float left = (static_cast<float>(f.x) - w / 2) / pixelsPerUnit;
            const float right = (static_cast<float>(f.x + f.width) - w / 2) / pixelsPerUnit;
            const float top = (static_cast<float>(f.y) - h / 2) / pixelsPerUnit;
            const float bottom = (static_cast<float>(f.y + f.height) - h / 2) / pixelsPerUnit;
            const auto c = instance.colour;
            // Premultiplied, for the default blend (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
            const float a = c.getFloatAlpha();
            const auto first = static_cast<std::uint32_t>(geometry.vertices.size());
            for (const auto& [x, y] : { std::pair { left, top }, { right, top }, { right, bottom }, { left, bottom } })
            {
                KZ::MeshVertex v;
                v.position[0] = x;
                v.position[1] = y;
                v.colour[0] = c.getFloatRed() * a;
                v.colour[1] = c.getFloatGreen() * a;
                v.colour[2] = c.getFloatBlue() * a;
                v.colour[3] = a;
                v.subMeshIndex = static_cast<float>(i) + 0.1f;
                geometry.vertices.push_back(v);
            }
            for (const std::uint32_t k : { 0u, 1u, 3u, 1u, 2u, 3u })
                geometry.indices.push_back(first + k);
        }
        return geometry;
    }

    juce::String buildVertexShader() override
    {
        const juce::String n(std::max<size_t>(1, instances.size()));
        return "attribute vec4 position;\nattribute vec4 sourceColour;\nattribute float subMeshIndex;\n"
               "uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nuniform float visible["
               + n + "];\nvarying vec4 destinationColour;\nvarying float visibility;\n"
                     "void main()\n{\n    int i = int(subMeshIndex);\n    visibility = visible[i];\n"
                     "    gl_Position = projectionMatrix * viewMatrix * position;\n"
                     "    destinationColour = sourceColour;\n}\n";
    }

    juce::String buildFragmentShader() override
    {
        return "varying vec4 destinationColour;\nvarying float visibility;\n"
               "void main()\n{\n    vec4 color = destinationColour;\n    color = color * visibility;\n"
               "    gl_FragColor = color;\n}\n";
    }

private:
    std::vector<float> visible;
};

// The same with a fragment shader the driver refuses.
class BrokenShaderElement : public SolidQuadElement
{
public:
    using SolidQuadElement::SolidQuadElement;
    juce::String buildFragmentShader() override { return "void main()\n{\n    gl_FragColor = undefinedThing;\n}\n"; }
};

/*
 * Draws the instances in one call from a shared mesh while keeping their fade outside the vertex
 * data. Each vertex's subMeshIndex picks its instance's entry in a uniform array that draw fills
 * beforehand. Mesh and shader text are both built from the instance list, so the indices and the
 * array length depend on the same count.
 */
#pragma once

// A small drawing element for tests on a real context: one flat-coloured quad
// per instance (its first frame), faded through the visibility array.
#include "framework/opengl/OpenGLElement.h"
#include "tests/framework/opengl/QuadGeometry.h"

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
        if (! prepareProgramAndGeometry())
            return;
        glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
        // Must come before the fade upload, because glUniform1fv writes to the program in use.
        useProgramWithSharedUniforms(screenScale);
        visible.resize(instances.size());
        // Slot i must belong to instance i, since the vertex shader reads visible[i].
        for (size_t i = 0; i < instances.size(); ++i)
            visible[i] = advanceFade(instances[i]);
        // The location is -1 when the linked program has no active uniform of that name.
        if (uniforms[Uniforms::visible] >= 0)
            glUniform1fv(uniforms[Uniforms::visible], static_cast<GLsizei>(visible.size()), visible.data());
        meshBuffers->draw(attributes, GL_TRIANGLES);
    }

    KZ::MeshGeometry buildMeshGeometry() override
    {
        return QuadGeometry::instanceQuads(instances, static_cast<float>(host->getSurfaceWidth()),
                                           static_cast<float>(host->getSurfaceHeight()), false, true);
    }

    juce::String buildVertexShader() override
    {
        // GLSL has no zero-length arrays, so an empty list still declares one entry. Three
        // instances give visible[3], indexed 0 to 2.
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
        // Visibility scales alpha as well as colour: opaque red at 0.5 becomes (0.5, 0, 0, 0.5).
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

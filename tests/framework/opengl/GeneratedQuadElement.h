/*
 * Turns a descriptor into GLSL text and draws the element's quads with it. Drawing stops early
 * when there are no instances or when preparing the program and geometry fails; otherwise it sets
 * the blend state, selects the program, uploads the per-instance values and draws last. Both
 * shader builders read the same descriptor, so the varyings written by one match those read by the
 * other.
 */
#pragma once

// A plain 2-D element for tests, built from the shared shader pieces: one quad
// per instance (its current frame), every per-instance feature its descriptor
// asks for. It counts its draw calls.
#include "framework/opengl/OpenGLElement.h"
#include "tests/framework/opengl/QuadGeometry.h"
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
        if (! prepareProgramAndGeometry())
            return;
        glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
        useProgramWithSharedUniforms(screenScale);
        // Comes after the program is selected, because OpenGL sets uniforms on the program in use.
        uploadInstanceValues();
        meshBuffers->draw(attributes, GL_TRIANGLES);
        // Replaces the former value instead of adding to it; an early return above leaves the
        // count of the last completed draw.
        drawCalls.store(static_cast<int>(meshBuffers->size()));
    }

    KZ::MeshGeometry buildMeshGeometry() override
    {
        return QuadGeometry::instanceQuads(instances, static_cast<float>(host->getSurfaceWidth()),
                                           static_cast<float>(host->getSurfaceHeight()), true, descriptor->blendSource == 1);
    }

    juce::String buildVertexShader() override
    {
        namespace G = KZ::ShaderGeneration;
        const auto& d = *descriptor;
        // The generated assignments use matrix, tMat, rMat, sMat and i by name, so main declares
        // them first. int() drops the fraction: a subMeshIndex of 1.1 picks instance 1.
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
        // Custom fragment code goes in after color and sm are declared and before the colour
        // handling, so visibility, fade and the like still apply to the colour it leaves.
        return "varying vec4 destinationColour;\nvarying float subMesh;\n" + G::fragmentFeatureVaryings(d) + G::dataSamplerDeclaration(d)
               + G::getDValueFunction(d) + "void main()\n{\n   vec4 color = destinationColour;\n   int sm = int(subMesh);\n"
               + (d.fragmentCode ? d.fragmentCode() : juce::String()) + G::fragmentColourHandling(d)
               + "    gl_FragColor = color;\n}\n";
    }

    std::atomic<int> drawCalls { 0 };
};

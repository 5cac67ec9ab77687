/*
 * Draws one quad per instance whose look comes from shader source assembled out of the
 * descriptor's feature flags and its own fragment code. draw first lets the base class rebuild
 * program and mesh if they are marked dirty, then sets blending, shared uniforms and instance
 * values, and last issues the triangles. The varyings written by the vertex shader must match
 * those the fragment shader declares.
 */
#include "framework/opengl/OpenGLDrawing.h"

#include "framework/opengl/OpenGLMultiImage.h"
#include "framework/opengl/ShaderGeneration.h"

namespace KZ
{
using namespace juce::gl;

OpenGLDrawing::OpenGLDrawing(OpenGLHost& h, const OGLShaderDescriptor& d) : OpenGLElement(h, d) {}

MeshGeometry OpenGLDrawing::buildMeshGeometry()
{
    return OpenGLMultiImage::buildInstanceQuads(*this, nullptr);
}

juce::String OpenGLDrawing::buildVertexShader()
{
    const auto& d = *descriptor;
    juce::String s;
    s << "attribute vec4 position;\nattribute vec4 sourceColour;\nattribute float subMeshIndex;\n\n"
         "uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nuniform vec2 resolution;\nuniform float screenScale;\n";
    s << ShaderGeneration::dataSamplerDeclaration(d) << ShaderGeneration::perInstanceDeclarations(d, getNumInstances());
    s << "\nvarying vec4 destinationColour;\nvarying float scrScale;\nvarying vec2 reso;\nvarying float subMesh;\n";
    s << ShaderGeneration::vertexFeatureVaryings(d) << "\n\n" << ShaderGeneration::getValueFunction(d)
      << ShaderGeneration::getDValueFunction(d);
    s << "void main()\n{\n    mat4 matrix;\n    mat4 tMat = mat4(1.0);\n    mat4 rMat = mat4(1.0);\n"
         "    mat4 sMat = mat4(1.0);\n    int i = int(subMeshIndex);\n    subMesh = subMeshIndex;\n";
    s << ShaderGeneration::perInstanceAssignments(d, "projectionMatrix * viewMatrix");
    s << "    gl_Position = matrix * position;\n    destinationColour = sourceColour;\n    reso = resolution;\n"
         "    scrScale = screenScale;\n}\n";
    return s;
}

juce::String OpenGLDrawing::buildFragmentShader()
{
    // Lighting is switched off in a copy, so the element's descriptor keeps its setting.
    auto d = *descriptor;
    d.useLighting = false;
    juce::String s;
    s << "varying vec4 destinationColour;\nvarying float scrScale;\nvarying vec2 reso;\nvarying float subMesh;\n";
    s << ShaderGeneration::fragmentFeatureVaryings(d) << ShaderGeneration::dataSamplerDeclaration(d)
      << ShaderGeneration::getDValueFunction(d);
    // The descriptor's code is pasted in after these two declarations, so it can read the instance
    // index in sm and change color before the common colour handling runs.
    s << "void main()\n{\n   vec4 color = destinationColour;\n   int sm = int(subMesh);\n";
    if (d.fragmentCode)
        s << d.fragmentCode();
    s << ShaderGeneration::fragmentColourHandling(d);
    s << "    gl_FragColor = color.rgba;\n}\n";
    return s;
}

void OpenGLDrawing::draw(float screenScale)
{
    if (instances.empty())
        return;
    // False means that no program has linked; the calls below would dereference a null program.
    if (! prepareProgramAndGeometry())
        return;
    glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
    useProgramWithSharedUniforms(screenScale);
    uploadInstanceValues();
    if (meshBuffers != nullptr)
        meshBuffers->draw(attributes, GL_TRIANGLES);
}
} // namespace KZ

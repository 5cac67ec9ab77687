#pragma once

#include "framework/opengl/OGLShaderDescriptor.h"

namespace KZ
{
// GLSL 1.x text assembled from fixed pieces by a descriptor's feature flags.
// Every element class builds its shaders from these pieces around a header and
// tail of its own; the mesh group's two builders use them in full. Per-instance
// values come either from uniform arrays sized by the instance count (baked
// into the text) or, with the uniforms texture, from one texture row per
// instance, so that the text does not depend on the count.
namespace ShaderGeneration
{
// Vertex shader: the per-instance inputs (arrays of `instanceCount`, or the
// uniforms sampler), in the order the mesh group declares them.
juce::String perInstanceDeclarations(const OGLShaderDescriptor& d, int instanceCount);
juce::String dataSamplerDeclaration(const OGLShaderDescriptor& d);
// The feature varyings, in the vertex shader's order or the fragment shader's.
juce::String vertexFeatureVaryings(const OGLShaderDescriptor& d);
juce::String fragmentFeatureVaryings(const OGLShaderDescriptor& d);
// "getValue" (uniforms texture) and "getDValue" (data texture) where used.
juce::String getValueFunction(const OGLShaderDescriptor& d);
juce::String getDValueFunction(const OGLShaderDescriptor& d);
// Statements of the vertex main that fill the feature varyings and tMat, rMat
// and sMat for instance i, then "matrix = <chainStart> * ...;".
juce::String perInstanceAssignments(const OGLShaderDescriptor& d, const juce::String& chainStart);
// Fragment main statements after the base colour: replacement and overlay
// colour (by blend source), lighting, visibility, fade alpha, clip window.
juce::String fragmentColourHandling(const OGLShaderDescriptor& d);

// The mesh group's complete shaders.
juce::String meshGroupVertexShader(const OGLShaderDescriptor& d, int instanceCount);
juce::String meshGroupFragmentShader(const OGLShaderDescriptor& d);
} // namespace ShaderGeneration
} // namespace KZ

/*
 * Builds GLSL source by appending fixed strings in the order a shader needs them: declarations,
 * varyings, helper functions, then the body of main. The flag that selects a declaration also
 * selects the statements that use it, so all pieces of one program need the same descriptor. The
 * vertex stage reads the values of instance i and copies them to varyings, from which the fragment
 * statements work. The pieces share GLSL names such as i, matrix, tMat, color and screenScale,
 * which the surrounding shader text has to declare.
 */
#include "framework/opengl/ShaderGeneration.h"

namespace KZ::ShaderGeneration
{
namespace
{
constexpr int blendOne = OGLShaderDescriptor::blendOne; // premultiplied colour
constexpr int blendSrcAlpha = OGLShaderDescriptor::blendSourceAlpha;

// The size counts GLSL elements, not instances: for 3 instances a colour needs float[12], a matrix
// mat4[3].
juce::String arrayOf(const char* type, const char* name, int size)
{
    return juce::String("uniform ") + type + " " + name + "[" + juce::String(size) + "];\n";
}

// "    <target> =  getValue ( <texel>, i ).<component>;\n"
juce::String texelRead(const juce::String& target, int texel, char component)
{
    return "    " + target + " =  getValue ( " + juce::String(texel) + ", i )." + juce::String::charToString(component)
           + ";\n";
}

// A mat4 takes four texels in a row, one per column, because GLSL indexes a matrix by column. With
// firstTexel 4 the columns come from texels 4 to 7.
juce::String matrixColumns(const char* matrix, int firstTexel)
{
    const juce::String m(matrix), t(firstTexel);
    return "    " + m + "[0] = getValue ( " + t + ", i );\n    " + m + "[1] = getValue ( " + t + "+1, i );\n    " + m
           + "[2] = getValue ( " + t + "+2, i );\n    " + m + "[3] = getValue ( " + t + "+3, i );\n";
}
} // namespace

juce::String perInstanceDeclarations(const OGLShaderDescriptor& d, int n)
{
    if (d.useUniformsTexture)
        return "uniform sampler2DRect uniformsSampler;\n";
    juce::String s;
    // Vectors are flattened into float arrays, so the blue of instance 2 is replacementColour[4 *
    // 2 + 2], element 10. perInstanceAssignments reads with the same strides; change both
    // together.
    if (d.useReplacementColour) s << arrayOf("float", "replacementColour", 4 * n);
    if (d.useVisibility) s << arrayOf("float", "visible", n);
    if (d.useClipWindow) s << arrayOf("float", "window", 4 * n);
    if (d.useTranslation) s << arrayOf("mat4", "translationMatrix", n);
    if (d.useScale) s << arrayOf("mat4", "scaleMatrix", n);
    if (d.useRotation) s << arrayOf("mat4", "rotationMatrix", n);
    if (d.useOverlayColour) s << arrayOf("float", "overlayColour", 4 * n);
    if (d.useFloatValue) s << arrayOf("float", "floatVal", n);
    if (d.useFloatVec2) s << arrayOf("float", "floatVec2", 2 * n);
    if (d.useFloatVec3) s << arrayOf("float", "floatVec3", 3 * n);
    if (d.useFloatVec4) s << arrayOf("float", "floatVec4", 4 * n);
    if (d.useBounds) s << arrayOf("float", "bounds", 4 * n);
    if (d.useScreenPosition) s << arrayOf("float", "screenPos", 2 * n);
    if (d.useFadeAlpha) s << arrayOf("float", "fadeAlpha", n);
    return s;
}

juce::String dataSamplerDeclaration(const OGLShaderDescriptor& d)
{
    return d.useDataTexture ? "uniform sampler2DRect dataSampler;\n" : "";
}

// Names and types must match fragmentFeatureVaryings, because GLSL links varyings by name; the
// order of the lines does not matter for that. A feature added here also needs its line there and
// an assignment in both branches of perInstanceAssignments.
juce::String vertexFeatureVaryings(const OGLShaderDescriptor& d)
{
    juce::String s;
    if (d.useOverlayColour) s << "varying vec4 overlayColourOut;\n";
    if (d.useReplacementColour) s << "varying vec4 replacementColourOut;\n";
    if (d.useVisibility) s << "varying float visibility;\n";
    if (d.useClipWindow) s << "varying vec4 win;\n";
    if (d.useFloatValue) s << "varying float floatV;\n";
    if (d.useFloatVec2) s << "varying vec2 floatV2;\n";
    if (d.useFloatVec3) s << "varying vec3 floatV3;\n";
    if (d.useFloatVec4) s << "varying vec4 floatV4;\n";
    if (d.useBounds) s << "varying vec4 bnds;\n";
    if (d.useScreenPosition) s << "varying vec2 scrPos;\n";
    if (d.useFadeAlpha) s << "varying float fade;\n";
    return s;
}

juce::String fragmentFeatureVaryings(const OGLShaderDescriptor& d)
{
    juce::String s;
    if (d.useOverlayColour) s << "varying vec4 overlayColourOut;\n";
    if (d.useReplacementColour) s << "varying vec4 replacementColourOut;\n";
    if (d.useVisibility) s << "varying float visibility;\n";
    if (d.useFloatValue) s << "varying float floatV;\n";
    if (d.useFloatVec2) s << "varying vec2 floatV2;\n";
    if (d.useFloatVec3) s << "varying vec3 floatV3;\n";
    if (d.useFloatVec4) s << "varying vec4 floatV4;\n";
    if (d.useBounds) s << "varying vec4 bnds;\n";
    if (d.useScreenPosition) s << "varying vec2 scrPos;\n";
    if (d.useClipWindow) s << "varying vec4 win;\n";
    if (d.useFadeAlpha) s << "varying float fade;\n";
    return s;
}

juce::String getValueFunction(const OGLShaderDescriptor& d)
{
    if (! d.useUniformsTexture)
        return {};
    // A rectangle sampler takes coordinates in texels, not 0 to 1, and the added 0.5 hits the
    // texel's centre. Column 12 of row 3 is read at (12.5, 3.5).
    return "vec4 getValue ( int pos, int zeile )\n{\n   vec2 texCoords;\n   texCoords.x = float(pos) + 0.5;\n"
           "   texCoords.y = float(zeile) + 0.5;\n   vec4 c = texture ( uniformsSampler, texCoords ).rgba; \n"
           "   return c;\n}\n";
}

juce::String getDValueFunction(const OGLShaderDescriptor& d)
{
    if (! d.useDataTexture)
        return {};
    return "float getDValue ( int pos )\n{\n   vec2 texCoords; int line = pos / 16384; int cell = pos % 16384; "
           "int val = cell % 4; cell = cell / 4;\n   texCoords.x = float(cell) + 0.5;\n"
           "   texCoords.y = float(line) + 0.5;\n   vec4 c = texture ( dataSampler, texCoords ).rgba; \n"
           "   return c[val];\n}\n";
}

// Expects main to have declared i, matrix, tMat, rMat and sMat. chainStart is pasted in as GLSL
// text, so it must be a product to which more factors can be appended; with no transform flag set,
// matrix is just that product.
juce::String perInstanceAssignments(const OGLShaderDescriptor& d, const juce::String& chainStart)
{
    juce::String s;
    if (d.useUniformsTexture)
    {
        // The texel numbers are a fixed layout that the code filling the texture must follow:
        // matrices in 0 to 11, whole vectors in 12 to 14, smaller values packed into 16 to 20. A
        // value keeps its place when other features are off, so switching a flag does not move the
        // rest.
        if (d.useOverlayColour) s << "    overlayColourOut = getValue ( 12, i );\n";
        if (d.useReplacementColour) s << "   replacementColourOut = getValue ( 13, i );\n";
        if (d.useVisibility) s << texelRead("visibility", 16, 'x');
        if (d.useFadeAlpha) s << texelRead("fade", 19, 'y');
        if (d.useClipWindow) s << "    vec4 wind = getValue ( 14, i );\n    win = wind * screenScale;\n";
        if (d.useFloatValue) s << texelRead("floatV", 16, 'y');
        if (d.useScreenPosition) s << texelRead("scrPos[0]", 16, 'z') << texelRead("scrPos[1]", 16, 'w');
        if (d.useFloatVec2) s << texelRead("floatV2[0]", 17, 'x') << texelRead("floatV2[1]", 17, 'y');
        // This vector crosses a texel border: two components end texel 17 and the third starts
        // texel 18.
        if (d.useFloatVec3)
            s << texelRead("floatV3[0]", 17, 'z') << texelRead("floatV3[1]", 17, 'w') << texelRead("floatV3[2]", 18, 'x');
        if (d.useFloatVec4)
            s << texelRead("floatV4[0]", 18, 'y') << texelRead("floatV4[1]", 18, 'z') << texelRead("floatV4[2]", 18, 'w')
              << texelRead("floatV4[3]", 19, 'x');
        if (d.useBounds)
            s << texelRead("bnds[0]", 19, 'z') << texelRead("bnds[1]", 19, 'w') << texelRead("bnds[2]", 20, 'x')
              << texelRead("bnds[3]", 20, 'y');
        if (d.useTranslation) s << matrixColumns("tMat", 0);
        if (d.useRotation) s << matrixColumns("rMat", 8);
        if (d.useScale) s << matrixColumns("sMat", 4);
        // The factors act on a vertex from right to left: scale, rotation, translation. A vertex
        // at x = 1, scaled by 2 and moved by 5, lands at 7; in the reverse order it would land at
        // 12.
        s << "    matrix = " << chainStart;
        if (d.useTranslation) s << " * tMat";
        if (d.useRotation) s << " * rMat";
        if (d.useScale) s << " * sMat";
        s << ";\n";
        return s;
    }
    // The array branch fills the same varyings as the texture branch, so the fragment shader does
    // not depend on where the values came from.
    if (d.useOverlayColour)
        s << "    overlayColourOut.r = overlayColour[4*i];\n    overlayColourOut.g = overlayColour[4*i+1];\n"
             "    overlayColourOut.b = overlayColour[4*i+2];\n    overlayColourOut.a = overlayColour[4*i+3];\n";
    if (d.useReplacementColour)
        s << "    replacementColourOut.r = replacementColour[4*i];\n    replacementColourOut.g = replacementColour[4*i+1];\n"
             "    replacementColourOut.b = replacementColour[4*i+2];\n    replacementColourOut.a = replacementColour[4*i+3];\n";
    if (d.useVisibility) s << "    visibility = visible[i];\n";
    if (d.useFadeAlpha) s << "    fade = fadeAlpha[i];\n";
    if (d.useFloatValue) s << "    floatV = floatVal[i];\n";
    if (d.useScreenPosition) s << "    scrPos.x = screenPos[2*i];\n    scrPos.y = screenPos[2*i+1];\n";
    if (d.useFloatVec2) s << "    floatV2.x = floatVec2[2*i];\n    floatV2.y = floatVec2[2*i+1];\n";
    if (d.useFloatVec3)
        s << "    floatV3.x = floatVec3[3*i];\n    floatV3.y = floatVec3[3*i+1];\n    floatV3.z = floatVec3[3*i+2];\n";
    if (d.useFloatVec4)
        s << "    floatV4.x = floatVec4[4*i];\n    floatV4.y = floatVec4[4*i+1];\n    floatV4.z = floatVec4[4*i+2];\n"
             "    floatV4.w = floatVec4[4*i+3];\n";
    if (d.useBounds)
        s << "    bnds.x = bounds[4*i];\n    bnds.y = bounds[4*i+1];\n    bnds.z = bounds[4*i+2];\n    bnds.w = bounds[4*i+3];\n";
    // Scaled here because the fragment stage compares the window with gl_FragCoord, which counts
    // framebuffer pixels. An edge at 100 with a screenScale of 2 becomes 200.
    if (d.useClipWindow)
        s << "    win.x = window[4*i]*screenScale;\n    win.y = window[4*i+1]*screenScale;\n"
             "    win.z = window[4*i+2]*screenScale;\n    win.w = window[4*i+3]*screenScale;\n";
    // The product below reads the arrays directly, but meshGroupVertexShader needs these three
    // matrices afterwards for the normal and the fragment position.
    if (d.useTranslation) s << "    tMat = translationMatrix[i];\n";
    if (d.useRotation) s << "    rMat = rotationMatrix[i];\n";
    if (d.useScale) s << "    sMat = scaleMatrix[i];\n";
    s << "    matrix = " << chainStart;
    if (d.useTranslation) s << " * translationMatrix[i]";
    if (d.useRotation) s << " * rotationMatrix[i]";
    if (d.useScale) s << " * scaleMatrix[i]";
    s << ";\n";
    return s;
}

// The order matters: replacement drops the colour so far and keeps its alpha as a mask, overlay
// tints the result, lighting darkens it, and the fades and the clip act on the finished colour. A
// blend source other than the two constants gets no replacement or overlay code.
juce::String fragmentColourHandling(const OGLShaderDescriptor& d)
{
    juce::String s;
    if (d.useReplacementColour)
    {
        // Alpha is written last in both variants, as the colour lines need its old value. A
        // replacement alpha of 0 means no replacement. With blendOne that alpha also scales the
        // colour: over a mask alpha of 0.5, red 1 with alpha 0.5 gives red 0.25 and alpha 0.25.
        if (d.blendSource == blendSrcAlpha)
            s << "   if ( replacementColourOut.a > 0.0 )   {       color.r = replacementColourOut.r * color.a;\n"
                 "       color.g = replacementColourOut.g * color.a;\n       color.b = replacementColourOut.b * color.a;\n"
                 "       color.a = color.a * replacementColourOut.a;\n   }";
        else if (d.blendSource == blendOne)
            s << "   if ( replacementColourOut.a > 0.0 )   {       color.r = replacementColourOut.r * color.a * replacementColourOut.a;\n"
                 "       color.g = replacementColourOut.g * color.a * replacementColourOut.a;\n"
                 "       color.b = replacementColourOut.b * color.a * replacementColourOut.a;\n"
                 "       color.a = color.a * replacementColourOut.a;\n   }";
    }
    const char* overlayLines = "       color.r = (color.r * (1.0-overlayColourOut.a)) + (overlayColourOut.r * overlayColourOut.a);\n"
                               "       color.g = (color.g * (1.0-overlayColourOut.a)) + (overlayColourOut.g * overlayColourOut.a);\n"
                               "       color.b = (color.b * (1.0-overlayColourOut.a)) + (overlayColourOut.b * overlayColourOut.a);\n";
    if (d.useOverlayColour)
    {
        // With blendOne the coverage is combined as well: picture alpha 0.5 and overlay alpha 0.5
        // give 1 - 0.5 * 0.5 = 0.75, so an overlay also shows where the picture was transparent.
        // With source alpha blending the picture keeps its alpha.
        if (d.blendSource == blendOne)
            s << "   if ( overlayColourOut.a + overlayColourOut.r + overlayColourOut.g + overlayColourOut.b > 0.0 )\n   {\n"
              << overlayLines << "       color.a = 1.0 - ((1.0 - color.a) * (1.0 - overlayColourOut.a));\n   }\n";
        else if (d.blendSource == blendSrcAlpha)
            s << overlayLines;
    }
    // Needs the varyings lPos, fragPos and norm, which the mesh group's shaders declare. The max
    // keeps surfaces turned away from the light at 0 instead of a negative factor; with no ambient
    // term they come out black.
    if (d.useLighting)
        s << "vec3 lightDir = normalize(lPos - fragPos.xyz);\nfloat diff = max(dot(norm, lightDir), 0.0);\n"
             "    color.r = color.r * diff;\n    color.g = color.g * diff;\n    color.b = color.b * diff;\n";
    if (d.useVisibility)
    {
        // Premultiplied colour has to shrink along with its alpha, or a picture at visibility 0
        // would still add its colour to the target. With source alpha blending, the blend stage
        // multiplies by alpha itself.
        if (d.blendSource == blendOne)
            s << "    color.r = color.r * visibility;\n    color.g = color.g * visibility;\n    color.b = color.b * visibility;\n";
        s << "    color.a = color.a * visibility;\n";
    }
    if (d.useFadeAlpha)
    {
        if (d.blendSource == blendOne)
            s << "    color.r = color.r * fade;\n    color.g = color.g * fade;\n    color.b = color.b * fade;\n";
        s << "    color.a = color.a * fade;\n";
    }
    // Comes last so that no later step can colour a clipped pixel again. gl_FragCoord.y grows
    // upwards by default, so y is the upper edge and w the lower: (10, 90, 50, 20) keeps x from 10
    // to 50 and y from 20 to 90.
    if (d.useClipWindow)
        s << "   if ( gl_FragCoord.x < win.x || gl_FragCoord.x > win.z || gl_FragCoord.y > win.y || gl_FragCoord.y < win.w) "
             "color = vec4(0.0, 0.0, 0.0, 0.0);\n";
    return s;
}

juce::String meshGroupVertexShader(const OGLShaderDescriptor& d, int n)
{
    juce::String s;
    s << "attribute vec4 position;\nattribute vec3 normal;\nattribute vec4 sourceColour;\nattribute float subMeshIndex;\n\n"
         "uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nuniform mat4 sceneMatrix;\nuniform vec2 resolution;\n"
         "uniform vec3 lightPos;\nuniform float screenScale;\n";
    s << dataSamplerDeclaration(d) << perInstanceDeclarations(d, n);
    s << "\nvarying vec4 destinationColour;\nvarying float scrScale;\nvarying vec2 reso;\nvarying vec4 fragPos;\n"
         "varying vec3 norm;\nvarying vec3 lPos;\nvarying float subMesh;\n";
    s << vertexFeatureVaryings(d) << "\n\n" << getValueFunction(d) << getDValueFunction(d);
    // The identity matrices stand in for transforms whose flag is off, so the normal and fragPos
    // can be multiplied by all three regardless. The instance index arrives as a float attribute
    // and is cast to select the array element or texture row.
    s << "void main()\n{\n    mat4 matrix;\n    mat4 tMat = mat4(1.0);\n    mat4 rMat = mat4(1.0);\n"
         "    mat4 sMat = mat4(1.0);\n    int i = int(subMeshIndex);\n    subMesh = subMeshIndex;\n";
    s << perInstanceAssignments(d, "projectionMatrix * viewMatrix * sceneMatrix");
    // The w of 0 keeps translation out of the normal. fragPos stops at scene space, without view
    // and projection, because the lighting subtracts it from lightPos.
    s << "    gl_Position = matrix * position;\n    destinationColour = sourceColour;\n    scrScale = screenScale;\n"
         "    reso = resolution;\n    lPos = lightPos;\n"
         "    norm = normalize(sceneMatrix * tMat * rMat * sMat * vec4(normal,0.0)).xyz;\n"
         "    fragPos = sceneMatrix * tMat * rMat * sMat * position;\n}\n";
    return s;
}

juce::String meshGroupFragmentShader(const OGLShaderDescriptor& d)
{
    juce::String s;
    s << "varying vec4 destinationColour;\nvarying float scrScale;\nvarying vec2 reso;\nvarying vec3 norm;\n"
         "varying vec4 fragPos;\nvarying vec3 lPos;\nvarying float subMesh;\n";
    // getValue is not defined in this stage, so fragmentCode gets per-instance values through the
    // varyings.
    s << fragmentFeatureVaryings(d) << dataSamplerDeclaration(d) << getDValueFunction(d);
    s << "void main()\n{\n   vec4 color = destinationColour;\n   int sm = int(subMesh);\n";
    // The descriptor's statements run inside main before the shared colour steps, so what they
    // leave in color is still tinted, faded and clipped. Without them the vertex colour goes on
    // unchanged.
    if (d.fragmentCode)
        s << d.fragmentCode();
    s << fragmentColourHandling(d);
    s << "    gl_FragColor = color.rgba;\n}\n";
    return s;
}
} // namespace KZ::ShaderGeneration

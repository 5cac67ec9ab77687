/*
 * Draws pictures as textured quads, one per instance, all from a single atlas texture.
 * AtlasTexture holds the picture and its regions as fractions of the picture's size, so they stay
 * valid whether the half-size or the full copy is uploaded. When an instance is added, its area
 * becomes a region; state changes then move only a texture offset and frame changes only a scale,
 * both kept in the instance's payload. buildMeshGeometry bakes the region into the vertices, while
 * draw sends offsets and scales each time, by uniform arrays or the uniforms texture. The two
 * shader builders must agree with draw on which of these paths is used.
 */
#include "framework/opengl/OpenGLMultiImage.h"

#include "framework/opengl/OpenGLSVG.h"
#include "framework/opengl/ShaderGeneration.h"

#include <algorithm>
#include <optional>

namespace KZ
{
using namespace juce::gl;

namespace
{
constexpr int blendOne = OGLShaderDescriptor::blendOne;
constexpr int blendSrcAlpha = OGLShaderDescriptor::blendSourceAlpha;

OpenGLMultiImageMeshDescriptor* payloadOf(OpenGLElement::Instance& instance)
{
    // The pointer form of any_cast gives null for another payload type instead of throwing, so the
    // instance hooks below skip instances that carry an SVG payload.
    return std::any_cast<OpenGLMultiImageMeshDescriptor>(&instance.payload);
}

// What the quads and the draw read of either payload: an atlas region's or an
// SVG raster's (which has no state offsets).
struct DrawnPayload
{
    int regionIndex = -1;
    float scaleX = 1.0f, scaleY = 1.0f, offsetX = 0.0f, offsetY = 0.0f;
};

// Tries both payload types and copies out the values; an empty optional means the instance has
// neither, and the callers then keep their defaults.
std::optional<DrawnPayload> drawnPayloadOf(const OpenGLElement::Instance& instance)
{
    if (const auto* p = std::any_cast<OpenGLMultiImageMeshDescriptor>(&instance.payload))
        return DrawnPayload { p->regionIndex, p->scaleX, p->scaleY, p->textureOffsetX, p->textureOffsetY };
    if (const auto* p = std::any_cast<OpenGLSVGMeshDescriptor>(&instance.payload))
        return DrawnPayload { p->regionIndex, p->scaleX, p->scaleY, 0.0f, 0.0f };
    return std::nullopt;
}
} // namespace

// Keeps bare pointers to the descriptor and both images, so their owner has to keep them alive as
// long as this object uses them.
AtlasTexture::AtlasTexture(const OGLShaderDescriptor& d, const juce::Image* im, const juce::Image* low)
    : descriptor(&d), image(nullptr), lowResImage(nullptr)
{
    setImages(im, low);
}

void AtlasTexture::setImages(const juce::Image* im, const juce::Image* low)
{
    // Neither uploaded nor the regions change here. Once a texture is loaded, a new picture at the
    // same scale reaches it only through setScale with force, and existing regions keep the
    // fractions worked out from the old size.
    image = im;
    lowResImage = low;
    const bool valid = image != nullptr && image->isValid();
    // A null or invalid picture gives size 0, which the other methods and the draw take as having
    // no picture.
    imageWidth = valid ? static_cast<float>(image->getWidth()) : 0.0f;
    imageHeight = valid ? static_cast<float>(image->getHeight()) : 0.0f;
    scaleX = scaleY = 1.0f;
}

// Treats the full picture as made for scale 2 and the low-resolution one as made for scale 1. Any
// other scale is resampled from the full picture: 400 pixels wide at scale 1.5 gives 400 * 0.5 *
// 1.5 = 300. Scale 1 without a low-resolution copy falls through to the same step and gives 200.
juce::Image AtlasTexture::imageForScale(float scale) const
{
    if (image == nullptr || ! image->isValid())
        return {};
    if (scale == 1.0f && lowResImage != nullptr && lowResImage->isValid())
        return *lowResImage;
    if (scale == 2.0f)
        return *image;
    // At least one pixel: a tiny picture at a small scale would otherwise round down to an empty
    // image.
    const int w = std::max(1, static_cast<int>(imageWidth * 0.5f * scale));
    const int h = std::max(1, static_cast<int>(imageHeight * 0.5f * scale));
    return image->rescaled(w, h, juce::Graphics::highResamplingQuality);
}

// Uploads the picture for a scale, so it needs the GL context to be active. With no valid picture,
// uploaded is left as it was, and if nothing has been loaded yet a later call tries again.
void AtlasTexture::setScale(float scale, bool force)
{
    if (uploaded && scale == currentScale && ! force)
        return;
    currentScale = scale;
    // A resampled copy lives only until it is uploaded.
    const auto picture = imageForScale(scale);
    if (! picture.isValid())
        return;
    texture.loadImage(picture);
    uploaded = true;
}

// Turns an area in full-picture pixels into fractions: x 100 and width 50 in a picture 400 wide
// become 0.25 and 0.125. An index in range replaces that region; any other, such as -1, appends
// one and returns its new index.
int AtlasTexture::addRegion(juce::Rectangle<float> area, int index)
{
    // Without a picture the divisor is 1, which avoids a division by zero and stores the plain
    // pixel values.
    const float w = imageWidth > 0.0f ? imageWidth : 1.0f;
    const float h = imageHeight > 0.0f ? imageHeight : 1.0f;
    const juce::Rectangle<float> region(area.getX() / w * scaleX, area.getY() / h * scaleY,
                                        area.getWidth() / w * scaleX, area.getHeight() / h * scaleY);
    if (index >= 0 && index < static_cast<int>(regions.size()))
    {
        regions[static_cast<size_t>(index)] = region;
        return index;
    }
    regions.push_back(region);
    return static_cast<int>(regions.size()) - 1;
}

void AtlasTexture::applyBlend() const
{
    glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
}

std::pair<juce::Point<float>, juce::Point<float>> AtlasTexture::regionTexCoords(int index) const
{
    if (index < 0 || index >= static_cast<int>(regions.size()))
        return {};
    const auto& r = regions[static_cast<size_t>(index)];
    // Texture rows count from the bottom and picture rows from the top, so y is flipped: a region
    // at y 0.25 with height 0.5 gives 0.75 for its top and 0.25 for its bottom.
    return { { r.getX(), 1.0f - r.getY() }, { r.getRight(), 1.0f - r.getY() - r.getHeight() } };
}

juce::Point<float> AtlasTexture::offsetToTexture(juce::Point<int> offset) const
{
    if (imageWidth <= 0.0f || imageHeight <= 0.0f)
        return {};
    // Negative y because the texture's v grows upwards: in a picture 256 high, an offset of 64
    // pixels down becomes -0.25, which the fragment shader adds to the coordinate.
    return { static_cast<float>(offset.x) / imageWidth * scaleX, -static_cast<float>(offset.y) / imageHeight * scaleY };
}

void AtlasTexture::release()
{
    texture.release();
    // A new context has no texture: the next link loads the picture again.
    uploaded = false;
}

OpenGLMultiImage::OpenGLMultiImage(OpenGLHost& h, const OGLTextureAtlasDescriptor& d, const juce::Image* image,
                                   const juce::Image* lowResImage)
    : OpenGLMultiImage(h, d, image, lowResImage, d.linearFiltering)
{
}

OpenGLMultiImage::OpenGLMultiImage(OpenGLHost& h, const OGLShaderDescriptor& d, const juce::Image* image,
                                   const juce::Image* lowResImage, bool linear)
    : OpenGLElement(h, d), atlas(d, image, lowResImage), linearFiltering(linear)
{
}

void OpenGLMultiImage::releaseGLResources()
{
    // Unbinds the texture from unit 0 before it is deleted. All of this needs the context to be
    // active still.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    atlas.release();
    OpenGLElement::releaseGLResources();
}

void OpenGLMultiImage::shaderLinked()
{
    // The half-size copy serves scale 1, the full picture every larger one:
    // the texture's filtering takes it to any scale in between or above
    // without a resample per scale, which a window being resized would
    // otherwise pay at every step.
    atlas.setScale(host->getRenderScale() > 1.0f ? 2.0f : 1.0f, false);
}

// Asks the payload's stateOffset function for the pixel offset of a state and stores it as a
// texture offset. The quads stay as they are, since draw sends the offset separately.
void OpenGLMultiImage::instanceStateChanged(Instance& instance, int state)
{
    auto* p = payloadOf(instance);
    if (p == nullptr || ! p->stateOffset)
        return;
    const auto offset = atlas.offsetToTexture(p->stateOffset(state));
    p->textureOffsetX = offset.x;
    p->textureOffsetY = offset.y;
}

void OpenGLMultiImage::instanceFrameChanged(const juce::Rectangle<double>& rect, int id, int)
{
    auto* instance = findInstance(id);
    auto* p = instance != nullptr ? payloadOf(*instance) : nullptr;
    // An empty area has a zero width or height, which the divisions below could not take.
    if (p == nullptr || p->area.isEmpty())
        return;
    // Size on the surface over size in the picture: a frame 100 wide on an area 50 wide gives 2,
    // which draw later caps at 1.
    p->scaleX = static_cast<float>(rect.getWidth()) / p->area.getWidth();
    p->scaleY = static_cast<float>(rect.getHeight()) / p->area.getHeight();
}

void OpenGLMultiImage::instanceAdded(int id)
{
    auto* instance = findInstance(id);
    auto* p = instance != nullptr ? payloadOf(*instance) : nullptr;
    if (p == nullptr)
        return;
    // The index -1 always appends, so two instances with the same area still get a region each.
    p->regionIndex = atlas.addRegion(p->area, -1);
    // Sets the offset for the state the instance already has; without this it would show the
    // unshifted region until its next state change.
    instanceStateChanged(*instance, instance->state);
}

// Builds four vertices and two triangles per instance, in instance order. With an atlas the
// vertices carry texture coordinates; a null atlas means a drawing, whose vertices carry the
// instance colour instead.
MeshGeometry OpenGLMultiImage::buildInstanceQuads(const OpenGLElement& element, const AtlasTexture* atlas)
{
    MeshGeometry geometry;
    const auto& d = element.getDescriptor();
    const float w = static_cast<float>(element.getHost().getSurfaceWidth());
    const float h = static_cast<float>(element.getHost().getSurfaceHeight());
    // Rotation and scaling act about the origin, so such quads are built around their own centre:
    // a frame 300 wide runs from -1 to 1. Other quads carry their place on the surface in the
    // vertices.
    const bool centred = d.useRotation || d.useScale;
    const auto& instances = element.getInstances();
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const auto& instance = instances[i];
        InstanceFrame f;
        // The first frame alone sets the quad's shape; an instance without frames gets a default
        // InstanceFrame.
        if (! instance.frames.empty())
            f = instance.frames.front();
        const float fx = static_cast<float>(f.x), fy = static_cast<float>(f.y);
        const float fw = static_cast<float>(f.width), fh = static_cast<float>(f.height);
        const float left = centred ? -fw / 300.0f : (fx - w / 2.0f) / pixelsPerUnit;
        const float right = centred ? fw / 300.0f : (fx + fw - w / 2.0f) / pixelsPerUnit;
        const float top = centred ? -fh / 300.0f : (fy - h / 2.0f) / pixelsPerUnit;
        const float bottom = centred ? fh / 300.0f : (fy + fh - h / 2.0f) / pixelsPerUnit;
        // Stays all zero when the instance has no known payload or its region index is out of
        // range.
        std::pair<juce::Point<float>, juce::Point<float>> tex;
        if (atlas != nullptr)
            if (const auto p = drawnPayloadOf(instance))
                tex = atlas->regionTexCoords(p->regionIndex);
        const auto first = static_cast<std::uint32_t>(geometry.vertices.size());
        const std::array<std::array<float, 4>, 4> corners { { { left, top, tex.first.x, tex.first.y },
                                                              { right, top, tex.second.x, tex.first.y },
                                                              { right, bottom, tex.second.x, tex.second.y },
                                                              { left, bottom, tex.first.x, tex.second.y } } };
        for (const auto& c : corners)
        {
            MeshVertex v;
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.textureCoordinate[0] = c[2];
            v.textureCoordinate[1] = c[3];
            if (atlas == nullptr)
            {
                // Drawings: the instance colour, as given (the blend decides premultiplication).
                v.colour[0] = instance.colour.getFloatRed();
                v.colour[1] = instance.colour.getFloatGreen();
                v.colour[2] = instance.colour.getFloatBlue();
                v.colour[3] = instance.colour.getFloatAlpha();
            }
            // The 0.1 keeps the shader's truncation to int at i.
            v.subMeshIndex = static_cast<float>(i) + 0.1f;
            geometry.vertices.push_back(v);
        }
        // The corners run left top, right top, right bottom, left bottom, and the two triangles
        // share the diagonal from 1 to 3. The second instance starts at first = 4 and gets 4, 5,
        // 7, 5, 6, 7.
        for (const std::uint32_t k : { 0u, 1u, 3u, 1u, 2u, 3u })
            geometry.indices.push_back(first + k);
    }
    return geometry;
}

MeshGeometry OpenGLMultiImage::buildMeshGeometry()
{
    return buildInstanceQuads(*this, &atlas);
}

// Writes the instance count into the source as array sizes: 3 instances give scalings[6] and
// textureOffset[6]. The source therefore fits one count only. With the uniforms texture these
// arrays are left out, and getValue reads the same four numbers from texel 15 of row i: scale in x
// and y, offset in z and w.
juce::String OpenGLMultiImage::texturedVertexShader(const OGLShaderDescriptor& d, int n)
{
    juce::String s;
    s << "attribute vec4 position;\nattribute vec2 textureCoordIn;\nattribute float subMeshIndex;\n\n"
         "uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nuniform vec2 resolution;\nuniform float screenScale;\n";
    if (! d.useUniformsTexture)
        s << "uniform float scalings[" << 2 * n << "];\n";
    s << ShaderGeneration::perInstanceDeclarations(d, n);
    if (! d.useUniformsTexture)
        s << "uniform float textureOffset[" << 2 * n << "];\n";
    s << "\nvarying vec2 textureCoordOut;\nvarying vec2 texOffset;\nvarying vec2 scaling;\nvarying vec2 reso;\n"
         "varying float scrScale;\n";
    s << ShaderGeneration::vertexFeatureVaryings(d) << ShaderGeneration::getValueFunction(d);
    s << "\nvoid main()\n{\n    mat4 matrix;\n    mat4 tMat = mat4(1.0);\n    mat4 rMat = mat4(1.0);\n"
         "    mat4 sMat = mat4(1.0);\n    int i = int(subMeshIndex);\n";
    s << ShaderGeneration::perInstanceAssignments(d, "projectionMatrix * viewMatrix");
    if (d.useUniformsTexture)
        s << "    texOffset[0] =  getValue ( 15, i ).z;\n    texOffset[1] =  getValue ( 15, i ).w;\n"
             "    scaling[0] =  getValue ( 15, i ).x;\n    scaling[1] =  getValue ( 15, i ).y;\n";
    else
        s << "    texOffset[0] = textureOffset[2 * i];\n    texOffset[1] = textureOffset[2 * i + 1];\n"
             "    scaling = vec2(scalings[2*i], scalings[2*i+1]);\n";
    s << "    gl_Position = matrix * position;\n    textureCoordOut = textureCoordIn;\n    reso = resolution;\n"
         "    scrScale = screenScale;\n}\n";
    return s;
}

juce::String OpenGLMultiImage::texturedFragmentShader(const OGLShaderDescriptor& d)
{
    juce::String s;
    s << "varying vec2 textureCoordOut;\nvarying vec2 texOffset;\nvarying vec2 scaling;\nvarying float scrScale;\n";
    s << ShaderGeneration::fragmentFeatureVaryings(d);
    s << "uniform sampler2D myTextureSampler;\n\nvoid main()\n{\n    vec4 color;\n"
         "       color = texture ( myTextureSampler, textureCoordOut + texOffset).rgba;\n";
    // The replacement colour tints the picture: it multiplies the texel.
    if (d.useReplacementColour && d.blendSource == blendSrcAlpha)
        s << "   if ( replacementColourOut.a > 0.0 )\n   {\n       color.rgb = replacementColourOut.rgb * color.rgb;\n"
             "       color.a = color.a * replacementColourOut.a;\n   }\n";
    else if (d.useReplacementColour && d.blendSource == blendOne)
        s << "   if ( replacementColourOut.a > 0.0 )\n   {\n"
             "       color.rgb = replacementColourOut.rgb * color.rgb * replacementColourOut.a;\n"
             "       color.a = color.a * replacementColourOut.a;\n   }\n";
    // The remaining colour steps are the common ones, without lighting.
    auto rest = d;
    // Switched off in the copy so that the common steps do not apply the replacement colour a
    // second time.
    rest.useReplacementColour = false;
    rest.useLighting = false;
    s << ShaderGeneration::fragmentColourHandling(rest);
    s << "    gl_FragColor = color.rgba;\n}\n";
    return s;
}

juce::String OpenGLMultiImage::buildVertexShader()
{
    return texturedVertexShader(*descriptor, getNumInstances());
}

juce::String OpenGLMultiImage::buildFragmentShader()
{
    return texturedFragmentShader(*descriptor);
}

void OpenGLMultiImage::draw(float screenScale)
{
    // Without a picture (an SVG before its first frame) there is nothing to show.
    if (instances.empty() || atlas.imageWidth <= 0.0f || atlas.imageHeight <= 0.0f)
        return;
    if (! prepareProgramAndGeometry())
        return;
    glActiveTexture(GL_TEXTURE0);
    atlas.applyBlend();
    glBindTexture(GL_TEXTURE_2D, atlas.texture.getTextureID());
    const auto filter = static_cast<GLint>(linearFiltering ? GL_LINEAR : GL_NEAREST);
    // Filters belong to the bound texture object, so they are set after the bind.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    useProgramWithSharedUniforms(screenScale);
    const size_t n = instances.size();
    // Instances without a known payload keep offset 0 and scale 1. assign reuses the vectors'
    // memory, so a steady instance count allocates nothing per frame.
    textureOffsets.assign(2 * n, 0.0f);
    scalings.assign(2 * n, 1.0f);
    for (size_t i = 0; i < n; ++i)
        if (const auto p = drawnPayloadOf(instances[i]))
        {
            textureOffsets[2 * i] = p->offsetX;
            textureOffsets[2 * i + 1] = p->offsetY;
            // Capped at 1, so an enlarged instance sends 1 and only a shrunken one sends its real
            // scale.
            scalings[2 * i] = std::min(p->scaleX, 1.0f);
            scalings[2 * i + 1] = std::min(p->scaleY, 1.0f);
        }
    if (descriptor->useUniformsTexture)
    {
        // Texel 15 of each row; the rest of the row and the upload follow.
        for (size_t i = 0; i < n; ++i)
        {
            // The order has to match what the vertex shader reads: x and y are the scale, z and w
            // the offset.
            const float texel[4] { scalings[2 * i], scalings[2 * i + 1], textureOffsets[2 * i], textureOffsets[2 * i + 1] };
            uniformsTexture.writeSlot(static_cast<int>(i), UniformsTexture::textureScaling, texel);
            uniformsTexture.writeSlot(static_cast<int>(i), UniformsTexture::textureOffset, texel + 2);
        }
    }
    else
    {
        // The count is in floats, two per instance, matching the array sizes written into the
        // shader.
        if (uniforms[Uniforms::textureOffset] >= 0)
            glUniform1fv(uniforms[Uniforms::textureOffset], static_cast<GLsizei>(2 * n), textureOffsets.data());
        if (uniforms[Uniforms::scalings] >= 0)
            glUniform1fv(uniforms[Uniforms::scalings], static_cast<GLsizei>(2 * n), scalings.data());
    }
    uploadInstanceValues();
    if (meshBuffers != nullptr)
        meshBuffers->draw(attributes, GL_TRIANGLES);
}
} // namespace KZ

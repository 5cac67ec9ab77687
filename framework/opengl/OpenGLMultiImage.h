#pragma once

#include "framework/opengl/OpenGLElement.h"

#include <functional>

namespace KZ
{
// One picture image (twice the nominal size, optionally with a copy at the
// nominal size) uploaded at the render scale, and the areas cut from it in
// texture coordinates (y downwards from the image's top).
class AtlasTexture
{
public:
    AtlasTexture(const OGLShaderDescriptor& descriptor, const juce::Image* image, const juce::Image* lowResImage);

    // The regions and the texture stay; the scale factors go back to 1.
    void setImages(const juce::Image* image, const juce::Image* lowResImage);
    // Render thread, context current: loads the picture that fits the scale
    // unless it is already loaded at that scale.
    void setScale(float scale, bool force);
    // The picture `setScale` loads at `scale`: the copy at 1, the image at 2,
    // else the image resampled for that scale. The resampled copy belongs to
    // the caller: the texture keeps none once it is uploaded (at render scale
    // 3 the main editor's would hold some 170 MiB).
    juce::Image imageForScale(float scale) const;
    // Replaces region `index` (when there are regions) or appends; returns the index.
    int addRegion(juce::Rectangle<float> area, int index);
    void applyBlend() const;
    // Top-left (x, 1 - y) and bottom-right (x + w, 1 - y - h).
    std::pair<juce::Point<float>, juce::Point<float>> regionTexCoords(int index) const;
    juce::Point<float> offsetToTexture(juce::Point<int> offset) const;
    // Render thread, context current: deletes the texture; the next setScale loads again.
    void release();

    juce::OpenGLTexture texture;
    float scaleX = 1.0f, scaleY = 1.0f;
    float currentScale = 1.0f;
    const OGLShaderDescriptor* descriptor;
    std::vector<juce::Rectangle<float>> regions;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    const juce::Image* image;
    const juce::Image* lowResImage;
    bool uploaded = false;
};

// Payload of every instance of a multi-image.
struct OpenGLMultiImageMeshDescriptor
{
    juce::Rectangle<float> area; // pixels of the full-resolution image
    // State in, offset of that state's picture from `area` out (pixels, y downwards).
    std::function<juce::Point<int>(int)> stateOffset;
    float scaleX = 1.0f, scaleY = 1.0f;
    float textureOffsetX = 0.0f, textureOffsetY = 0.0f;
    int regionIndex = 0;
};

// Pictures cut from one atlas image, one textured quad per instance, all in
// one draw call. The quad building and the textured shaders serve the SVG
// element too.
class OpenGLMultiImage : public OpenGLElement
{
public:
    OpenGLMultiImage(OpenGLHost& host, const OGLTextureAtlasDescriptor& descriptor, const juce::Image* image,
                     const juce::Image* lowResImage);

    void releaseGLResources() override;
    void draw(float screenScale) override;
    void shaderLinked() override;
    void instanceStateChanged(Instance& instance, int state) override;
    void instanceFrameChanged(const juce::Rectangle<double>& rect, int id, int frameIndex) override;
    void instanceAdded(int id) override;
    MeshGeometry buildMeshGeometry() override;
    juce::String buildVertexShader() override;
    juce::String buildFragmentShader() override;

    // Caller holds the render lock.
    const AtlasTexture& getAtlas() const noexcept { return atlas; }

    // The instance quads: frame 0 of every instance with its region's corners.
    static MeshGeometry buildInstanceQuads(const OpenGLElement& element, const AtlasTexture* atlas);
    static juce::String texturedVertexShader(const OGLShaderDescriptor& d, int instanceCount);
    static juce::String texturedFragmentShader(const OGLShaderDescriptor& d);

protected:
    OpenGLMultiImage(OpenGLHost& host, const OGLShaderDescriptor& descriptor, const juce::Image* image,
                     const juce::Image* lowResImage, bool linearFiltering);

    AtlasTexture atlas;

private:
    const bool linearFiltering;
    std::vector<float> textureOffsets, scalings;
};
} // namespace KZ

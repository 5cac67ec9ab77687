#pragma once

#include "framework/opengl/OpenGLMultiImage.h"

namespace KZ
{
// The payload of every SVG instance; each rasterisation sets it.
struct OpenGLSVGMeshDescriptor
{
    float scaleX = 1.0f, scaleY = 1.0f;
    int regionIndex = -1; // the raster's region; -1 before the first
};

// A vector drawing rasterised at its frame size (and twice that, up to 2048
// pixels a side) and drawn as one textured quad per instance. All instances
// share the one raster; the last frame set decides its size.
class OpenGLSVG : public OpenGLMultiImage
{
public:
    OpenGLSVG(OpenGLHost& host, const OGLSVGDescriptor& descriptor, const juce::Drawable* drawable);

    void shaderLinked() override;
    void instanceStateChanged(Instance&, int) override {}
    void instanceFrameChanged(const juce::Rectangle<double>& rect, int id, int frameIndex) override;
    void instanceAdded(int id) override;

    // Caller holds the render lock.
    const juce::Image& getImage() const noexcept { return image; }
    const juce::Image& getLowResImage() const noexcept { return lowResImage; }

private:
    std::unique_ptr<juce::Drawable> drawable;
    juce::Image image, lowResImage;
};
} // namespace KZ

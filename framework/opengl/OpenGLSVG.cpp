/*
 * Rasterises the drawing when an instance gets a frame and hands the atlas pointers to the two
 * image members, which therefore have to outlive its use of them. A new frame only replaces the
 * pictures and marks the geometry dirty; shaderLinked passes them on for upload. instanceAdded has
 * to set the payload first, or the region index is not stored.
 */
#include "framework/opengl/OpenGLSVG.h"

#include <algorithm>

namespace KZ
{
OpenGLSVG::OpenGLSVG(OpenGLHost& h, const OGLSVGDescriptor& d, const juce::Drawable* source)
    : OpenGLMultiImage(h, d, nullptr, nullptr, d.linearFiltering),
      drawable(source != nullptr ? source->createCopy() : nullptr)
{
}

void OpenGLSVG::shaderLinked()
{
    // Forced: the raster may have changed since the last upload.
    atlas.setScale(std::max(1.0f, host->getRenderScale()), true);
}

void OpenGLSVG::instanceAdded(int id)
{
    if (auto* instance = findInstance(id))
        if (std::any_cast<OpenGLSVGMeshDescriptor>(&instance->payload) == nullptr)
            instance->payload = OpenGLSVGMeshDescriptor {};
}

void OpenGLSVG::instanceFrameChanged(const juce::Rectangle<double>& rect, int id, int)
{
    // A frame under one pixel would give an empty raster and a region divided by 0.
    const int w = static_cast<int>(rect.getWidth()), h = static_cast<int>(rect.getHeight());
    if (drawable == nullptr || w < 1 || h < 1)
        return;
    // A 300 x 200 frame gives a 600 x 400 image; a 2100 x 50 frame stays at 2100 x 50.
    const double k = rect.getWidth() > 2048.0 || rect.getHeight() > 2048.0 ? 1.0 : 2.0;
    lowResImage = juce::Image(juce::Image::ARGB, w, h, true);
    image = juce::Image(juce::Image::ARGB, static_cast<int>(rect.getWidth() * k), static_cast<int>(rect.getHeight() * k),
                        true);
    for (auto* target : { &image, &lowResImage })
    {
        juce::Graphics g(*target);
        drawable->drawWithin(g, target->getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    atlas.setImages(&image, &lowResImage);
    geometryDirty.exchange(true);
    // Index 0 replaces the single region on later frames, so regions do not pile up.
    const int region = atlas.addRegion(image.getBounds().toFloat(), 0);
    if (auto* instance = findInstance(id))
        if (auto* p = std::any_cast<OpenGLSVGMeshDescriptor>(&instance->payload))
            p->regionIndex = region, p->scaleX = p->scaleY = 1.0f;
}
} // namespace KZ

#pragma once

#include "framework/opengl/OpenGLElement.h"

#include <functional>
#include <memory>

namespace KZ
{
// What the editor decoded for one descriptor: the picture (and its half-size
// copy) of an atlas, the drawing of an SVG resource.
struct OpenGLResources
{
    const juce::Image* image = nullptr;
    const juce::Image* halfSizeImage = nullptr;
    const juce::Drawable* drawable = nullptr;
};

// Makes the element class a descriptor's kind names. A kind without a maker
// makes nothing (and says so in the log); element classes fill their maker in.
struct OpenGLElementFactory
{
    using Maker = std::function<std::unique_ptr<OpenGLElement>(OpenGLHost&, const OGLShaderDescriptor&,
                                                               const OpenGLResources&)>;

    Maker textureAtlas;
    Maker componentTarget;
    Maker meshGroup;
    Maker svg;
    Maker drawing; // a plain shader descriptor

    // The factory with every element class built so far.
    static OpenGLElementFactory makeDefault();

    std::unique_ptr<OpenGLElement> make(OpenGLHost& host, const OGLShaderDescriptor& descriptor,
                                        const OpenGLResources& resources) const;
};
} // namespace KZ

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

namespace KZ
{
// A resource of the OpenGL surface: its kind picks the element class, its
// flags the shader features. The GUI description owns the records; elements
// keep pointers to them.
class OGLShaderDescriptor
{
public:
    virtual ~OGLShaderDescriptor() = default;

    juce::String name;
    bool useTranslation = false;
    bool useRotation = false;
    bool useScale = false;
    bool useVisibility = false;
    bool useClipWindow = false;
    bool useOverlayColour = false;
    bool useReplacementColour = false;
    // Blend factors by GL's own values, so that descriptions need no GL
    // header; OpenGLComponent.cpp checks them against GL's names.
    static constexpr int blendOne = 1;                   // GL_ONE
    static constexpr int blendSourceAlpha = 770;         // GL_SRC_ALPHA
    static constexpr int blendOneMinusSourceAlpha = 771; // GL_ONE_MINUS_SRC_ALPHA
    int blendSource = blendOne;                          // colours are premultiplied
    int blendDestination = blendOneMinusSourceAlpha;
    bool useUniformsTexture = false;
    bool useDataTexture = false;
    bool useFloatValue = false;
    bool useScreenPosition = false;
    bool useFloatVec2 = false;
    bool useFloatVec3 = false;
    bool useFloatVec4 = false;
    bool useFadeAlpha = false;
    bool useBounds = false;
    bool useLighting = false;
    std::function<juce::String()> fragmentCode;
};

// Pictures cut from an embedded PNG.
class OGLTextureAtlasDescriptor : public OGLShaderDescriptor
{
public:
    const void* imageData = nullptr;
    int imageDataSize = 0;
    juce::Rectangle<int> region;
    // Top-left corner of a half-resolution copy in the same PNG; negative: none.
    int halfX = -1;
    int halfY = -1;
    bool linearFiltering = false;
};

// Snapshots of toolkit components packed into one texture.
class OGLTargetDescriptor : public OGLShaderDescriptor
{
public:
    // Adds a shared area; a name already present keeps its first rectangle.
    void addComponentArea(const juce::String& areaName, juce::Rectangle<float> area)
    {
        componentAreas.emplace(areaName, area);
    }

    std::map<juce::String, juce::Rectangle<float>> componentAreas;
};

// A group of 3-D meshes.
class OGLMeshGroupDescriptor : public OGLShaderDescriptor
{
};

// A vector drawing.
class OGLSVGDescriptor : public OGLShaderDescriptor
{
public:
    const void* svgData = nullptr;
    int svgDataSize = 0;
    bool linearFiltering = false;
};
} // namespace KZ

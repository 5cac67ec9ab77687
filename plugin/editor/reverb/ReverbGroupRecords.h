#pragma once

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/Palette.h"

// Record makers the expert and source rendering panels share: labels from
// the "blabels" atlas, knob arcs, toggle buttons with three state pictures,
// and the knobs' and faders' records. Set-up functions are added by the
// builders, which know the processor.
namespace ReverbGroupRecords
{
using Rect = juce::Rectangle<int>;
using KZ::DescriptionBuilding::cut;
using KZ::DescriptionBuilding::fixed;

inline const juce::Colour captionColour = KZ::Palette::accent;

inline void addLabel(KZ::GUIDescription& d, const juce::String& id, const char* parent, std::vector<juce::String> refs,
                     Rect r, int atlasWidth, int atlasHeight, const juce::String& text, int justification)
{
    KZ::DescriptionBuilding::addLabel(
        d, id, std::move(refs), parent, 3, fixed(r.getX(), r.getY(), r.getWidth(), r.getHeight()),
        { cut("blabels", 0, 0, atlasWidth, atlasHeight) }, { text }, captionColour, justification);
}

inline void addArc(KZ::GUIDescription& d, const juce::String& id, const char* parent, Rect r)
{
    KZ::DrawingDescription arc;
    arc.id = id;
    arc.parent = parent;
    arc.depth = 4;
    arc.layout = fixed(r.getX(), r.getY(), r.getWidth(), r.getHeight());
    arc.painter = "sliderarc";
    d.drawings.push_back(std::move(arc));
}

// A toggle button whose atlas region holds three state pictures stacked.
inline void addToggle(KZ::GUIDescription& d, const juce::String& id, const char* parent, std::vector<juce::String> refs,
                      int depth, Rect r, Rect region)
{
    KZ::DescriptionBuilding::addButton(
        d, id, std::move(refs), parent, depth, fixed(r.getX(), r.getY(), r.getWidth(), r.getHeight()),
        { cut("gui", region.getX(), region.getY(), region.getWidth(), region.getHeight(), 1) }, true, 1);
}

// A slider drawn by OpenGL: part 0 the knob or fader, part 1 its value field.
inline void addSlider(KZ::GUIDescription& d, const juce::String& id, const char* parent, std::vector<juce::String> refs,
                      int depth, Rect control, Rect field, KZ::StringItem texture, int valueAtlasWidth)
{
    KZ::SliderDescription slider;
    slider.id = id;
    slider.parent = parent;
    slider.references = std::move(refs);
    slider.depth = depth;
    slider.layout = [control, field](int part, const KZ::DescriptionBuilding::References&) {
        return part == 0 ? control : field;
    };
    slider.textures = { std::move(texture) };
    slider.labelAtlas = "dlabels";
    slider.labelRegion = { 0, 0, valueAtlasWidth, 32 };
    d.sliders.push_back(std::move(slider));
}
} // namespace ReverbGroupRecords

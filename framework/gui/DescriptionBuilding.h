#pragma once

#include "framework/gui/GUIDescription.h"

// Small builders the editors' descriptions share: layout rules over a
// reference, picture cuts, image and group records, and the framed ground
// sliced from a "background" picture.
namespace KZ::DescriptionBuilding
{
using Rect = juce::Rectangle<int>;
using References = std::vector<const AlignerReference*>;

// The record of that id among those of one kind a builder appended. A set-up
// that names an element its description lacks is a fault: asserted, null.
template <typename Record>
Record* findRecord(std::vector<Record>& records, const juce::String& id)
{
    for (auto& record : records)
        if (record.id == id)
            return &record;
    jassertfalse;
    return nullptr;
}

// The bounds of the rule's first reference (empty without one).
Rect firstReference(const References& references);
// A rule over the first reference's bounds.
LayoutRule fromReference(std::function<Rect(Rect)> place);
LayoutRule fixed(int x, int y, int w, int h);
StringItem cut(const char* atlas, int x, int y, int w, int h, int frameStrip = 0);

// An image record, for a description or an element made at run time.
ImageDescription imageRecord(const juce::String& id, std::vector<juce::String> references, const juce::String& parent,
                             int depth, LayoutRule layout, std::vector<StringItem> textures, int placement,
                             std::function<void(GUIImage&)> setup = {});
void addImage(GUIDescription& d, const juce::String& id, std::vector<juce::String> references,
              const juce::String& parent, int depth, LayoutRule layout, std::vector<StringItem> textures, int placement,
              std::function<void(GUIImage&)> setup = {});
// A button record appended to the description, returned for what else it needs.
ButtonDescription& addButton(GUIDescription& d, const juce::String& id, std::vector<juce::String> references,
                             const juce::String& parent, int depth, LayoutRule layout, std::vector<StringItem> textures,
                             bool toggles, int frameCount = 0);
// A label record appended to the description: its lines in `colour` over
// `textures`; justification < 0 keeps the label's default. Returned for what
// else it needs.
LabelDescription& addLabel(GUIDescription& d, const juce::String& id, std::vector<juce::String> references,
                           const juce::String& parent, int depth, LayoutRule layout, std::vector<StringItem> textures,
                           std::vector<juce::String> lines, juce::Colour colour, int justification = -1);
// A one-line label at fixed bounds inside `parent`, justified, in `font`.
LabelDescription label(const char* id, const char* parent, Rect at, const juce::String& line, juce::Colour colour,
                       juce::Justification justification, const juce::Font& font);
// A group of style 1 without text.
void addGroup(GUIDescription& d, const char* id, std::vector<juce::String> references, const char* parent,
              LayoutRule layout);

// One picture of a frame sliced into corners, edges and centre, so that it keeps
// its corners at every size: placed in the bounds of `reference` (null: the
// parent), drawn from its cut.
struct Slice
{
    const char* id;
    const char* reference;
    std::function<Rect(Rect)> place;
    StringItem texture;
    int placement = juce::RectanglePlacement::stretchToFit;
};
// The slices' image records inside `parent` at `depth`, in their order.
void addSlices(GUIDescription& d, const char* parent, int depth, std::initializer_list<Slice> slices);

// The nine images of a framed ground inside `parent`, sliced from the
// "background" picture: 72-pixel corners and edges (36 editor pixels) around
// a 2086 x 1470 centre, so the frame keeps its corners at every size.
void addFramedGround(GUIDescription& d, const char* parent);
// The framed ground's slices that the editors' tests measure.
namespace FramedGroundIds
{
inline constexpr const char* cornerTopLeft = "image_cornerTopLeft";
inline constexpr const char* cornerBottomRight = "image_cornerBottomRight";
inline constexpr const char* centre = "image_backTexture";
} // namespace FramedGroundIds
} // namespace KZ::DescriptionBuilding

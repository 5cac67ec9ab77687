/*
 * Builds the records and layout rules that make up a GUIDescription. Rules are closures that own
 * copies of what they need, so they can run long after the builder has returned. Most element
 * builders fill the shared head first, then the fields of their own kind, and either append the
 * record or hand it back. The framed ground goes through addSlices, which goes through addImage,
 * so its pictures become ordinary image records.
 */
#include "framework/gui/DescriptionBuilding.h"

#include "framework/gui/GUILabel.h"

namespace KZ::DescriptionBuilding
{
namespace
{
// The head every element record starts with.
template <typename Record>
Record headed(const juce::String& id, std::vector<juce::String> references, const juce::String& parent, int depth,
              LayoutRule layout, std::vector<StringItem> textures)
{
    // Works for any record type with these six fields; what is not set here keeps the record's own
    // default.
    Record record;
    record.id = id;
    record.references = std::move(references);
    record.parent = parent;
    record.depth = depth;
    record.layout = std::move(layout);
    record.textures = std::move(textures);
    return record;
}
} // namespace

Rect firstReference(const References& references)
{
    // Only the first reference counts. An empty list and a null first entry both give a rectangle
    // of zero size at 0, 0.
    return references.empty() || references.front() == nullptr ? Rect() : references.front()->getBounds();
}

LayoutRule fromReference(std::function<Rect(Rect)> place)
{
    // The bounds are read each time the rule runs, so the result follows the reference. An empty
    // place is not noticed here: it throws when the rule is called.
    return [place = std::move(place)](int, const References& references) { return place(firstReference(references)); };
}

LayoutRule fixed(int x, int y, int w, int h)
{
    // The four numbers are captured by value; the references are ignored, so the result is the
    // same in every layout pass.
    return [=](int, const References&) { return Rect(x, y, w, h); };
}

ButtonDescription& addButton(GUIDescription& d, const juce::String& id, std::vector<juce::String> references,
                             const juce::String& parent, int depth, LayoutRule layout, std::vector<StringItem> textures,
                             bool toggles, int frameCount)
{
    auto button =
        headed<ButtonDescription>(id, std::move(references), parent, depth, std::move(layout), std::move(textures));
    button.toggles = toggles;
    button.frameCount = frameCount;
    d.buttons.push_back(std::move(button));
    // Finish with this reference before adding another button: if the list is a vector, growing it
    // can move the records.
    return d.buttons.back();
}

LabelDescription& addLabel(GUIDescription& d, const juce::String& id, std::vector<juce::String> references,
                           const juce::String& parent, int depth, LayoutRule layout, std::vector<StringItem> textures,
                           std::vector<juce::String> lines, juce::Colour colour, int justification)
{
    auto label =
        headed<LabelDescription>(id, std::move(references), parent, depth, std::move(layout), std::move(textures));
    label.lines = std::move(lines);
    label.textColour = colour;
    // A negative value leaves setup untouched, while zero and above go to the label as they are.
    // The lambda holds its own copy of the number, since it may run after this call.
    if (justification >= 0)
        label.setup = [justification](GUILabel& shown) { shown.setJustification(justification); };
    d.labels.push_back(std::move(label));
    return d.labels.back();
}

LabelDescription label(const char* id, const char* parent, Rect at, const juce::String& line, juce::Colour colour,
                       juce::Justification justification, const juce::Font& font)
{
    // Nothing is appended here, so the caller has to add the record to a description. Depth and
    // textures are not set and keep their defaults.
    LabelDescription made;
    made.id = id;
    made.parent = parent;
    made.references = { parent };
    // The parent is named as the reference, yet fixed does not look at it: the label stays put
    // when the parent's size changes.
    made.layout = fixed(at.getX(), at.getY(), at.getWidth(), at.getHeight());
    made.lines = { line };
    made.textColour = colour;
    made.setup = [font, flags = justification.getFlags()](GUILabel& shown) {
        shown.setJustification(flags);
        shown.setFont(font);
    };
    return made;
}

StringItem cut(const char* atlas, int x, int y, int w, int h, int frameStrip)
{
    // Only notes the region; the atlas name is not looked up here.
    return { atlas, { x, y, w, h }, frameStrip };
}

ImageDescription imageRecord(const juce::String& id, std::vector<juce::String> references, const juce::String& parent,
                             int depth, LayoutRule layout, std::vector<StringItem> textures, int placement,
                             std::function<void(GUIImage&)> setup)
{
    auto image =
        headed<ImageDescription>(id, std::move(references), parent, depth, std::move(layout), std::move(textures));
    image.placement = placement;
    image.setup = std::move(setup);
    return image;
}

void addImage(GUIDescription& d, const juce::String& id, std::vector<juce::String> references,
              const juce::String& parent, int depth, LayoutRule layout, std::vector<StringItem> textures, int placement,
              std::function<void(GUIImage&)> setup)
{
    // The same record as imageRecord gives, so an element made at run time and one in a
    // description are filled alike.
    d.images.push_back(imageRecord(id, std::move(references), parent, depth, std::move(layout), std::move(textures),
                                   placement, std::move(setup)));
}

void addGroup(GUIDescription& d, const char* id, std::vector<juce::String> references, const char* parent,
              LayoutRule layout)
{
    // No depth is passed in, so the group keeps the record's default.
    GroupDescription group;
    group.id = id;
    group.references = std::move(references);
    group.parent = parent;
    group.layout = std::move(layout);
    group.style = 1;
    d.groups.push_back(std::move(group));
}

void addSlices(GUIDescription& d, const char* parent, int depth, std::initializer_list<Slice> slices)
{
    // Elements of an initializer list are const, so each slice's rule and texture are copied, not
    // moved. A null reference becomes the parent, which the rule then measures.
    for (const auto& s : slices)
        addImage(d, s.id, { s.reference != nullptr ? s.reference : parent }, parent, depth, fromReference(s.place),
                 { s.texture }, s.placement);
}

void addFramedGround(GUIDescription& d, const char* parent)
{
    // The centre texture is not shrunk below its picture's size.
    constexpr int neverShrunk = juce::RectanglePlacement::onlyIncreaseInSize;
    // The rules use only the parent's width and height, not its position. At 1115 x 807, half the
    // 2230 x 1614 picture, the right corners start at x = 1079, the top edge is 1043 wide and the
    // centre is 1043 x 735, exactly half of its cut. Corners stay 36 wide at other sizes and the
    // edges take up the difference, so the parent has to be larger than 72 each way for edges and
    // centre to have an area. A changed corner size must be changed in the rules and the cuts
    // together, or the pieces no longer meet.
    addSlices(
        d, parent, 0,
        {
            { FramedGroundIds::cornerTopLeft, nullptr, [](Rect) { return Rect(0, 0, 36, 36); },
              cut("background", 0, 0, 72, 72) },
            { "image_cornerTopRight", nullptr, [](Rect r) { return Rect(r.getWidth() - 36, 0, 36, 36); },
              cut("background", 2158, 0, 72, 72) },
            { "image_cornerBottomLeft", nullptr, [](Rect r) { return Rect(0, r.getHeight() - 36, 36, 36); },
              cut("background", 0, 1542, 72, 72) },
            { FramedGroundIds::cornerBottomRight, nullptr,
              [](Rect r) { return Rect(r.getWidth() - 36, r.getHeight() - 36, 36, 36); },
              cut("background", 2158, 1542, 72, 72) },
            { "image_backTop", nullptr, [](Rect r) { return Rect(36, 0, r.getWidth() - 72, 36); },
              cut("background", 72, 0, 2086, 72) },
            { "image_backBottom", nullptr, [](Rect r) { return Rect(36, r.getHeight() - 36, r.getWidth() - 72, 36); },
              cut("background", 72, 1542, 2086, 72) },
            { "image_backLeft", nullptr, [](Rect r) { return Rect(0, 36, 36, r.getHeight() - 72); },
              cut("background", 0, 72, 72, 1470) },
            { "image_backRight", nullptr, [](Rect r) { return Rect(r.getWidth() - 36, 36, 36, r.getHeight() - 72); },
              cut("background", 2158, 72, 72, 1470) },
            { FramedGroundIds::centre, nullptr, [](Rect r) { return Rect(36, 36, r.getWidth() - 72, r.getHeight() - 72); },
              cut("background", 72, 72, 2086, 1470), neverShrunk },
        });
}
} // namespace KZ::DescriptionBuilding

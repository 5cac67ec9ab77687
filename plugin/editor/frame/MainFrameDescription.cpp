#include "plugin/editor/frame/MainFrameDescription.h"

#include "plugin/editor/frame/MainGUIResources.h"

namespace MainFrame
{
namespace
{
using Rect = juce::Rectangle<int>;
using Refs = std::vector<const KZ::AlignerReference*>;

// The bounds of the rule's first reference (empty without one).
Rect firstReference(const Refs& refs)
{
    return refs.empty() || refs.front() == nullptr ? Rect() : refs.front()->getBounds();
}

// A rule over the first reference's bounds.
KZ::LayoutRule fromReference(std::function<Rect(Rect)> place)
{
    return [place = std::move(place)](int, const Refs& refs) { return place(firstReference(refs)); };
}

KZ::LayoutRule fixed(int x, int y, int w, int h)
{
    return [=](int, const Refs&) { return Rect(x, y, w, h); };
}

void addImage(KZ::GUIDescription& d, const char* id, std::vector<juce::String> references, const char* parent,
              int depth, KZ::LayoutRule layout, KZ::StringItem texture, int placement)
{
    KZ::ImageDescription image;
    image.id = id;
    image.references = std::move(references);
    image.parent = parent;
    image.depth = depth;
    image.layout = std::move(layout);
    image.textures = { std::move(texture) };
    image.placement = placement;
    d.images.push_back(std::move(image));
}

void addGroup(KZ::GUIDescription& d, const char* id, std::vector<juce::String> references, const char* parent,
              KZ::LayoutRule layout)
{
    KZ::GroupDescription group;
    group.id = id;
    group.references = std::move(references);
    group.parent = parent;
    group.layout = std::move(layout);
    group.style = 1;
    d.groups.push_back(std::move(group));
}

KZ::ButtonDescription& addButton(KZ::GUIDescription& d, const char* id, std::vector<juce::String> references,
                                 const char* parent, int depth, KZ::LayoutRule layout,
                                 std::vector<KZ::StringItem> textures, bool toggles)
{
    KZ::ButtonDescription button;
    button.id = id;
    button.references = std::move(references);
    button.parent = parent;
    button.depth = depth;
    button.layout = std::move(layout);
    button.textures = std::move(textures);
    button.toggles = toggles;
    d.buttons.push_back(std::move(button));
    return d.buttons.back();
}

KZ::StringItem cut(const char* atlas, int x, int y, int w, int h, int frameStrip = 0)
{
    return { atlas, { x, y, w, h }, frameStrip };
}

constexpr int stretched = juce::RectanglePlacement::stretchToFit;
// The centre texture is not shrunk below its picture's size.
constexpr int neverShrunk = juce::RectanglePlacement::onlyIncreaseInSize;
} // namespace

void appendFrameElements(KZ::GUIDescription& d)
{
    const std::vector<juce::String> editor { "" };
    const std::vector<juce::String> main { "group_main" };

    addImage(d, "image_resize", editor, "", 1000, fromReference([](Rect r) {
                 return Rect(r.getWidth() - 18, r.getHeight() - 18, 12, 12);
             }),
             cut("resize", 24, 24, 24, 24), stretched);
    addGroup(d, "group_main", editor, "", fromReference([](Rect r) {
                 return Rect(r.getX(), r.getY(), r.getWidth(), std::max(0, r.getHeight()));
             }));

    // Nine slices of "background": 72-pixel corners and edges around the centre.
    struct Slice
    {
        const char* id;
        std::function<Rect(Rect)> place;
        KZ::StringItem texture;
        int placement;
    };
    const Slice slices[] = {
        { "image_cornerTopLeft", [](Rect) { return Rect(0, 0, 36, 36); }, cut("background", 0, 0, 72, 72), stretched },
        { "image_cornerTopRight", [](Rect r) { return Rect(r.getWidth() - 36, 0, 36, 36); },
          cut("background", 2158, 0, 72, 72), stretched },
        { "image_cornerBottomLeft", [](Rect r) { return Rect(0, r.getHeight() - 36, 36, 36); },
          cut("background", 0, 1542, 72, 72), stretched },
        { "image_cornerBottomRight", [](Rect r) { return Rect(r.getWidth() - 36, r.getHeight() - 36, 36, 36); },
          cut("background", 2158, 1542, 72, 72), stretched },
        { "image_backTop", [](Rect r) { return Rect(36, 0, r.getWidth() - 72, 36); },
          cut("background", 72, 0, 2086, 72), stretched },
        { "image_backBottom", [](Rect r) { return Rect(36, r.getHeight() - 36, r.getWidth() - 72, 36); },
          cut("background", 72, 1542, 2086, 72), stretched },
        { "image_backLeft", [](Rect r) { return Rect(0, 36, 36, r.getHeight() - 72); },
          cut("background", 0, 72, 72, 1470), stretched },
        { "image_backRight", [](Rect r) { return Rect(r.getWidth() - 36, 36, 36, r.getHeight() - 72); },
          cut("background", 2158, 72, 72, 1470), stretched },
        { "image_backTexture", [](Rect r) { return Rect(36, 36, r.getWidth() - 72, r.getHeight() - 72); },
          cut("background", 72, 72, 2086, 1470), neverShrunk },
    };
    for (const auto& s : slices)
        addImage(d, s.id, main, "group_main", 0, fromReference(s.place), s.texture, s.placement);

    addButton(d, "button_aboutWindow", {}, "group_main", 1, fixed(51, 51, 184, 38), { cut("gui", 2480, 340, 368, 76) },
              false);
    addButton(d, "button_aboutWindow2", main, "group_main", 1,
              fromReference([](Rect r) { return Rect(r.getWidth() - 190, 59, 130, 24); }),
              { cut("gui", 2280, 618, 260, 48) }, false);
    // Centred over the window; the integer division drops a half pixel.
    addGroup(d, "group_main_buttons", main, "group_main",
             fromReference([](Rect r) { return Rect((r.getWidth() - 1115) / 2 + 266, 50, 699, 42); }));

    addButton(d, "button_sourceHandlingWindow", {}, "group_main_buttons", 5, fixed(1, 0, 106, 42),
              { cut("gui", 392, 90, 212, 168, 1) }, true);
    addButton(d, "button_reverbParamWindow", {}, "group_main_buttons", 5, fixed(114, 0, 106, 42),
              { cut("gui", 392, 260, 212, 168, 1) }, true);
    addImage(d, "image_presetdisplay", {}, "group_main_buttons", 2, fixed(226, 0, 286, 42), cut("gui", 0, 0, 572, 84),
             stretched);
    addButton(d, "button_presetPrevious", {}, "group_main_buttons", 3, fixed(512, 0, 40, 42),
              { cut("gui", 200, 420, 80, 168, 1) }, false);
    auto& preset = addButton(d, "button_preset", { "image_presetdisplay" }, "group_main_buttons", 6,
                             fromReference([](Rect r) { return Rect(r.getX(), 2, r.getWidth(), r.getHeight()); }), {},
                             false);
    preset.labelAtlas = "blabels";
    preset.labelRegion = { 0, 0, 572, 84 };
    addButton(d, "button_presetNext", {}, "group_main_buttons", 1, fixed(552, 0, 40, 42),
              { cut("gui", 120, 420, 80, 168, 1) }, false);
    addButton(d, "button_presetOptions", {}, "group_main_buttons", 1, fixed(592, 0, 40, 42),
              { cut("gui", 280, 420, 80, 168, 1) }, false);
}

void buildMainFrameDescription(KZ::GUIDescription& description, KZ::PluginEditorCommons& editor, bool fixedSize,
                               MainGUIResources::PictureLookup pictures)
{
    MainGUIResources::build(description, editor, fixedSize, pictures);
    appendFrameElements(description);
    buildSourcesPage(description, editor);
    buildReverbPage(description, editor);
}
} // namespace MainFrame

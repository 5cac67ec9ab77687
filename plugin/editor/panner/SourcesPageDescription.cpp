/*
 * Describes the sources page as data: append adds the page's viewport, then the control strip, the
 * source list, the panner panel and the automation controls. A record names its parent, the
 * elements whose bounds its layout rule reads, and a depth, where a higher one lies in front. The
 * rules are functions evaluated later, so the frames follow the page's size while the strip's
 * knobs keep fixed places. Knobs that replace one another are described on the same spot, and the
 * controls' state callbacks choose between them at run time.
 */
#include "plugin/editor/panner/SourcesPageDescription.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/frame/PageElementIds.h"

#include <algorithm>

namespace SourcesPageDescription
{
namespace
{
using namespace KZ::DescriptionBuilding;

constexpr const char* page = SourcesPageIds::sourcesPanningViewport;
constexpr const char* metal = SourcesPageIds::sourcesMetalViewport;
// Plates and the strip keep their picture's size; frame pieces stretch.
constexpr int ownSize = juce::RectanglePlacement::doNotResize;
constexpr int stretched = juce::RectanglePlacement::stretchToFit;

using Refs = std::vector<juce::String>;

void addViewport(KZ::GUIDescription& d, const char* id, Refs references, const char* parent, int depth,
                 KZ::LayoutRule layout)
{
    KZ::ViewportDescription viewport;
    viewport.id = id;
    viewport.references = std::move(references);
    viewport.parent = parent;
    viewport.depth = depth;
    viewport.layout = std::move(layout);
    d.viewports.push_back(std::move(viewport));
}

// Hides the DescriptionBuilding function of the same name, which is why the body has to qualify
// its call. The parent is always the page, and the picture is taken by value so that frameStrip
// changes only this copy.
void addButton(KZ::GUIDescription& d, const char* id, Refs references, int depth, KZ::LayoutRule layout,
               KZ::StringItem picture, bool toggles, int frameCount)
{
    picture.frameStrip = 1;
    KZ::DescriptionBuilding::addButton(d, id, std::move(references), page, depth, std::move(layout),
                                       { std::move(picture) }, toggles, frameCount);
}

void addLabel(KZ::GUIDescription& d, const char* id, Refs references, int depth, KZ::LayoutRule layout,
              KZ::StringItem cell, const char* text, juce::uint32 colour)
{
    KZ::DescriptionBuilding::addLabel(d, id, std::move(references), page, depth, std::move(layout), { std::move(cell) },
                                      { text }, juce::Colour(colour));
}

enum class Knob
{
    small, // "KnobS": a film strip over the knob's travel
    endless // "Knob360": a full turn
};

// Part 0 is the knob's face, part 1 its value field.
void addKnob(KZ::GUIDescription& d, const char* id, Knob kind, Rect face, Rect field)
{
    KZ::SliderDescription knob;
    knob.id = id;
    knob.parent = page;
    knob.depth = 5;
    knob.layout = [face, field](int part, const References&) { return part == 0 ? face : field; };
    // The film strips divide into 4 columns and 32 rows, 128 frames in all: 408 x 2880 gives
    // frames of 102 x 90, and 408 x 3264 gives 102 x 102. The second cut is a single still of the
    // same frame size, used while the knob is disabled, so a new strip needs a still to match.
    knob.textures = kind == Knob::small
                        ? std::vector<KZ::StringItem> { cut("KnobS", 0, 0, 408, 2880, 1), cut("gui", 2800, 130, 102, 90) }
                        : std::vector<KZ::StringItem> { cut("Knob360", 0, 0, 408, 3264, 1),
                                                        cut("gui", 2800, 130, 102, 102) };
    knob.labelAtlas = "dlabels";
    knob.labelRegion = { 0, 0, 100, 32 };
    d.sliders.push_back(std::move(knob));
}

// Plates lie in the metal viewport, which starts at 261, 24 in the page, while knobs and labels
// use page coordinates. A y0 of 82 thus means 24 + 82 = 106 in the page, just above the X knob's
// face at 109. The cut has twice the plate's size, 224 x 152 for 112 x 76.
void addPlate(KZ::GUIDescription& d, const char* id, int depth, int x, int y, int y0)
{
    addImage(d, id, {}, metal, depth, fixed(2, y0, 112, 76), { cut("SrcBack", x, y, 224, 152) }, ownSize);
}

// Below the strip's top the plates, labels and knobs: X/azimuth, Y/elevation,
// Z/distance, then dry/wet or yaw, spread or pitch, volume or roll.
void appendControlStrip(KZ::GUIDescription& d)
{
    // Ends at 24 + h - 61 = h - 37 for a page of height h, exactly where the closing edge below
    // begins: 563 on a page 600 high. The picture inside is always 1920 high, so the viewport
    // shows as much of it as fits.
    addViewport(d, metal, { page }, page, 1,
                fromReference([](Rect r) { return Rect(261, 24, 116, r.getHeight() - 61); }));
    addImage(d, SourcesPageIds::backgroundSourcesPanningImage, { metal }, metal, 2, fixed(0, 0, 116, 1920),
             { cut("SrcBack", 0, 0, 232, 3840) }, ownSize);
    // Takes the last 10 rows of the strip's picture (3830 to 3840), so the strip closes with its
    // own lower edge at any page height.
    addImage(d, SourcesPageIds::backgroundSourcesPanningbImage, { page }, page, 2,
             fromReference([](Rect r) { return Rect(261, r.getHeight() - 37, 116, 5); }),
             { cut("SrcBack", 0, 3830, 232, 10) }, ownSize);

    addButton(d, SourcesPageIds::sourceTypeButton, {}, 5, fixed(269, 31, 99, 58), cut("gui", 2020, 0, 198, 232), false,
              0);
    // The label is centred on the button: 229 + 180 / 2 = 319 against 269 + 99 / 2 = 318.5. The
    // mode button's state callback writes the caption.
    addLabel(d, SourcesPageIds::sourceTypeLabel, { SourcesPageIds::sourceTypeButton }, 3,
             fromReference([](Rect a) { return Rect(229, a.getBottom() - 17, 180, 14); }),
             cut("dlabels", 0, 0, 360, 28), "", KZ::Palette::accent.getARGB());

    const auto black = 0xff000000;
    // Cells have twice the label's size: 60 x 40 for an axis letter of 30 x 20, 120 x 40 for a
    // word of 60 x 20.
    const auto small = cut("blabels", 0, 0, 60, 40);
    const auto wide = cut("blabels", 0, 0, 120, 40);

    // The strip's six places are 88 apart: labels at 92, 180, 268, 356, 444 and 532, with each
    // face 17 below its label's top. To move a place, change the label, face, value field and
    // plate of both knobs that share it.
    addLabel(d, SourcesPageIds::sourceXLabel, {}, 3, fixed(304, 92, 30, 20), small, "X", black);
    addPlate(d, SourcesPageIds::sourceXBackImage, 3, 468, 164, 82);
    addKnob(d, SourcesPageIds::sourceXSlider, Knob::small, { 293, 109, 51, 45 }, { 293, 158, 50, 16 });
    addLabel(d, SourcesPageIds::sourceazimuthLabel, {}, 4, fixed(289, 92, 60, 20), wide, "Azimuth", black);
    addPlate(d, SourcesPageIds::sourceAziBackImage, 3, 236, 164, 82);
    // The full-turn face is 51 high instead of 45 and ends at 160, so its value field moves down
    // from 158 to 162.
    addKnob(d, SourcesPageIds::sourceazimuthSlider, Knob::endless, { 293, 109, 51, 51 }, { 293, 162, 50, 16 });

    addLabel(d, SourcesPageIds::sourceYLabel, {}, 3, fixed(304, 180, 30, 20), small, "Y", black);
    // Serves Y and elevation alike and stays when the mode changes, so elevation adds no plate.
    // The Z plate does the same for distance.
    addPlate(d, "image_sourceYBack", 3, 468, 334, 167);
    addKnob(d, SourcesPageIds::sourceYSlider, Knob::small, { 293, 197, 51, 45 }, { 293, 246, 50, 16 });
    addLabel(d, SourcesPageIds::sourceelevationLabel, {}, 3, fixed(289, 180, 60, 20), wide, "Elevation", black);
    addKnob(d, SourcesPageIds::sourceelevationSlider, Knob::small, { 293, 197, 51, 45 }, { 293, 246, 50, 16 });

    addLabel(d, SourcesPageIds::sourcedistanceLabel, {}, 3, fixed(289, 268, 60, 20), wide, "Distance", black);
    addKnob(d, SourcesPageIds::sourcedistanceSlider, Knob::small, { 293, 285, 51, 45 }, { 293, 334, 50, 16 });
    addLabel(d, SourcesPageIds::sourceZLabel, {}, 3, fixed(304, 268, 30, 20), small, "Z", black);
    addPlate(d, "image_sourceZBack", 3, 468, 514, 257);
    addKnob(d, SourcesPageIds::sourceZSlider, Knob::small, { 293, 285, 51, 45 }, { 293, 334, 50, 16 });

    addLabel(d, SourcesPageIds::sourcedrywetLabel, {}, 3, fixed(289, 356, 60, 20), wide, "Dry/Wet", black);
    addPlate(d, "image_sourceDryWetBack", 3, 468, 694, 347);
    addKnob(d, SourcesPageIds::sourcedrywetSlider, Knob::small, { 293, 373, 51, 45 }, { 293, 423, 50, 16 });
    addLabel(d, SourcesPageIds::listenerAziLabel, {}, 3, fixed(289, 356, 60, 20), wide, "Yaw", black);
    // One depth in front of the dry/wet plate on the same spot, so it covers that plate while
    // shown and the lower one needs no switching. Pitch's plate covers spread's likewise.
    addPlate(d, SourcesPageIds::sourcelAziBackImage, 4, 236, 694, 347);
    addKnob(d, SourcesPageIds::listenerAziSlider, Knob::endless, { 293, 373, 51, 51 }, { 293, 427, 50, 16 });

    addLabel(d, SourcesPageIds::sourcespreadLabel, {}, 3, fixed(289, 444, 60, 20), wide, "Spread", black);
    addPlate(d, "image_sourceSpreadBack", 3, 468, 874, 437);
    addKnob(d, SourcesPageIds::sourcespreadSlider, Knob::small, { 293, 461, 51, 45 }, { 293, 511, 50, 16 });
    addLabel(d, SourcesPageIds::listenerEleLabel, {}, 3, fixed(289, 444, 60, 20), wide, "Pitch", black);
    addPlate(d, SourcesPageIds::sourcelEleBackImage, 4, 236, 874, 437);
    addKnob(d, SourcesPageIds::listenerEleSlider, Knob::endless, { 293, 461, 51, 51 }, { 293, 515, 50, 16 });

    addLabel(d, SourcesPageIds::listenerRollLabel, {}, 3, fixed(289, 532, 60, 20), wide, "Roll", black);
    addPlate(d, SourcesPageIds::sourcelRollBackImage, 3, 236, 1044, 522);
    addKnob(d, SourcesPageIds::listenerRollSlider, Knob::endless, { 293, 549, 51, 51 }, { 293, 603, 50, 16 });
    addLabel(d, SourcesPageIds::sourceVolumeLabel, {}, 3, fixed(289, 532, 60, 20), wide, "Volume", black);
    // The volume plate reuses the spread plate's picture, two pixels lower than roll's.
    addPlate(d, SourcesPageIds::sourceVolumeBackImage, 3, 468, 874, 524);
    addKnob(d, SourcesPageIds::sourceVolumeSlider, Knob::small, { 293, 549, 51, 51 }, { 295, 598, 50, 16 });
}

// The frame's sides run from 29 to 29 + h - 66 = h - 37, the same line at which the control strip
// and the panner's frame begin their lower edges. Changing one of these heights breaks that line.
void appendSourceList(KZ::GUIDescription& d)
{
    // A nine-piece frame from the "RevBack" picture's cuts: corners 5 x 5, edges 5
    // wide or high, the centre stretched.
    addSlices(d, page, 1,
              {
                  { SourcesPageIds::srcListTlcImage, nullptr, [](Rect) { return Rect(27, 24, 5, 5); },
                    cut("RevBack", 0, 622, 10, 10) },
                  { "image_SrcList_t", nullptr, [](Rect) { return Rect(32, 24, 216, 5); },
                    cut("RevBack", 10, 622, 2066, 10) },
                  { "image_SrcList_trc", nullptr, [](Rect) { return Rect(248, 24, 5, 5); },
                    cut("RevBack", 2076, 622, 10, 10) },
                  { "image_SrcList_l", nullptr, [](Rect r) { return Rect(27, 29, 5, r.getHeight() - 66); },
                    cut("RevBack", 0, 632, 10, 610) },
                  { SourcesPageIds::srcListCImage, nullptr,
                    [](Rect r) { return Rect(32, 29, 216, r.getHeight() - 66); }, cut("RevBack", 10, 632, 2066, 610) },
                  { "image_SrcList_r", nullptr, [](Rect r) { return Rect(248, 29, 5, r.getHeight() - 66); },
                    cut("RevBack", 2076, 632, 10, 610) },
                  { "image_SrcList_blc", "image_SrcList_r", [](Rect a) { return Rect(27, a.getBottom(), 5, 5); },
                    cut("RevBack", 0, 1242, 10, 10) },
                  { "image_SrcList_b", "image_SrcList_r", [](Rect a) { return Rect(32, a.getBottom(), 216, 5); },
                    cut("RevBack", 10, 1242, 2066, 10) },
                  { SourcesPageIds::srcListBrcImage, "image_SrcList_r",
                    [](Rect a) { return Rect(248, a.getBottom(), 5, 5); }, cut("RevBack", 2076, 1242, 10, 10) },
              });

    KZ::ListBoxDescription list;
    list.id = SourcesPageIds::sourcesList;
    list.references = { page };
    list.parent = page;
    list.depth = 5;
    // The list ends at 57 + h - 121 = h - 64. That leaves room for one row of controls 20 high,
    // from h - 59 to h - 39, above the frame's lower edge at h - 37.
    list.layout = fromReference([](Rect r) { return Rect(35, 57, 210, r.getHeight() - 121); });
    list.painterName = "painter0";
    list.multipleSelection = true;
    d.listBoxes.push_back(std::move(list));

    KZ::DrawingDescription scrollBar;
    scrollBar.id = SourcesPageIds::listboxSourcesScrollbarDrawing;
    scrollBar.references = { SourcesPageIds::sourcesList };
    scrollBar.parent = page;
    scrollBar.depth = 5;
    // Takes the list's rightmost 8 pixels, since 237 + 8 = 35 + 210.
    scrollBar.layout = fromReference([](Rect a) { return Rect(237, a.getY(), 8, a.getHeight()); });
    scrollBar.painter = "painter0";
    // The shader draws it; painted as a component it shows the pages' dark fill.
    scrollBar.paint = [](juce::Graphics& g) { g.fillAll(KZ::Palette::raised); };
    d.drawings.push_back(std::move(scrollBar));

    // With gaps of 5 the three buttons fill the list's width: 35 to 65, 70 to 100 and 105 to 245.
    addButton(d, SourcesPageIds::sourceAddButton, {}, 5, fixed(35, 32, 30, 20), cut("gui", 2940, 0, 60, 120), false, 1);
    addButton(d, SourcesPageIds::sourceRemButton, {}, 5, fixed(70, 32, 30, 20), cut("gui", 2940, 130, 60, 120), false,
              1);
    addButton(d, SourcesPageIds::sourceSetupButton, {}, 5, fixed(105, 32, 140, 20), cut("gui", 2510, 130, 280, 120),
              false, 1);
    addButton(d, SourcesPageIds::selectListenerButton, { SourcesPageIds::sourcesList }, 5,
              fromReference([](Rect a) { return Rect(35, a.getBottom() + 5, 210, 20); }), cut("gui", 2510, 0, 420, 120),
              true, 1);
}

void appendPannerPanel(KZ::GUIDescription& d)
{
    // The width formula stands only in the top edge and the centre; the pieces to their right take
    // their place from a neighbour. On a page 1200 wide the centre runs from 390 to 390 + 778 =
    // 1168 and the right edge ends at 1173, which leaves 27 free, as much as to the left of the
    // source list's frame.
    addSlices(
        d, page, 1,
        {
            { SourcesPageIds::panTlcImage, nullptr, [](Rect) { return Rect(385, 24, 5, 5); },
              cut("RevBack", 0, 622, 10, 10) },
            { "image_pan_t", nullptr, [](Rect r) { return Rect(390, 24, r.getWidth() - 422, 5); },
              cut("RevBack", 10, 622, 2066, 10) },
            { SourcesPageIds::panTrcImage, "image_pan_t", [](Rect a) { return Rect(a.getRight(), 24, 5, 5); },
              cut("RevBack", 2076, 622, 10, 10) },
            { "image_pan_l", nullptr, [](Rect r) { return Rect(385, 29, 5, r.getHeight() - 66); },
              cut("RevBack", 0, 632, 10, 610) },
            { SourcesPageIds::panCImage, nullptr,
              [](Rect r) { return Rect(390, 29, r.getWidth() - 422, r.getHeight() - 66); },
              cut("RevBack", 10, 632, 2066, 610) },
            { "image_pan_r", SourcesPageIds::panCImage, [](Rect a) { return Rect(a.getRight(), 29, 5, a.getHeight()); },
              cut("RevBack", 2076, 632, 10, 610) },
            { "image_pan_blc", "image_pan_l", [](Rect a) { return Rect(385, a.getBottom(), 5, 5); },
              cut("RevBack", 0, 1242, 10, 10) },
            { "image_pan_b", SourcesPageIds::panCImage,
              [](Rect a) { return Rect(390, a.getBottom(), a.getWidth(), 5); }, cut("RevBack", 10, 1242, 2066, 10) },
            { SourcesPageIds::panBrcImage, "image_pan_r", [](Rect a) { return Rect(a.getX(), a.getBottom(), 5, 5); },
              cut("RevBack", 2076, 1242, 10, 10) },
        });

    // Stacked around the panner: its ground below, the markers' viewport above.
    const auto panner = [](Rect a) { return a; };
    KZ::DrawingDescription ground;
    ground.id = SourcesPageIds::pannerdisplayBackground2Drawing;
    ground.references = { "panner" };
    ground.parent = page;
    ground.depth = 6;
    ground.layout = fromReference(panner);
    ground.painter = "pannerback";
    ground.paint = [](juce::Graphics&) {};
    d.drawings.push_back(std::move(ground));

    KZ::PannerDescription view;
    view.id = "panner";
    view.references = { SourcesPageIds::panCImage };
    view.parent = page;
    view.depth = 7;
    // The view buttons take the frame's lowest 30 pixels.
    view.layout = fromReference([](Rect a) { return Rect(a.getX(), a.getY(), a.getWidth(), std::max(0, a.getHeight() - 30)); });
    d.panners.push_back(std::move(view));

    addViewport(d, SourcesPageIds::pannerClippingViewport, { "panner" }, page, 8, fromReference(panner));

    // Its lower end, a.getBottom() - 5, is the top of the strip's closing edge, so the button
    // moves with the page's height while the knobs above it stay put.
    addButton(d, SourcesPageIds::pannerAutomationModeButton, { SourcesPageIds::backgroundSourcesPanningbImage }, 3,
              fromReference([](Rect a) { return Rect(269, a.getBottom() - 46, 99, 41); }),
              cut("gui", 2230, 0, 198, 328), true, 2);
    struct ViewButton
    {
        const char* id;
        int offset, width;
        KZ::StringItem picture;
    };
    // Offsets count from the panner's middle. Four buttons 107 wide with gaps of 10 span -229 to
    // 229, so they stay centred whether or not the speakers button at 239 is shown. For a panner
    // at 390 and 778 wide the middle is 779 and the first button starts at 550.
    const ViewButton viewButtons[] = {
        { SourcesPageIds::pannerView3dButton, -229, 107, cut("gui", 2040, 370, 214, 120) },
        { SourcesPageIds::pannerViewTopButton, -112, 107, cut("gui", 2260, 360, 214, 120) },
        { SourcesPageIds::pannerViewSideButton, 5, 107, cut("gui", 2060, 500, 214, 120) },
        { SourcesPageIds::pannerViewMapButton, 122, 107, cut("gui", 2280, 490, 214, 120) },
        { SourcesPageIds::pannerViewMapSpeakersButton, 239, 100, cut("gui", 2550, 550, 200, 120) },
    };
    // Offset and width are copied into the rule, which is evaluated after the array is gone.
    for (const auto& b : viewButtons)
        addButton(d, b.id, { "panner" }, 9, fromReference([offset = b.offset, width = b.width](Rect a) {
                      return Rect(a.getX() + a.getWidth() / 2 + offset, a.getBottom() + 5, width, 20);
                  }),
                  b.picture, true, 1);
}

// Below the source list: the lane chooser's framed box and its buttons.
void appendAutomationControls(KZ::GUIDescription& d)
{
    // These controls take the same row, 5 below the list, as the listener button, which spans 35
    // to 245. What shows there is decided at run time; the lane box appears only in automation
    // write mode.
    const Refs list { SourcesPageIds::sourcesList };
    const auto below = [](int x, int w) {
        return fromReference([x, w](Rect a) { return Rect(x, a.getBottom() + 5, w, 20); });
    };
    // The three pieces join at 75 and 240 and cover 70 to 245, the width of the combo box in front
    // of them. The middle one is stretched lengthwise.
    addImage(d, "image_comboBox_autom1", list, page, 3, below(70, 5), { cut("gui", 120, 600, 10, 40) }, stretched);
    addImage(d, "image_comboBox_autom2", list, page, 3, below(75, 165), { cut("gui", 130, 600, 20, 40) }, stretched);
    addImage(d, SourcesPageIds::comboBoxAutom3Image, list, page, 3, below(240, 5), { cut("gui", 150, 600, 10, 40) },
             stretched);

    KZ::ComboBoxDescription lanes;
    lanes.id = SourcesPageIds::pannerAutomationModeComboBox;
    lanes.references = list;
    lanes.parent = page;
    lanes.depth = 5;
    lanes.layout = fromReference([](Rect a) { return Rect(70, a.getBottom() + 5, 175, 22); });
    lanes.style = 1;
    d.comboBoxes.push_back(std::move(lanes));

    addButton(d, SourcesPageIds::sourceAutoParamsButton, list, 5, below(35, 30), cut("gui", 2436, 130, 60, 120), false,
              1);
}
} // namespace

void append(KZ::GUIDescription& description)
{
    // The page leaves the top 100 pixels free, so a reference 800 high gives a page of 700. The
    // layouts that read the page's height work with this smaller value.
    addViewport(description, page, { "" }, "", 1,
                fromReference([](Rect r) { return Rect(0, 100, r.getWidth(), r.getHeight() - 100); }));
    appendControlStrip(description);
    appendSourceList(description);
    appendPannerPanel(description);
    appendAutomationControls(description);
}
} // namespace SourcesPageDescription

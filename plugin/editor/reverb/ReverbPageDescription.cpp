/*
 * Builds the records that place the reverb page's viewport, its two panels and their controls, and
 * the spatial equaliser with its band buttons and direction knobs. Nothing is drawn or measured
 * here: each record carries a layout function that computes its rectangle when called, either from
 * fixed numbers or from the bounds of the elements named in its references. Records find each
 * other by id string, so a parent or reference must be spelled exactly like the id it means.
 * appendPage describes the display panel that appendSpatialEqGroup names as parent for its tab
 * button and fader group. The helpers between them turn rectangles and picture cuts into single
 * records.
 */
#include "plugin/editor/reverb/ReverbPageDescription.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/frame/ReverbPageIds.h"

#include <algorithm>

namespace ReverbPageDescription
{
namespace
{
using namespace KZ::DescriptionBuilding;

// The panels show their half-size pictures, never shrunk below them.
constexpr int neverShrunk = juce::RectanglePlacement::onlyIncreaseInSize;

// A slider's knob (part 0) and its value text (part 1).
KZ::LayoutRule knobAndText(Rect knob, Rect text)
{
    // Both rectangles are captured by value, so the rule stays valid after the call returns. The
    // references are ignored, which makes these positions fixed, and a part number other than 1
    // gets the knob's rectangle.
    return [=](int part, const References&) { return part == 1 ? text : knob; };
}

void addSlider(KZ::GUIDescription& d, const juce::String& id, int depth, KZ::LayoutRule layout,
               std::vector<KZ::StringItem> textures, int textWidth = 100)
{
    // Pictures are cut at twice the size shown, so textWidth is double the text field's width: the
    // default 100 serves the 50 wide fields, and the 60 wide field of freqallSlider passes 120.
    KZ::SliderDescription slider;
    slider.id = id;
    slider.parent = ReverbPageIds::reverbMainGroup;
    slider.depth = depth;
    slider.layout = std::move(layout);
    slider.textures = std::move(textures);
    slider.labelAtlas = "dlabels";
    slider.labelRegion = { 0, 0, textWidth, 32 };
    d.sliders.push_back(std::move(slider));
}

// A state-polled switch of the upper panel.
void addSwitch(KZ::GUIDescription& d, const juce::String& id, int frameCount, Rect bounds, KZ::StringItem texture)
{
    // The bounds are unpacked into a fixed rule, so a switch keeps its place in the main group
    // whatever the window's size.
    addButton(d, id, {}, ReverbPageIds::reverbMainGroup, 3,
              fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()), { std::move(texture) }, true,
              frameCount);
}

void addLine(KZ::GUIDescription& d, const char* id, Rect bounds)
{
    // The fill covers the whole drawing, so the short side of the bounds is the line's thickness:
    // 741 x 2 gives a horizontal line and 2 x 283 a vertical one.
    KZ::DrawingDescription line;
    line.id = id;
    line.parent = ReverbPageIds::reverbDisplayGroup;
    line.depth = 4;
    line.layout = fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    line.painter = "painter";
    line.paint = [](juce::Graphics& g) { g.fillAll(KZ::Palette::raised); };
    d.drawings.push_back(std::move(line));
}

// The cut is 4 times 102 wide and 32 times 90 high, and 102 x 90 is double the 51 x 45 rectangle
// that the small knobs are given.
KZ::StringItem smallKnob() { return cut("KnobS", 0, 0, 408, 2880, 1); }
} // namespace

void appendPage(KZ::GUIDescription& d)
{
    KZ::ViewportDescription viewport;
    viewport.id = ReverbPageIds::reverbParametersViewport;
    viewport.references = { "" };
    viewport.depth = 1;
    // Centred across the reference and starting 100 pixels below its top. A reference of 1243 x
    // 900 gives x = 100, y = 100 and a size of 1043 x 800; one narrower than 1043 gives a negative
    // x, so both sides are cut equally.
    viewport.layout = fromReference([](Rect r) { return Rect((r.getWidth() - 1043) / 2, 100, 1043, r.getHeight() - 100); });
    d.viewports.push_back(std::move(viewport));

    // The two panels share a third of the height the viewport has beyond their 626 pixels.
    addGroup(d, ReverbPageIds::reverbMainGroup, { ReverbPageIds::reverbParametersViewport },
             ReverbPageIds::reverbParametersViewport,
             fromReference([](Rect v) { return Rect(0, (v.getHeight() - 626) / 3 - 3, v.getWidth(), 311); }));
    // This reaches the group added just before, so it has to follow its addGroup call directly;
    // another group added in between would take the depth instead.
    d.groups.back().depth = 2;
    // The picture is a sibling of the panel, not its child: it lies in the viewport and copies the
    // panel's bounds. Its 2086 x 622 cut is twice the panel's 1043 x 311.
    addImage(d, ReverbPageIds::revMetalImage, { ReverbPageIds::reverbMainGroup },
             ReverbPageIds::reverbParametersViewport, 1, fromReference([](Rect r) { return r; }),
             { cut("RevBack", 0, 0, 2086, 622) }, neverShrunk);
    // The order of the two references matters, because the rule reads the viewport as number 0 and
    // the main panel as number 1.
    addGroup(d, ReverbPageIds::reverbDisplayGroup,
             { ReverbPageIds::reverbParametersViewport, ReverbPageIds::reverbMainGroup },
             ReverbPageIds::reverbParametersViewport, [](int, const References& refs) {
                 const auto v = firstReference(refs);
                 // Without a main panel the empty rectangle puts its bottom at 0, and the display
                 // panel is then placed from the viewport's top.
                 const auto main = refs.size() > 1 && refs[1] != nullptr ? refs[1]->getBounds() : Rect();
                 // In a viewport 926 high the spare third is 100: the main panel runs from 97 to
                 // 408 and this one starts at 408 - 9 + 100 = 499. At exactly 626 the third is 0
                 // and the panels overlap by 9 pixels.
                 return Rect(0, main.getBottom() - 9 + (v.getHeight() - 626) / 3, v.getWidth(), 315);
             });
    d.groups.back().depth = 2;
    // The second half of the same sheet: it starts at row 622, where the main panel's cut ends,
    // and its 630 rows are twice the 315 of this panel.
    addImage(d, ReverbPageIds::revDisplayImage, { ReverbPageIds::reverbDisplayGroup },
             ReverbPageIds::reverbParametersViewport, 1, fromReference([](Rect r) { return r; }),
             { cut("RevBack", 0, 622, 2086, 630) }, neverShrunk);

    // The first line ends at 14 + 741 = 755, the x at which the vertical line stands and the three
    // short ones begin, so moving the divider means changing all five.
    addLine(d, ReverbPageIds::linerev1Drawing, { 14, 51, 741, 2 });
    addLine(d, ReverbPageIds::linerev2Drawing, { 755, 17, 2, 283 });
    addLine(d, ReverbPageIds::linerev3Drawing, { 755, 77, 273, 2 });
    addLine(d, ReverbPageIds::linerev3cDrawing, { 755, 107, 273, 2 });
    addLine(d, ReverbPageIds::linerev4Drawing, { 755, 267, 273, 2 });

    addSlider(d, ReverbPageIds::roomSizeXSlider, 5, knobAndText({ 25, 64, 51, 45 }, { 25, 113, 50, 16 }),
              { smallKnob() });
    addSlider(d, ReverbPageIds::roomSizeYSlider, 4, knobAndText({ 97, 64, 51, 45 }, { 97, 113, 50, 16 }),
              { smallKnob() });
    addSlider(d, ReverbPageIds::roomSizeZSlider, 4, knobAndText({ 25, 170, 51, 45 }, { 25, 218, 50, 16 }),
              { smallKnob() });

    // Density 1 to 4 in a 2 x 2 grid; odd numbers cut from one row of the sheet, even ones from the next.
    for (int j = 1; j <= 4; ++j)
        addSwitch(d, ReverbPageIds::complexityButtonStem + juce::String(j), 0,
                  { 92 + 30 * ((j - 1) % 2), 173 + 30 * ((j - 1) / 2), 29, 29 },
                  cut("gui", 60 * ((j - 1) / 2), j % 2 == 1 ? 420 : 540, 58, 116, 1));

    // One picture of 102 x 90, twice the knob's rectangle, handed to both modulation knobs as
    // their second texture after the knob sheet.
    const KZ::StringItem modulationDisabled = cut("gui", 2800, 130, 102, 90);
    addSlider(d, ReverbPageIds::modulationFreqSlider, 5, knobAndText({ 188, 64, 51, 45 }, { 188, 113, 50, 16 }),
              { smallKnob(), modulationDisabled });
    addSlider(d, ReverbPageIds::modulationAmpSlider, 5, knobAndText({ 188, 170, 51, 45 }, { 188, 218, 50, 16 }),
              { smallKnob(), modulationDisabled });
    addSwitch(d, ReverbPageIds::modulationOnButton, 2, { 181, 250, 65, 40 }, cut("gui", 260, 90, 130, 320, 1));
    // The large knob's sheet is 8 times 206 by 16 times 188, and 206 x 188 is double its 103 x 94
    // rectangle.
    addSlider(d, ReverbPageIds::freqallSlider, 5, knobAndText({ 278, 84, 103, 94 }, { 294, 218, 60, 16 }),
              { cut("KnobL", 0, 0, 1648, 3008, 1) }, 120);
    addSwitch(d, ReverbPageIds::lateReverberationButton, 2, { 296, 250, 65, 40 }, cut("gui", 260, 90, 130, 320, 1));

    // Nine faders 52 pixels apart, with ids counted from 1. The last value text ends at 408 + 52 *
    // 8 + 50 = 874, which leaves 24 pixels before the predelay knob at 898.
    for (int j = 0; j < 9; ++j)
        addSlider(d, ReverbPageIds::mfreqSliderStem + juce::String(j + 1), 5,
                  knobAndText({ 417 + 52 * j, 54, 36, 225 }, { 408 + 52 * j, 267, 50, 16 }),
                  { cut("gui", 362, 552, 72, 96) });

    addSlider(d, ReverbPageIds::predelaySlider, 5, knobAndText({ 898, 64, 51, 45 }, { 898, 113, 50, 16 }),
              { smallKnob() });
    addSlider(d, ReverbPageIds::wetVolSlider, 5, knobAndText({ 966, 64, 51, 45 }, { 966, 113, 50, 16 }),
              { smallKnob() });
    addSlider(d, ReverbPageIds::drywetSlider, 5, knobAndText({ 932, 170, 51, 45 }, { 932, 218, 50, 16 }),
              { smallKnob() });
    // The switch pictures are neighbouring columns of the sheet, each 130 wide: dry at 0, wet at
    // 130, and at 260 the one shared by the modulation and late reverberation switches.
    addSwitch(d, ReverbPageIds::dryButton, 2, { 891, 250, 65, 40 }, cut("gui", 0, 90, 130, 320, 1));
    addSwitch(d, ReverbPageIds::wetButton, 2, { 958, 250, 65, 40 }, cut("gui", 130, 90, 130, 320, 1));
}

namespace
{
// The equaliser group's buttons: off, hover and on pictures.
void addEqButton(KZ::GUIDescription& d, const juce::String& id, std::vector<juce::String> references,
                 const char* parent, int depth, KZ::LayoutRule layout, KZ::StringItem texture, bool toggles)
{
    // The three pictures are stacked in one cut at double size, so its height is six times the
    // button's: 120 for a button 20 high, 234 for one 39 high.
    addButton(d, id, std::move(references), parent, depth, std::move(layout), { std::move(texture) }, toggles, 1);
}

// The knobs' scale: 1 for a group of 495 x 290, in single precision as the
// knobs' positions are.
float knobScale(Rect group)
{
    // The tighter of the two directions decides, so the knobs fit both ways. For a group of 767 x
    // 269 the width would allow about 1.82, but the height gives 269 / 290, about 0.93.
    return std::min(static_cast<float>(group.getWidth() - 163) / 331.71002f, static_cast<float>(group.getHeight()) / 290.0f);
}

Rect reference(const References& refs, size_t i)
{
    // A missing or null reference yields an empty rectangle, so the placing functions can do their
    // sums without checking each anchor.
    return i < refs.size() && refs[i] != nullptr ? refs[i]->getBounds() : Rect();
}

// A direction knob's rectangle from its anchors (the last is the knobs' panel).
using KnobPlace = std::function<Rect(const References&)>;

// One row of the knob table. The anchors become the slider's references, and place reads them by
// position, so the order of the names and the indices used in place must be changed together.
struct EqKnob
{
    const char* id;
    const char* caption;
    std::vector<juce::String> anchors;
    KnobPlace place;
};

// Fractions are dropped towards zero rather than rounded, so a size of 83.48 becomes 83.
int truncated(float v) { return static_cast<int>(v); }

// Each knob that serves as an anchor is listed before the knobs that lean on it. The rules copy
// the two small helpers, so they outlast this function. The figures below are for a knobs' panel
// of 767 x 269, where size gives about 83.48.
std::vector<EqKnob> eqKnobs()
{
    // The panel is the last anchor in every row. The empty check comes first because size() - 1
    // would wrap round to a huge index on an empty list.
    const auto panel = [](const References& refs) { return refs.empty() ? Rect() : reference(refs, refs.size() - 1); };
    const auto size = [](Rect h) { return 90.0f * knobScale(h); };
    return {
        { ReverbPageIds::eqFrontSlider,
          "Front",
          { "group_specFadersH" },
          [=](const References& r) {
              const auto h = panel(r);
              const float d = size(h);
              // x = 116.48 - 41.74 + 25 = 99.74, cut to 99, so the knob covers 83 x 83 at (99,
              // 25).
              return Rect(truncated(0.433f * static_cast<float>(h.getHeight()) - 0.5f * d + 25.0f), 25, truncated(d), truncated(d));
          } },
        { ReverbPageIds::eqBackSlider,
          "Back",
          { ReverbPageIds::eqFrontSlider, "group_specFadersH" },
          [=](const References& r) {
              const auto f = reference(r, 0);
              // Takes column and size from the front knob and stands 5 pixels above the panel's
              // bottom: y = 269 - 83 - 5 = 181.
              return Rect(f.getX(), panel(r).getHeight() - f.getHeight() - 5, f.getWidth(), f.getHeight());
          } },
        { ReverbPageIds::eqLeftFrontSlider,
          "L Front",
          { "group_specFadersH" },
          [=](const References& r) {
              const auto h = panel(r);
              const int n = truncated(size(h));
              return Rect(15, h.getHeight() / 4, n, n);
          } },
        { ReverbPageIds::eqRightFrontSlider,
          "R Front",
          { ReverbPageIds::eqLeftFrontSlider, "group_specFadersH" },
          [=](const References& r) {
              const auto l = reference(r, 0);
              const auto h = panel(r);
              // The untruncated size is used here although the knob's width is already cut: 232.95
              // - 83.48 + 35 gives 184. Height and size come from the left front knob, so the pair
              // stays level.
              const int x = truncated(0.866f * static_cast<float>(h.getHeight()) - size(h) + 35.0f);
              return Rect(x, l.getY(), l.getWidth(), l.getHeight());
          } },
        { ReverbPageIds::eqLeftBackSlider,
          "L Back",
          { ReverbPageIds::eqLeftFrontSlider, "group_specFadersH" },
          [=](const References& r) {
              const auto l = reference(r, 0);
              // The quotient is taken in whole numbers: 3 * 269 / 4 = 201, and 201 - 83 + 20 puts
              // the knob at y = 138. The right back knob uses the same sum.
              return Rect(l.getX(), 3 * panel(r).getHeight() / 4 - l.getWidth() + 20, l.getWidth(), l.getWidth());
          } },
        { ReverbPageIds::eqRightBackSlider,
          "R Back",
          { ReverbPageIds::eqRightFrontSlider, "group_specFadersH" },
          [=](const References& r) {
              const auto l = reference(r, 0);
              return Rect(l.getX(), 3 * panel(r).getHeight() / 4 - l.getWidth() + 20, l.getWidth(), l.getWidth());
          } },
        { ReverbPageIds::eqTopSlider,
          "Top",
          { "group_specFadersH" },
          [=](const References& r) {
              const auto h = panel(r);
              const float d = size(h);
              // Like the front knob, but further right and with 0.9 of the size taken off: 349.43
              // - 75.13 + 35 gives x = 309.
              return Rect(truncated(1.299f * static_cast<float>(h.getHeight()) - 0.9f * d + 35.0f), 25, truncated(d), truncated(d));
          } },
        { ReverbPageIds::eqBottomSlider,
          "Bottom",
          { ReverbPageIds::eqTopSlider, "group_specFadersH" },
          [=](const References& r) {
              const auto t = reference(r, 0);
              return Rect(t.getX(), panel(r).getHeight() - t.getHeight() - 5, t.getWidth(), t.getHeight());
          } },
        { ReverbPageIds::eqAllSlider,
          "ALL",
          { ReverbPageIds::eqBottomSlider, "group_specFadersH" },
          [=](const References& r) {
              const auto b = reference(r, 0);
              // Fifty pixels larger than its neighbour both ways and close to the panel's middle:
              // x = 392 + 25 = 417, y = 134 - 41 - 15 = 78, size 133 x 133.
              return Rect(b.getRight() + 25, panel(r).getHeight() / 2 - b.getHeight() / 2 - 15, b.getWidth() + 50,
                          b.getHeight() + 50);
          } },
    };
}

void addEqKnob(KZ::GUIDescription& d, const EqKnob& k)
{
    const juce::String id = k.id;
    const bool all = id == ReverbPageIds::eqAllSlider;
    const std::vector<juce::String> onSlider { id };

    const int captionX = id == ReverbPageIds::eqTopSlider ? 9 : 10;
    // The label's id ends in whatever follows the slider stem in the knob's id. An id without that
    // stem would leave the ending empty, and several labels could then share one id.
    addLabel(d, ReverbPageIds::eqLabelStem + id.fromFirstOccurrenceOf(ReverbPageIds::eqSliderStem, false, false),
             onSlider, "group_specFadersH", 6, fromReference([all, captionX](Rect r) {
                 return all ? Rect(r.getX() + 43, r.getY() + r.getHeight() / 2 - 10, 40, 20)
                            : Rect(r.getX() + captionX, r.getY() + r.getHeight() / 2 - 20, 60, 20);
             }),
             { cut("blabels", 0, 0, 120, 40) }, { k.caption }, KZ::Palette::accent);

    // The arc has the slider's exact rectangle and an id made from the slider's, at a depth
    // between the frame pieces (3) and the slider (5).
    KZ::DrawingDescription arc;
    arc.id = "drawing_" + id;
    arc.references = onSlider;
    arc.parent = "group_specFadersH";
    arc.depth = 4;
    arc.layout = fromReference([](Rect r) { return r; });
    arc.painter = "sliderarc";
    d.drawings.push_back(std::move(arc));

    KZ::SliderDescription slider;
    slider.id = id;
    slider.references = k.anchors;
    slider.parent = "group_specFadersH";
    slider.depth = 5;
    // The placing function is copied into the rule, because the table it comes from is a temporary
    // that ends with the caller's loop.
    slider.layout = [place = k.place, all](int part, const References& refs) {
        const auto r = place(refs);
        if (part != 1)
            return r;
        // The text is set from the knob's centre. The front knob at (99, 25) with size 83 gets it
        // at x = 99 + 41 - 28 = 112 and y = 25 + 41 + 5 = 71.
        return all ? Rect(r.getX() + r.getWidth() / 2 - 30, r.getY() + r.getHeight() / 2 + 30, 54, 16)
                   : Rect(r.getX() + r.getWidth() / 2 - 28, r.getY() + r.getHeight() / 2 + 5, 53, 16);
    };
    slider.labelAtlas = "dlabels";
    slider.labelRegion = { 0, 0, all ? 108 : 106, 32 };
    d.sliders.push_back(std::move(slider));

    // The value field's frame: a stretched middle and two half-height ends on each side.
    const auto piece = [&](const char* suffix) { return ReverbPageIds::eqImageStem + id + suffix; };
    // The four end pieces hang on the middle piece by name, although two of them are added before
    // it; only the middle follows the knob itself.
    const std::vector<juce::String> onMiddle { piece("2") };
    const int inset = all ? 26 : 24;
    addImage(d, piece("1"), onMiddle, "group_specFadersH", 3,
             fromReference([](Rect m) { return Rect(m.getX() - 5, m.getY(), 5, 10); }),
             { cut("gui", 120, 600, 10, 20) }, juce::RectanglePlacement::stretchToFit);
    // Both halves are 10 high in a frame of 16, so the lower one starts 6 down and they overlap by
    // 4 rows.
    addImage(d, piece("1U"), onMiddle, "group_specFadersH", 3,
             fromReference([](Rect m) { return Rect(m.getX() - 5, m.getY() + 6, 5, 10); }),
             { cut("gui", 120, 620, 10, 20) }, juce::RectanglePlacement::stretchToFit);
    // For the front knob the middle starts at 99 + 41 - 24 = 116; with 5 pixels of end on each
    // side the frame is 53 wide, as wide as the value text.
    addImage(d, piece("2"), onSlider, "group_specFadersH", 3, fromReference([inset](Rect r) {
                 return Rect(r.getX() + r.getWidth() / 2 - inset, r.getY() + r.getHeight() - 36, 43, 16);
             }),
             { cut("gui", 130, 600, 20, 40) }, juce::RectanglePlacement::stretchToFit);
    addImage(d, piece("3"), onMiddle, "group_specFadersH", 3,
             fromReference([](Rect m) { return Rect(m.getRight(), m.getY(), 5, 10); }),
             { cut("gui", 150, 600, 10, 20) }, juce::RectanglePlacement::stretchToFit);
    addImage(d, piece("3u"), onMiddle, "group_specFadersH", 3,
             fromReference([](Rect m) { return Rect(m.getRight(), m.getY() + 6, 5, 10); }),
             { cut("gui", 150, 620, 10, 20) }, juce::RectanglePlacement::stretchToFit);
}
} // namespace

void appendSpatialEqGroup(KZ::GUIDescription& d)
{
    addEqButton(d, ReverbPageIds::reverbReverbEqButton, {}, ReverbPageIds::reverbDisplayGroup, 3,
                fixed(138, 17, 107, 20), cut("gui", 620, 0, 214, 120, 1), true);
    // Leaves the top 46 pixels of the display panel free for the tab row, so a panel 315 high
    // gives a group 269 high.
    addGroup(d, ReverbPageIds::specFadersGroup, { ReverbPageIds::reverbDisplayGroup },
             ReverbPageIds::reverbDisplayGroup,
             fromReference([](Rect r) { return Rect(0, 46, 767, r.getHeight() - 46); }));
    d.groups.back().depth = 2;

    // Two columns of band buttons, 35 pixels apart, the all-bands button last.
    const std::vector<juce::String> group { ReverbPageIds::specFadersGroup };
    // Bands run down the sheet in threes: band / 3 picks the column and band % 3 the row, so band
    // 5 is cut at (1150, 500).
    const int sheetX[] = { 1020, 1150, 1280 };
    const int sheetY[] = { 240, 370, 500 };
    for (int band = 0; band <= 9; ++band)
    {
        // Even bands stand in the left column and odd ones in the right, measured from the group's
        // right edge: band 5 lands 103 pixels from it at y = 30 + 35 * 2 = 100.
        const int column = band % 2 == 0 ? 183 : 103;
        const int y = 30 + 35 * (band / 2);
        // The last button needs its own cut, since 9 / 3 would index past the three sheet columns.
        const auto texture = band < 9 ? cut("gui", sheetX[band / 3], sheetY[band % 3], 130, 120, 1)
                                      : cut("gui", 1920, 520, 130, 120, 1);
        addEqButton(d,
                    band < 9 ? ReverbPageIds::spcFreqButtonStem + juce::String(band + 1)
                             : juce::String(ReverbPageIds::spcFreqAllButton),
                    group, ReverbPageIds::specFadersGroup, 4,
                    fromReference([column, y](Rect r) { return Rect(r.getWidth() - column, y, 65, 20); }), texture,
                    true);
    }
    addEqButton(d, ReverbPageIds::spcOverwriteButton, group, ReverbPageIds::specFadersGroup, 4,
                fromReference([](Rect r) { return Rect(r.getWidth() - 103, r.getHeight() - 60, 65, 39); }),
                cut("gui", 1200, 0, 130, 234, 1), true);
    // The one button of this group that does not toggle.
    addEqButton(d, ReverbPageIds::spcResetButton, group, ReverbPageIds::specFadersGroup, 4,
                fromReference([](Rect r) { return Rect(r.getWidth() - 183, r.getHeight() - 60, 65, 39); }),
                cut("gui", 1340, 0, 130, 234, 1), false);
    // The knobs' panel is as large as the fader group but shifted 10 pixels right. Its id is
    // written out as the parent and last anchor of the knobs, so renaming it means changing all of
    // those too.
    addGroup(d, "group_specFadersH", group, ReverbPageIds::specFadersGroup,
             fromReference([](Rect r) { return Rect(10, 0, r.getWidth(), r.getHeight()); }));
    d.groups.back().depth = 3;

    for (const auto& knob : eqKnobs())
        addEqKnob(d, knob);
}
} // namespace ReverbPageDescription

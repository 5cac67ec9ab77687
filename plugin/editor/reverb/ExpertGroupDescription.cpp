/*
 * Lays out the expert tab as records only: its tab button, the group, the density knob with its
 * arc and value frame, the twelve matrix seed buttons and two switches. No behaviour is attached
 * here; buildExpertGroup finds the records by id afterwards, so an id changed on one side leaves a
 * control without its set-up. Positions inside the group are relative to its top left corner, and
 * atlas regions are mostly cut at twice the size drawn.
 */
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/reverb/ReverbGroupRecords.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"
#include "plugin/editor/reverb/ReverbTimeDisplay.h"

namespace ReverbPageDescription
{
namespace
{
using namespace ReverbGroupRecords;
using KZ::DescriptionBuilding::addImage;

constexpr const char* group = ReverbPageIds::revExpertGroup;
constexpr int stretched = juce::RectanglePlacement::stretchToFit;

// The matrix seed buttons' pictures, by button number 1 to 12.
constexpr int seedX[] = { 960, 960, 960, 960, 840, 900, 960, 500, 560, 1020, 1020, 440 };
// Both arrays are read with index button number - 1 and need twelve entries: button 4 is cut at
// (960, 360).
constexpr int seedY[] = { 0, 120, 240, 360, 480, 480, 480, 556, 556, 0, 120, 556 };
} // namespace

void appendExpertGroup(KZ::GUIDescription& d)
{
    // The tab button's parent is the display group, not the expert group. Its region holds three
    // pictures of 214 x 40, each twice the button's 107 x 20.
    addToggle(d, ReverbPageIds::reverbCharacterExpertButton, ReverbPageIds::reverbDisplayGroup, {}, 3,
              { 14, 17, 107, 20 }, { 370, 428, 214, 120 });
    // The group covers the whole display group: it takes the reference's width and height but
    // starts at 0, 0, since its parent is that same element.
    KZ::DescriptionBuilding::addGroup(
        d, group, { ReverbPageIds::reverbDisplayGroup }, ReverbPageIds::reverbDisplayGroup,
        KZ::DescriptionBuilding::fromReference([](Rect r) { return Rect(0, 0, r.getWidth(), r.getHeight()); }));
    // back() is the group appended just above, so nothing may append another group in between.
    d.groups.back().depth = 2;

    addLabel(d, "label_density", group, {}, { 20, 66, 60, 20 }, 120, 40, "Density", juce::Justification::centred);
    // Arc and knob share the centre (50, 121): 20 + 60 / 2 and 31 + 38 / 2 across, 91 + 60 / 2 and
    // 102 + 38 / 2 down. Move them together.
    addArc(d, ReverbPageIds::sliderDensityDrawing, group, { 20, 91, 60, 60 });
    addSlider(d, ReverbPageIds::densitySlider, group, {}, 3, { 31, 102, 38, 38 }, { 25, 145, 50, 16 },
              cut("gui2", 0, 36, 76, 76, 1), 100);
    // The frame of the density value field: left end in two halves, stretched middle, right end.
    addImage(d, "image_dens1", {}, group, 3, fixed(25, 146, 5, 10), { cut("gui", 120, 600, 10, 20) }, stretched);
    // The halves overlap by 4: 146 to 156 and 152 to 162 together span the 16 of the middle piece.
    addImage(d, "image_dens1U", {}, group, 3, fixed(25, 152, 5, 10), { cut("gui", 120, 620, 10, 20) }, stretched);
    addImage(d, "image_dens2", {}, group, 3, fixed(30, 146, 40, 16), { cut("gui", 130, 600, 20, 40) }, stretched);
    addImage(d, "image_dens3", {}, group, 3, fixed(70, 146, 5, 10), { cut("gui", 150, 600, 10, 20) }, stretched);
    addImage(d, "image_dens3u", {}, group, 3, fixed(70, 152, 5, 10), { cut("gui", 150, 620, 10, 20) }, stretched);

    // In the grid that follows, the remainder picks the column and the quotient the row: button 4
    // has i - 1 = 3, so it sits at x = 101 + 31 * 1 = 132 and y = 98 + 21 * 1 = 119.
    addLabel(d, "label_matrixSeed", group, {}, { 90, 66, 80, 20 }, 160, 40, "Mat.Seed", juce::Justification::centred);
    // Two columns (odd numbers left) of six rows.
    for (int i = 1; i <= 12; ++i)
        addToggle(d, ReverbPageIds::matSeedButton + juce::String(i), group, {}, 3,
                  { 101 + 31 * ((i - 1) % 2), 98 + 21 * ((i - 1) / 2), 29, 19 },
                  { seedX[i - 1], seedY[i - 1], 58, 114 });

    // Three pictures of 118 x 78 stacked make the 234 of the region's height.
    addToggle(d, ReverbPageIds::roomModesButton, group, {}, 3, { 20, 261, 59, 39 }, { 840, 240, 118, 234 });
    addToggle(d, ReverbPageIds::diffuseEarliesButton, group, {}, 3, { 99, 261, 59, 39 }, { 840, 0, 118, 234 });

    ReverbTimeDisplay::appendDescription(d);
}
} // namespace ReverbPageDescription

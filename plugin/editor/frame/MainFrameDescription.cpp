/*
 * Builds the main frame in two steps: sizes, fonts and picture resources first, then the elements
 * that refer to those pictures by name. Elements are placed either at fixed coordinates inside
 * their parent or by a function of a reference's bounds, which is how some of them follow the
 * window's size. Depth numbers settle the stacking where elements overlap.
 */
#include "plugin/editor/frame/MainFrameDescription.h"

#include "framework/gui/DescriptionBuilding.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/MainGUIResources.h"

namespace MainFrame
{
namespace
{
using namespace KZ::DescriptionBuilding;

constexpr int stretched = juce::RectanglePlacement::stretchToFit;
} // namespace

// Records are appended in creation order, so keep each parent ahead of its children when adding to
// this list.
void appendFrameElements(KZ::GUIDescription& d)
{
    const std::vector<juce::String> editor { "" };
    const std::vector<juce::String> main { MainFrameIds::mainGroup };

    // A 12 pixel handle whose corner starts 18 pixels in, leaving a margin of 6 at the right and
    // bottom. The depth of 1000 keeps it above the other elements here.
    addImage(d, MainFrameIds::resizeImage, editor, "", 1000,
             fromReference([](Rect r) { return Rect(r.getWidth() - 18, r.getHeight() - 18, 12, 12); }),
             { cut("resize", 24, 24, 24, 24) }, stretched);
    addGroup(d, MainFrameIds::mainGroup, editor, "",
             fromReference([](Rect r) { return Rect(r.getX(), r.getY(), r.getWidth(), std::max(0, r.getHeight())); }));

    addFramedGround(d, MainFrameIds::mainGroup);

    addButton(d, MainFrameIds::aboutWindowButton, {}, MainFrameIds::mainGroup, 1, fixed(51, 51, 184, 38),
              { cut("gui", 2480, 340, 368, 76) }, false);
    // Anchored to the right: at a width of 1115 it starts at 925 and ends at 1055, so 60 pixels
    // stay free at any width.
    addButton(d, MainFrameIds::aboutWindow2Button, main, MainFrameIds::mainGroup, 1,
              fromReference([](Rect r) { return Rect(r.getWidth() - 190, 59, 130, 24); }),
              { cut("gui", 2280, 618, 260, 48) }, false);
    // Centred over the window; the integer division drops a half pixel.
    addGroup(d, MainFrameIds::mainButtonsGroup, main, MainFrameIds::mainGroup,
             fromReference([](Rect r) { return Rect((r.getWidth() - 1115) / 2 + 266, 50, 699, 42); }));

    // Positions from here on are relative to the buttons group, which moves as a whole when the
    // window widens. At a window width of 1115 the group starts at 266, at 1315 it starts at 366.
    addButton(d, MainFrameIds::sourceHandlingWindowButton, {}, MainFrameIds::mainButtonsGroup, 5, fixed(1, 0, 106, 42),
              { cut("gui", 392, 90, 212, 168, 1) }, true);
    addButton(d, MainFrameIds::reverbParamWindowButton, {}, MainFrameIds::mainButtonsGroup, 5, fixed(114, 0, 106, 42),
              { cut("gui", 392, 260, 212, 168, 1) }, true);
    // The display ends at 226 + 286 = 512, exactly where the previous button starts; the next and
    // options buttons follow at 552 and 592 without gaps. A change to one width means shifting
    // those after it.
    addImage(d, MainFrameIds::presetdisplayImage, {}, MainFrameIds::mainButtonsGroup, 2, fixed(226, 0, 286, 42),
             { cut("gui", 0, 0, 572, 84) }, stretched);
    addButton(d, MainFrameIds::presetPreviousButton, {}, MainFrameIds::mainButtonsGroup, 3, fixed(512, 0, 40, 42),
              { cut("gui", 200, 420, 80, 168, 1) }, false);
    // Has no picture of its own: it lies over the display image at depth 6 and takes its left edge
    // and width from it, so here it covers 226 to 512, set 2 pixels down. Finish with the returned
    // reference before appending another button, since growing the list may move its records.
    auto& preset =
        addButton(d, MainFrameIds::presetButton, { MainFrameIds::presetdisplayImage }, MainFrameIds::mainButtonsGroup,
                  6, fromReference([](Rect r) { return Rect(r.getX(), 2, r.getWidth(), r.getHeight()); }), {}, false);
    preset.labelAtlas = "blabels";
    // Twice the button's 286 by 42, the same ratio as the display picture's cut.
    preset.labelRegion = { 0, 0, 572, 84 };
    addButton(d, MainFrameIds::presetNextButton, {}, MainFrameIds::mainButtonsGroup, 1, fixed(552, 0, 40, 42),
              { cut("gui", 120, 420, 80, 168, 1) }, false);
    addButton(d, MainFrameIds::presetOptionsButton, {}, MainFrameIds::mainButtonsGroup, 1, fixed(592, 0, 40, 42),
              { cut("gui", 280, 420, 80, 168, 1) }, false);
}

void buildMainFrameDescription(KZ::GUIDescription& description, KZ::PluginEditorCommons& editor, bool fixedSize,
                               MainGUIResources::PictureLookup pictures)
{
    // Resources go in before the elements that name them. This call also sets the editor's bounds,
    // so it is more than a description step.
    MainGUIResources::build(description, editor, fixedSize, pictures);
    appendFrameElements(description);
}
} // namespace MainFrame

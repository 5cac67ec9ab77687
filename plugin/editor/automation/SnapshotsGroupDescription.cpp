/*
 * Describes the look of the snapshots tab as plain records: the tab button, the group it shows,
 * three action buttons, the list and two tinted panels. The group is the parent of all but the tab
 * button, and both panels take their place from the list's bounds, so moving the list moves them
 * too.
 */
#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/automation/GroupDescribing.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"

namespace AutomationGroupsDescription
{
void appendSnapshotsGroup(KZ::GUIDescription& d)
{
    using namespace GroupDescribing;
    // The tab button belongs to the surrounding display group and not to the snapshots group, so
    // it does not depend on the group it switches to.
    addButton(d, AutomationPictures::snapshotsTab, ReverbPageIds::reverbDisplayGroup, 3, { 386, 17, 107, 20 }, true);
    addTabGroup(d, AutomationGroupIds::snapshotsGroup);
    // The three buttons are 20 high at a step of 35, which leaves 15 pixels between them.
    addButton(d, AutomationPictures::addSnapshot, AutomationGroupIds::snapshotsGroup, 3, { 14, 15, 107, 20 }, false);
    addButton(d, AutomationPictures::insertSnapshot, AutomationGroupIds::snapshotsGroup, 3, { 14, 50, 107, 20 }, false);
    addButton(d, AutomationPictures::deleteSnapshot, AutomationGroupIds::snapshotsGroup, 3, { 14, 85, 107, 20 }, false);
    // An 8 pixel strip along the list's right edge. In a group 767 wide the list spans 140 to 747,
    // so the strip covers 739 to 747.
    addPanel(d, AutomationGroupIds::snapshotsSideDrawing, AutomationGroupIds::snapshotsGroup,
             AutomationGroupIds::snapshotsList, 5, sideColour,
             [](Rect a) { return Rect(a.getRight() - 8, a.getY(), 8, a.getHeight()); });
    addList(d, AutomationGroupIds::snapshotsList, AutomationGroupIds::snapshotsGroup);
    // Depth 4 puts this below the strip at 5 and the list at 6. It stops 10 pixels short of the
    // list's right edge, at 737 for a list ending at 747, which leaves a 2 pixel gap before the
    // strip; the width is held at zero for a very narrow list.
    addPanel(d, AutomationGroupIds::snapshotsBackDrawing, AutomationGroupIds::snapshotsGroup,
             AutomationGroupIds::snapshotsList, 4, backColour,
             [](Rect a) { return Rect(a.getX(), a.getY(), std::max(a.getWidth() - 10, 0), a.getHeight()); });
}
} // namespace AutomationGroupsDescription

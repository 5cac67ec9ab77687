#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/automation/GroupDescribing.h"

namespace AutomationGroupsDescription
{
void appendSnapshotsGroup(KZ::GUIDescription& d)
{
    using namespace GroupDescribing;
    addButton(d, AutomationPictures::snapshotsTab, "group_reverb_display", 3, { 386, 17, 107, 20 }, true);
    addTabGroup(d, "group_snapshots");
    addButton(d, AutomationPictures::addSnapshot, "group_snapshots", 3, { 14, 15, 107, 20 }, false);
    addButton(d, AutomationPictures::insertSnapshot, "group_snapshots", 3, { 14, 50, 107, 20 }, false);
    addButton(d, AutomationPictures::deleteSnapshot, "group_snapshots", 3, { 14, 85, 107, 20 }, false);
    addPanel(d, "drawing_snapshots_side", "group_snapshots", "listBox_snapshots", 5, sideColour,
             [](Rect a) { return Rect(a.getRight() - 8, a.getY(), 8, a.getHeight()); });
    addList(d, "listBox_snapshots", "group_snapshots");
    addPanel(d, "drawing_snapshots_back", "group_snapshots", "listBox_snapshots", 4, backColour,
             [](Rect a) { return Rect(a.getX(), a.getY(), std::max(a.getWidth() - 10, 0), a.getHeight()); });
}
} // namespace AutomationGroupsDescription

#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/automation/GroupDescribing.h"

namespace AutomationGroupsDescription
{
void appendAutomationGroup(KZ::GUIDescription& d)
{
    using namespace GroupDescribing;
    addButton(d, AutomationPictures::automationTab, "group_reverb_display", 3, { 510, 17, 107, 20 }, true);
    addTabGroup(d, "group_automation");
    addButton(d, AutomationPictures::addLaneGroup, "group_automation", 0, { 14, 15, 107, 20 }, false);
    addButton(d, AutomationPictures::removeLaneGroup, "group_automation", 0, { 14, 50, 107, 20 }, false);
    addList(d, "listBox_automation", "group_automation");
    addPanel(d, "drawing_listbox_automation_side", "group_automation", "listBox_automation", 5, sideColour,
             [](Rect a) { return Rect(a.getRight() - 8, a.getY(), 8, a.getHeight()); });
    addPanel(d, "drawing_automation", "group_automation", "listBox_automation", 4, backColour, [](Rect a) { return a; });
}
} // namespace AutomationGroupsDescription

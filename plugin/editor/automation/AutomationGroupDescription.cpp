/*
 * Describes the reverb page's automation group as plain records: its tab, two lane buttons, the
 * lane list and two drawings placed by that list. buildAutomationGroup later finds the button
 * records by id and attaches their actions.
 */
#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/automation/GroupDescribing.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"

namespace AutomationGroupsDescription
{
void appendAutomationGroup(KZ::GUIDescription& d)
{
    using namespace GroupDescribing;
    addButton(d, AutomationPictures::automationTab, ReverbPageIds::reverbDisplayGroup, 3, { 510, 17, 107, 20 }, true);
    addTabGroup(d, AutomationGroupIds::automationGroup);
    addButton(d, AutomationPictures::addLaneGroup, AutomationGroupIds::automationGroup, 0, { 14, 15, 107, 20 }, false);
    addButton(d, AutomationPictures::removeLaneGroup, AutomationGroupIds::automationGroup, 0, { 14, 50, 107, 20 },
              false);
    // Both drawings below name this list as their anchor and take their bounds from it.
    addList(d, AutomationGroupIds::automationList, AutomationGroupIds::automationGroup);
    // An 8 pixel strip inside the list's right edge: with that edge at 600 it covers 592 to 600.
    addPanel(d, AutomationGroupIds::listboxAutomationSideDrawing, AutomationGroupIds::automationGroup,
             AutomationGroupIds::automationList, 5, sideColour,
             [](Rect a) { return Rect(a.getRight() - 8, a.getY(), 8, a.getHeight()); });
    addPanel(d, AutomationGroupIds::automationDrawing, AutomationGroupIds::automationGroup,
             AutomationGroupIds::automationList, 4, backColour, [](Rect a) { return a; });
}
} // namespace AutomationGroupsDescription

/*
 * Ties each button and row piece to its element id or id suffix, its rectangle in the sheet, its
 * look and its caption. Code can take one piece by name or walk the whole set through the array at
 * the end.
 */
#pragma once

#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/widgets/WidgetPictures.h"

// The pieces the automation and snapshot groups and the lane dialogs cut from
// the "gui" sheet, for their descriptions and for the artwork generator.
namespace AutomationPictures
{
using WidgetPictures::Look;
using WidgetPictures::Piece;

// Regions are x, y, width and height. Stacked buttons start 130 apart and are 120 high, so 10 stay
// free between them.
inline const Piece snapshotsTab {
    AutomationGroupIds::reverbSnapshotsButton, { 620, 260, 214, 120 }, Look::button, "Snapshots"
};
inline const Piece automationTab {
    AutomationGroupIds::reverbAutomationButton, { 620, 390, 214, 120 }, Look::button, "Automation"
};
inline const Piece addSnapshot { AutomationGroupIds::addSnapshotButton, { 1480, 0, 214, 120 }, Look::button, "Add" };
inline const Piece insertSnapshot {
    AutomationGroupIds::insertSnapshotButton, { 1480, 130, 214, 120 }, Look::button, "Insert"
};
inline const Piece deleteSnapshot {
    AutomationGroupIds::deleteSnapshotButton, { 1700, 0, 214, 120 }, Look::button, "Delete"
};
inline const Piece addLaneGroup {
    AutomationGroupIds::addLaneGroupButton, { 1660, 260, 214, 120 }, Look::button, "Add Lane"
};
inline const Piece removeLaneGroup {
    AutomationGroupIds::removeLaneGroupButton, { 1660, 390, 214, 120 }, Look::button, "Remove"
};
inline const Piece laneSetup { "setup", { 1560, 520, 214, 120 }, Look::button, "Setup" };
inline const Piece addParameter {
    AutomationGroupIds::addAutomationParamToSelectedButton, { 3000, 390, 280, 120 }, Look::button, "Add  >>"
};
inline const Piece removeParameter {
    AutomationGroupIds::removeAutomationParamButton, { 2970, 520, 280, 120 }, Look::button, "<<  Remove"
};
inline const Piece laneSetupOk { AutomationGroupIds::lanesetupOKButton, { 3290, 520, 80, 120 }, Look::button, "OK" };
// The rows of the lane setup dialog's lists.
inline const Piece parameterRowTop { "background1", { 2020, 370, 2, 100 }, Look::band, "" };
// As with the top band, a strip 2 wide is stretched across the row. Its 20 lines fill a band 10
// high, as the top's 100 fill 50.
inline const Piece parameterRowBottom { "background2", { 2020, 492, 2, 20 }, Look::band, "" };
// Spans both bands in the sheet, from 370 to 492 + 20 = 512, and is drawn 5 by 60.
inline const Piece parameterRowEdge { "background3", { 2022, 370, 10, 142 }, Look::edge, "" };

// A new piece must be added here too, or code that walks the set misses it.
inline const Piece* const all[] = { &snapshotsTab,   &automationTab,   &addSnapshot,  &insertSnapshot,
                                    &deleteSnapshot, &addLaneGroup,    &removeLaneGroup, &laneSetup,
                                    &addParameter,   &removeParameter, &laneSetupOk, &parameterRowTop, &parameterRowBottom,
                                    &parameterRowEdge };
} // namespace AutomationPictures

#pragma once

#include "framework/gui/GUIDescription.h"

// The reverb page's snapshots and automation groups: ids, layouts and picture
// cuts, with no behaviour (the picture generator reads the cuts from here too).
namespace AutomationGroupsDescription
{
void appendSnapshotsGroup(KZ::GUIDescription& description);
void appendAutomationGroup(KZ::GUIDescription& description);
} // namespace AutomationGroupsDescription

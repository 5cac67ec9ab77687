#include "plugin/editor/automation/AutomationGroupsDescription.h"

namespace AutomationGroupsDescription
{
void appendSnapshotsGroup(KZ::GUIDescription&) {}
} // namespace AutomationGroupsDescription

#include "plugin/editor/automation/AutomationGroupsDescription.h"

namespace AutomationGroupsDescription
{
void appendAutomationGroup(KZ::GUIDescription&) {}
} // namespace AutomationGroupsDescription

#include "plugin/editor/automation/AutomationGroups.h"
#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/frame/MainPageContext.h"

void buildAutomationGroup(KZ::GUIDescription& description, MainPageContext&)
{
    AutomationGroupsDescription::appendAutomationGroup(description);
}

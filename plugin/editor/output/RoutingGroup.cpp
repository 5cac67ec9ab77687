#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/output/OutputGroups.h"
#include "plugin/editor/output/OutputGroupsDescription.h"

void buildRoutingGroup(KZ::GUIDescription& description, MainPageContext&)
{
    OutputGroupsDescription::appendRoutingGroup(description);
}

#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/output/OutputGroups.h"
#include "plugin/editor/output/OutputGroupsDescription.h"

void buildMeterGroup(KZ::GUIDescription& description, MainPageContext&)
{
    OutputGroupsDescription::appendMeterGroup(description);
}

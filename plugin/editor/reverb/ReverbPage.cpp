#include "plugin/editor/reverb/ReverbPage.h"

#include "plugin/editor/automation/AutomationGroups.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/output/OutputGroups.h"
#include "plugin/editor/reverb/ReverbPageDescription.h"

void buildReverbPage(KZ::GUIDescription& description, MainPageContext& pages)
{
    ReverbPageDescription::appendPage(description);

    buildExpertGroup(description, pages);
    buildSpatialEqGroup(description, pages);
    buildSourceRenderingGroup(description, pages);
    buildSnapshotsGroup(description, pages);
    buildAutomationGroup(description, pages);
    buildRoutingGroup(description, pages);
    buildMeterGroup(description, pages);
}

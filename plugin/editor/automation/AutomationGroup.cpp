/*
 * Appends the automation group's records to the page description and then attaches behaviour to
 * them. The tab button shows the group, while the add and remove buttons change the lanes through
 * the processor's AutomationManager or the page's AutomationMenu and mark the state as changed.
 */
#include "framework/gui/DescriptionBuilding.h"
#include "plugin/editor/automation/AutomationGroups.h"
#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/automation/GroupSetup.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/widgets/ReverbDisplayTabs.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/PluginProcessor.h"

void buildAutomationGroup(KZ::GUIDescription& description, MainPageContext& pages)
{
    // Comes first, because the lookups below find their records by id in the description.
    AutomationGroupsDescription::appendAutomationGroup(description);
    using GroupSetup::onClick;

    if (auto* tab =
            KZ::DescriptionBuilding::findRecord(description.buttons, AutomationGroupIds::reverbAutomationButton))
        tab->setup = [&pages](KZ::GUIButton& button) {
            // pages is held by reference, so it must outlive the button's setup.
            ReverbDisplayTabs::setUp(button, pages, ReverbDisplayTabs::automation, AutomationGroupIds::automationGroup);
        };
    onClick(description, AutomationGroupIds::addLaneGroupButton, pages, { 0, -30, 280, 40 },
            { "Add a Lane Group for automating one or a", "group of parameters. Click Setup to configure." },
            [](MainPageContext& p) {
                p.processor.getAutomationManager().createLane();
                p.processor.markStateChanged();
            });
    onClick(description, AutomationGroupIds::removeLaneGroupButton, pages, { 0, -10, 210, 20 },
            { "Deletes the selected Lane Group." }, [](MainPageContext& p) {
                // Without a menu there is no list selection to remove.
                if (p.automationMenu != nullptr)
                    p.automationMenu->removeSelectedLane();
                p.processor.markStateChanged();
            });
}

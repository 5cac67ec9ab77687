/*
 * Appends the records of the snapshots tab and then attaches behaviour to the tab button and the
 * three action buttons. The records must exist first, because each button is looked up by id and
 * an id that is not found is passed over without an error. The behaviour sits in setup closures
 * that are handed the real button later, so nothing here touches a live element. The closures keep
 * a reference to the page context, which therefore has to outlive the buttons.
 */
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "plugin/editor/automation/AutomationGroups.h"
#include "plugin/editor/automation/AutomationGroupsDescription.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/automation/GroupSetup.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/widgets/ReverbDisplayTabs.h"
#include "plugin/editor/widgets/SnapshotListWidget.h"
#include "plugin/model/SnapshotManager.h"
#include "plugin/processor/PluginProcessor.h"

// Call once per description, as each call appends the whole tab again.
void buildSnapshotsGroup(KZ::GUIDescription& description, MainPageContext& pages)
{
    AutomationGroupsDescription::appendSnapshotsGroup(description);
    using GroupSetup::onClick;

    // Three handlers share this button: one notes the state before the switch, the tab set-up does
    // the switch, and one opens automation on an alt-press.
    if (auto* tab = KZ::DescriptionBuilding::findRecord(description.buttons, AutomationGroupIds::reverbSnapshotsButton))
        tab->setup = [&pages](KZ::GUIButton& button) {
            // Alt-press puts the snapshot selection on automation and leaves the tab alone.
            struct Press
            {
                bool alt = false;
                int previousTab = 0;
            };
            // Shared ownership is needed since both handlers outlive this closure and must see the
            // same record; a local variable would be gone by the first click.
            auto press = std::make_shared<Press>();
            // Connected first, so it sees the tab before the switch.
            button.toggledByClick.connect(&pages.editor, [&pages, press](bool, const juce::MouseEvent& e) {
                press->alt = e.mods.isAltDown();
                press->previousTab = pages.reverbDisplayTab;
            });
            ReverbDisplayTabs::setUp(button, pages, ReverbDisplayTabs::snapshots, AutomationGroupIds::snapshotsGroup,
                                     [&pages, press](bool) {
                                         // Puts the remembered index back after an alt-press: if
                                         // the context held tab 0 before the click, it holds 0
                                         // again. A plain click leaves the new tab in place.
                                         if (press->alt)
                                             pages.reverbDisplayTab = press->previousTab;
                                     });
            button.mousePressed.connect(&pages.editor, [&pages](const juce::MouseEvent& e) {
                // The menu pointer may be null, in which case an alt-press requests nothing.
                if (e.mods.isAltDown() && pages.automationMenu != nullptr)
                    pages.automationMenu->requestParameterAutomation("Snapshot", false);
            });
        };

    onClick(description, AutomationGroupIds::addSnapshotButton, pages, { 0, -30, 300, 40 },
            { "Adds a snapshot of the current reverb settings.", "This does not include any of the sources settings." },
            [](MainPageContext& p) { p.processor.getSnapshotManager().appendSnapshot(); });
    // Stored where the hint says: right after the selected snapshot.
    onClick(description, AutomationGroupIds::insertSnapshotButton, pages, { 0, -30, 300, 40 },
            { "Inserts a snapshot of the current reverb settings", "after the selected snapshot." },
            [](MainPageContext& p) {
                auto& snapshots = p.processor.getSnapshotManager();
                // The index is the selected one plus one: with snapshot 2 selected, 3 is passed.
                snapshots.storeSnapshot(snapshots.getSelectedSnapshot() + 1);
            });
    onClick(description, AutomationGroupIds::deleteSnapshotButton, pages, { 0, -10, 250, 20 },
            { "Deletes the currently selected snapshot." }, [](MainPageContext& p) {
                // Deletion goes through the list widget rather than the manager, as "selected" is
                // the list's notion here; without a list the click does nothing.
                if (p.snapshotList != nullptr)
                    p.snapshotList->deleteSelectedSnapshot();
            });
}

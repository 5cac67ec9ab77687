// The reverb page's automation and snapshot groups, the lane group dialogs and
// the controls' automation requests, in the main editor on the display.
#include "framework/core/AudioParameter.h"
#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/opengl/OpenGLComponentTarget.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/automation/AutomationLaneSetup.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/automation/AutomationValueDialog.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SnapshotManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/plugin/editor/MainEditorOnDisplay.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

namespace
{
std::vector<juce::String> linesOf(const KZ::GUILabel* label)
{
    if (label == nullptr)
        return { "<no label>" };
    std::vector<juce::String> lines;
    for (const auto& line : label->lineLabels)
        lines.push_back(line->getText());
    return lines;
}

std::vector<juce::String> joined(std::initializer_list<const juce::StringArray*> blocks)
{
    std::vector<juce::String> lines;
    for (const auto* block : blocks)
        lines.insert(lines.end(), block->begin(), block->end());
    return lines;
}

// A real press and release on the button's component, with these modifiers.
void press(KZ::GUIButton& button, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    PointerTesting::pressAndRelease(button.getInnerButton(), mods);
}

using PointerTesting::chooseWithPointer;
using PointerTesting::clickWithPointer;

// The main editor made by its processor, in a window, on the reverb page.
class AutomationOnDisplay : public MainEditorOnDisplay
{
protected:
    void SetUp() override
    {
        MainEditorOnDisplay::SetUp();
        if (! opened())
            return;
        ours->getHelpOverlays().close();
        press(*find<KZ::GUIButton>(MainFrameIds::reverbParamWindowButton));
        settle();
    }

    bool shown(const char* id) const
    {
        auto* element = ours->findElement(id);
        return element != nullptr && element->isVisible();
    }
    void settle(int ms = 150) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
    AutomationManager& automation() { return processor.getAutomationManager(); }
    AutomationMenu& menu() { return *ours->automationMenu; }
    KZ::GUIListBox& laneList() { return *find<KZ::GUIListBox>(AutomationGroupIds::automationList); }
    juce::String rowText(int row, const char* suffix)
    {
        const auto lines = linesOf(find<KZ::GUILabel>(laneList().getRowElementId(row) + suffix));
        return lines.empty() ? juce::String() : lines.front();
    }
    void openTab(const char* tab)
    {
        press(*find<KZ::GUIButton>(tab));
        settle();
    }
    // The editor as the screen shows it, saved for a person to look at.
    void shoot(const juce::String& name)
    {
        settle(300);
        DisplayTesting::settle(*view);
        const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, name));
    }
    void shootDialog(const char* id, const juce::String& name)
    {
        settle(300);
        auto* dialog = find<KZ::GUIDialogWindow>(id);
        ASSERT_NE(dialog, nullptr) << id;
        ASSERT_TRUE(pumpUntil([&] { return dialog->getWindow() != nullptr && dialog->getWindow()->isShowing(); }));
        settle(300);
        auto* w = dialog->getWindow();
        DisplayTesting::saveArtifact(w->createComponentSnapshot(w->getLocalBounds()), name);
    }
};
} // namespace

// Each request ends in exactly one alert, which names every cause of a
// refusal; a repeated request replaces its alert instead of stacking one.
TEST_F(AutomationOnDisplay, RequestsEndInOneAlertThatNamesTheirOutcome)
{
    auto& panner = processor.getPannerManager();
    const auto* already = &AutomationMenu::alreadyAutomatedLines();
    const auto* whole = &AutomationMenu::wholeSourcesLines();
    const auto* accepted = &AutomationMenu::acceptedLines();
    const struct
    {
        const char* what;
        const char* parameter;
        bool wholeSourcesOnly;
        std::function<void()> select;
        const char* alert;
        std::vector<juce::String> lines;
        int lanesAfter;
    } cases[] = {
        { "reverb parameter, nothing selected", "Pre Delay", false, [&] { panner.clearSelection(true); },
          AutomationGroupIds::automatedWindow, joined({ accepted }), 1 },
        { "the same again", "Pre Delay", false, [] {}, AutomationGroupIds::notautomatableWindow, joined({ already }),
          1 },
        { "and again: one alert", "Pre Delay", false, [] {}, AutomationGroupIds::notautomatableWindow,
          joined({ already }), 1 },
        { "part of a source, whole sources only", "volume", true,
          [&] {
              panner.clearSelection(true);
              panner.select(0, 0, true, true);
          },
          AutomationGroupIds::notautomatableWindow, joined({ whole }), 1 },
        { "the listener alone passes the selection test", "Snapshot", true,
          [&] {
              panner.clearSelection(true);
              panner.setListenerSelected(true);
          },
          AutomationGroupIds::automatedWindow, joined({ accepted }), 2 },
        { "both causes, already automated first", "Snapshot", true,
          [&] {
              panner.clearSelection(true);
              panner.select(0, 0, true, true);
          },
          AutomationGroupIds::notautomatableWindow, joined({ already, whole }), 2 },
        { "a whole source", "volume", true, [&] { panner.selectSource(0); }, AutomationGroupIds::automatedWindow,
          joined({ accepted }), 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.select();
        processor.forgetStateChanged();
        menu().requestParameterAutomation(c.parameter, c.wholeSourcesOnly);
        // Before the processor's timer hands the mark to the host.
        EXPECT_EQ(processor.isStateChangedPending(), juce::String(c.alert) == AutomationGroupIds::automatedWindow);
        settle();
        EXPECT_EQ(ours->getElements().count(c.alert), 1u);
        auto* alert = find<KZ::GUIDialogWindow>(c.alert);
        ASSERT_NE(alert, nullptr);
        const bool acceptedAlert = juce::String(c.alert) == AutomationGroupIds::automatedWindow;
        EXPECT_EQ(linesOf(find<KZ::GUILabel>(acceptedAlert ? AutomationGroupIds::automatedLabel
                                                           : AutomationGroupIds::automationerrorLabel)),
                  c.lines);
        EXPECT_EQ(automation().getNumLanes(), c.lanesAfter);
    }
    // The accepted reverb parameter took the first free slot; the list shows it.
    EXPECT_EQ(automation().getLaneStart(0), 0);
    EXPECT_EQ(laneList().getNumRowElements() > 0 ? rowText(0, "ch") : juce::String(), "1");
    shootDialog(AutomationGroupIds::automatedWindow, "automation-alert-accepted.png");
    shootDialog(AutomationGroupIds::notautomatableWindow, "automation-alert-refused.png");
}

// The automation tab shows its group, which lists the lane groups: numbers,
// names cut to 15 characters, categories and host slots; add, remove and
// selection go through its buttons and rows.
TEST_F(AutomationOnDisplay, TheAutomationGroupListsAndEditsTheLaneGroups)
{
    EXPECT_FALSE(shown(AutomationGroupIds::automationGroup));
    openTab(AutomationGroupIds::reverbAutomationButton);
    EXPECT_TRUE(shown(AutomationGroupIds::automationGroup));
    EXPECT_TRUE(find<KZ::GUIButton>(AutomationGroupIds::reverbAutomationButton)->getToggleState());
    openTab(AutomationGroupIds::reverbSnapshotsButton);
    EXPECT_FALSE(shown(AutomationGroupIds::automationGroup));
    EXPECT_TRUE(shown(AutomationGroupIds::snapshotsGroup));
    openTab(AutomationGroupIds::reverbAutomationButton);
    // Off with the page.
    press(*find<KZ::GUIButton>(MainFrameIds::sourceHandlingWindowButton));
    settle();
    EXPECT_FALSE(find<KZ::GUIButton>(AutomationGroupIds::reverbAutomationButton)->getToggleState());
    EXPECT_FALSE(shown(AutomationGroupIds::automationGroup));
    press(*find<KZ::GUIButton>(MainFrameIds::reverbParamWindowButton));
    settle();
    EXPECT_TRUE(shown(AutomationGroupIds::automationGroup));

    // Removing with nothing to remove still marks the state.
    processor.forgetStateChanged();
    press(*find<KZ::GUIButton>(AutomationGroupIds::removeLaneGroupButton));
    EXPECT_TRUE(processor.isStateChangedPending());
    EXPECT_EQ(automation().getNumLanes(), 0);

    auto* add = find<KZ::GUIButton>(AutomationGroupIds::addLaneGroupButton);
    for (int k = 0; k < 3; ++k)
        press(*add);
    settle();
    ASSERT_EQ(automation().getNumLanes(), 3);
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(rowText(row, "num"), juce::String(row + 1) + " :");
        EXPECT_EQ(rowText(row, "ch"), "");
        EXPECT_EQ(find<KZ::GUITextField>(laneList().getRowElementId(row) + "name")->textEditor.getText(), "");
    }

    // Slots: none, one row at 0, three rows at 9.
    automation().addToLane({ automation().findParameter("Pre Delay", {}) }, 1);
    automation().setLaneStart(1, 0);
    std::vector<AutomatableParameter*> position { automation().findParameter("X", "1 - "),
                                                  automation().findParameter("Y", "1 - "),
                                                  automation().findParameter("Z", "1 - ") };
    ASSERT_TRUE(position[0] != nullptr && position[1] != nullptr && position[2] != nullptr);
    automation().addToLane(position, 2);
    automation().setLaneStart(2, 9);
    automation().setLaneName(2, "A name longer than fifteen");
    settle();
    EXPECT_EQ(rowText(0, "ch"), "");
    EXPECT_EQ(rowText(1, "ch"), "1");
    EXPECT_EQ(rowText(2, "ch"), "10-12");
    EXPECT_EQ(rowText(1, "grp"), automation().getLaneDisplayName(1));
    auto* name = find<KZ::GUITextField>(laneList().getRowElementId(2) + "name");
    EXPECT_EQ(name->textEditor.getText(), "A name longer t");
    // Only object and source lanes carry a name of their own.
    EXPECT_TRUE(name->textEditor.isEnabled());
    EXPECT_FALSE(find<KZ::GUITextField>(laneList().getRowElementId(1) + "name")->textEditor.isEnabled());
    shoot("automation-group.png");

    // Select the last row, remove it: no selection is left.
    menu().setRowSelected(2, true);
    processor.forgetStateChanged();
    press(*find<KZ::GUIButton>(AutomationGroupIds::removeLaneGroupButton));
    EXPECT_TRUE(processor.isStateChangedPending());
    settle();
    EXPECT_EQ(automation().getNumLanes(), 2);
    EXPECT_EQ(laneList().getFirstSelectedRow(), -1);
    // A click on the empty area clears a selection.
    menu().setRowSelected(0, true);
    menu().backgroundClicked(PointerTesting::mouseEventOn(*editor, editor->getLocalBounds().getCentre().toFloat(), {}));
    EXPECT_EQ(laneList().getFirstSelectedRow(), -1);
}

// Add appends, Insert stores after the selected snapshot (as its hint says),
// both stop at 100; Delete keeps the last one; Alt on the tab asks for the
// snapshot selection's automation and leaves the tab alone.
TEST_F(AutomationOnDisplay, TheSnapshotsGroupStoresInsertsDeletesAndAutomatesTheSelection)
{
    openTab(AutomationGroupIds::reverbSnapshotsButton);
    ASSERT_TRUE(shown(AutomationGroupIds::snapshotsGroup));
    auto& snapshots = processor.getSnapshotManager();
    auto& handler = processor.getStateHandler();
    const int first = snapshots.getNumSnapshots();
    ASSERT_GE(first, 1);

    press(*find<KZ::GUIButton>(AutomationGroupIds::addSnapshotButton));
    press(*find<KZ::GUIButton>(AutomationGroupIds::addSnapshotButton));
    settle();
    ASSERT_EQ(snapshots.getNumSnapshots(), first + 2);
    snapshots.setSnapshotName(0, "zero");
    snapshots.setSnapshotName(1, "one");
    snapshots.selectSnapshot(0);
    ASSERT_TRUE(pumpUntil([&] { return handler.getCurrentSlot() == 0; }));
    press(*find<KZ::GUIButton>(AutomationGroupIds::insertSnapshotButton));
    settle();
    ASSERT_EQ(snapshots.getNumSnapshots(), first + 3);
    EXPECT_EQ(snapshots.getSnapshotName(0), "zero");
    EXPECT_NE(snapshots.getSnapshotName(1), "one");
    EXPECT_EQ(snapshots.getSnapshotName(2), "one");
    EXPECT_EQ(find<KZ::GUIListBox>(AutomationGroupIds::snapshotsList)->getModel(), &ours->getSnapshotList());
    shoot("snapshots-group.png");

    while (snapshots.getNumSnapshots() < SnapshotManager::maxSnapshots)
        snapshots.appendSnapshot();
    processor.forgetStateChanged();
    press(*find<KZ::GUIButton>(AutomationGroupIds::addSnapshotButton));
    press(*find<KZ::GUIButton>(AutomationGroupIds::insertSnapshotButton));
    EXPECT_EQ(snapshots.getNumSnapshots(), SnapshotManager::maxSnapshots);
    EXPECT_TRUE(processor.isStateChangedPending());

    while (snapshots.getNumSnapshots() > 1)
        press(*find<KZ::GUIButton>(AutomationGroupIds::deleteSnapshotButton));
    press(*find<KZ::GUIButton>(AutomationGroupIds::deleteSnapshotButton));
    EXPECT_EQ(snapshots.getNumSnapshots(), 1);

    openTab(AutomationGroupIds::reverbAutomationButton);
    press(*find<KZ::GUIButton>(AutomationGroupIds::reverbSnapshotsButton),
          juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    settle();
    EXPECT_TRUE(shown(AutomationGroupIds::automationGroup));
    EXPECT_FALSE(shown(AutomationGroupIds::snapshotsGroup));
    ASSERT_NE(find<KZ::GUIDialogWindow>(AutomationGroupIds::automatedWindow), nullptr);
    ASSERT_EQ(automation().getNumLanes(), 1);
    EXPECT_EQ(automation().getLaneColumns(0).rows.front().front(), &snapshots.getSnapshotParameter());
}

// The rows of the lane and snapshot lists keep their texts' areas of the
// label atlas under keys of their own ("automationlane" or "snapshotname" and
// "rowNum" with the row): a row taken down and made again (a lane or snapshot
// deleted and another added) finds its area and packs the atlas anew not at all.
TEST_F(AutomationOnDisplay, ListRowsMadeAgainKeepTheirLabelAtlasAreas)
{
    auto& snapshots = processor.getSnapshotManager();
    while (snapshots.getNumSnapshots() < 3)
        snapshots.appendSnapshot();
    while (automation().getNumLanes() < 3)
        automation().createLane();
    auto* labels = dynamic_cast<KZ::OpenGLComponentTarget*>(view->findElement("blabels"));
    ASSERT_NE(labels, nullptr);
    struct Case
    {
        const char* tab;
        const char* list;
        const char* fieldKey;
        std::function<void()> removeOne, addOne;
    };
    const Case cases[] = {
        { AutomationGroupIds::reverbAutomationButton, AutomationGroupIds::automationList, "automationlane",
          [&] { automation().removeLane(automation().getNumLanes() - 1); }, [&] { automation().createLane(); } },
        { AutomationGroupIds::reverbSnapshotsButton, AutomationGroupIds::snapshotsList, "snapshotname",
          [&] { snapshots.deleteSnapshot(snapshots.getNumSnapshots() - 1); }, [&] { snapshots.appendSnapshot(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        openTab(c.tab);
        auto* list = find<KZ::GUIListBox>(c.list);
        ASSERT_NE(list, nullptr);
        list->updateContent();
        settle();
        const auto lastRow = list->getRowElementId(2);
        auto* number = find<KZ::GUILabel>(lastRow + "num");
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->getTextureKey(), "rowNum2");
        if (auto* setup = find<KZ::GUIButton>(lastRow + "setup"))
        {
            EXPECT_EQ(setup->textureKey, "snapshotcopy");
        }
        {
            const KZ::ScopedRenderLock lock(labels->getHost().getRenderLock());
            EXPECT_EQ(labels->getComponentAreas().count(c.fieldKey + juce::String(2)), 1u);
        }

        int packs = 0;
        KZ::Receiver counter;
        labels->atlasChanged.connect(&counter, [&packs] { ++packs; });
        c.removeOne();
        list->updateContent();
        settle();
        ASSERT_EQ(find<KZ::GUILabel>(lastRow + "num"), nullptr) << "the row was taken down";
        c.addOne();
        list->updateContent();
        settle();
        ASSERT_NE(find<KZ::GUITextField>(lastRow + "name"), nullptr) << "and made again";
        EXPECT_EQ(packs, 0);
        labels->atlasChanged.disconnect(&counter, false);
    }
    shoot("automation-lanes-made-again.png");
}

// The setup dialog offers the host slot ranges that fit, moves tuples between
// its lists, and sets the lane's start; it closes when its lane goes.
TEST_F(AutomationOnDisplay, TheLaneSetupDialogAssignsMembersAndHostSlots)
{
    auto& a = automation();
    processor.getSourcesManager().addSource();
    // Another lane on slots 0-2.
    a.createLane();
    a.addToLane({ a.findParameter("X", "Listener"), a.findParameter("Y", "Listener"), a.findParameter("Z", "Listener") }, 0);
    a.setLaneStart(0, 0);
    const int lane = a.createLane() - 1;
    openTab(AutomationGroupIds::reverbAutomationButton);
    press(*find<KZ::GUIButton>(laneList().getRowElementId(lane) + "setup"));
    settle();
    auto* setup = menu().getLaneSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(find<KZ::GUIDialogWindow>(AutomationLaneSetup::windowId), nullptr);
    auto* category = find<KZ::GUIComboBox>(AutomationGroupIds::automationParamGroupComboBox);
    auto* slots = find<KZ::GUIComboBox>(AutomationGroupIds::laneGroupAudioParameterComboBox);
    auto* available = find<KZ::GUIListBox>(AutomationGroupIds::automationParametersAvailableList);
    auto* members = find<KZ::GUIListBox>(AutomationGroupIds::automationParametersInLaneList);
    ASSERT_TRUE(category != nullptr && slots != nullptr && available != nullptr && members != nullptr);

    // Empty: only "<not assigned>"; nothing selected: add does nothing.
    EXPECT_EQ(slots->comboBox.getNumItems(), 1);
    EXPECT_EQ(slots->getText(), "<not assigned>");
    press(*find<KZ::GUIButton>(AutomationGroupIds::addAutomationParamToSelectedButton));
    EXPECT_EQ(a.getLaneRowCount(lane), 0);

    // The position category of the sources: three rows per member.
    const int positionItem = category->indexOfItemText("Position (X, Y, Z)");
    ASSERT_GE(positionItem, 0);
    category->setSelectedItemIndex(positionItem, true);
    settle();
    const int candidates = static_cast<int>(setup->getAvailableList().getTuples().rows.size());
    ASSERT_GE(candidates, 2);
    setup->getAvailableList().setRowSelected(0, true);
    const auto firstTuple = setup->getAvailableList().getTuples().rows[0];
    processor.forgetStateChanged();
    press(*find<KZ::GUIButton>(AutomationGroupIds::addAutomationParamToSelectedButton));
    EXPECT_TRUE(processor.isStateChangedPending());
    settle();
    EXPECT_EQ(a.getLaneRowCount(lane), 3);
    EXPECT_EQ(static_cast<int>(setup->getAvailableList().getTuples().rows.size()), candidates - 1);
    ASSERT_EQ(setup->getMemberList().getTuples().rows.size(), 1u);
    EXPECT_EQ(setup->getMemberList().getTuples().rows[0], firstTuple);
    // Row 0 stays selected, now on the next candidate.
    EXPECT_EQ(available->getFirstSelectedRow(), 0);

    // Ranges: "<not assigned>", 4-6, 5-7 ... 510-512.
    ASSERT_EQ(slots->comboBox.getNumItems(), 1 + (512 - 3 - 3 + 1));
    EXPECT_EQ(slots->getItemText(1), "4-6");
    EXPECT_EQ(slots->getItemText(2), "5-7");
    EXPECT_EQ(slots->getItemText(slots->comboBox.getNumItems() - 1), "510-512");
    slots->setSelectedItemIndex(2, true);
    EXPECT_EQ(a.getLaneStart(lane), 4);
    EXPECT_EQ(slots->getText(), "5-7");
    // With members the box shows their category again after any other pick.
    category->setSelectedItemIndex(positionItem == 0 ? 1 : 0, true);
    settle();
    EXPECT_EQ(category->getText(), "Position (X, Y, Z)");
    EXPECT_EQ(linesOf(find<KZ::GUILabel>(AutomationGroupIds::lanegroupsetupLanegroupLabel)).front(),
              "Lane Group " + juce::String(lane + 1) + ": " + a.getLaneName(lane));
    shootDialog(AutomationLaneSetup::windowId, "automation-lane-setup.png");

    slots->setSelectedItemIndex(0, true);
    EXPECT_EQ(a.getLaneStart(lane), -1);

    // Removing the last member empties the lane: unassigned, any category again.
    setup->getMemberList().setRowSelected(0, true);
    press(*find<KZ::GUIButton>(AutomationGroupIds::removeAutomationParamButton));
    settle();
    EXPECT_EQ(a.getLaneRowCount(lane), 0);
    EXPECT_EQ(a.getLaneStart(lane), -1);
    EXPECT_EQ(static_cast<int>(setup->getAvailableList().getTuples().rows.size()), candidates);

    // A one-row lane lists single indices without the other lane's slots.
    const int volumeItem = category->indexOfItemText("Source Volume");
    ASSERT_GE(volumeItem, 0);
    category->setSelectedItemIndex(volumeItem, true);
    setup->getAvailableList().setRowSelected(0, true);
    press(*find<KZ::GUIButton>(AutomationGroupIds::addAutomationParamToSelectedButton));
    settle();
    ASSERT_EQ(slots->comboBox.getNumItems(), 1 + 509);
    EXPECT_EQ(slots->getItemText(1), "4");
    EXPECT_EQ(slots->getItemText(509), "512");

    // The lane goes under the open dialog (a state restore): the dialog closes.
    a.removeLane(lane);
    ASSERT_TRUE(pumpUntil([&] { return menu().getLaneSetup() == nullptr; }, 5000));
    EXPECT_EQ(ours->findElement(AutomationLaneSetup::windowId), nullptr);

    // Opened again while open: one dialog, whose lists show its own models.
    menu().showLaneSetup(0);
    menu().showLaneSetup(0);
    settle();
    EXPECT_EQ(ours->getElements().count(AutomationLaneSetup::windowId), 1u);
    EXPECT_EQ(ours->getElements().count(AutomationGroupIds::automationParametersInLaneList), 1u);
    EXPECT_EQ(find<KZ::GUIListBox>(AutomationGroupIds::automationParametersInLaneList)->getModel(),
              &menu().getLaneSetup()->getMemberList());

    // OK closes and keeps every edit.
    press(*find<KZ::GUIButton>(AutomationGroupIds::lanesetupOKButton));
    ASSERT_TRUE(pumpUntil([&] { return menu().getLaneSetup() == nullptr; }, 5000));
    EXPECT_EQ(a.getLaneStart(0), 0);
    EXPECT_EQ(a.getLaneRowCount(0), 3);
}

// A state restore moves another lane onto the slots the open dialog offered:
// the dialog offers only what is free then, and the user's pick lands there.
TEST_F(AutomationOnDisplay, TheOpenLaneSetupDialogOffersTheSlotsFreeAfterARestore)
{
    auto& a = automation();
    processor.getSourcesManager().addSource();
    a.createLane();
    a.addToLane(
        { a.findParameter("X", "Listener"), a.findParameter("Y", "Listener"), a.findParameter("Z", "Listener") }, 0);
    const int lane = a.createLane() - 1;
    a.addToLane({ a.findParameter("X", "1 - "), a.findParameter("Y", "1 - "), a.findParameter("Z", "1 - ") }, lane);
    ASSERT_EQ(a.getLaneRowCount(lane), 3);
    // The session to restore has the listener's lane on slots 1-3.
    ASSERT_TRUE(a.setLaneStart(0, 0));
    juce::MemoryBlock session;
    processor.getStateInformation(session);
    ASSERT_TRUE(a.setLaneStart(0, -1));

    openTab(AutomationGroupIds::reverbAutomationButton);
    clickWithPointer(find<KZ::GUIButton>(laneList().getRowElementId(lane) + "setup"));
    settle();
    ASSERT_NE(menu().getLaneSetup(), nullptr);
    auto* slots = find<KZ::GUIComboBox>(AutomationGroupIds::laneGroupAudioParameterComboBox);
    ASSERT_NE(slots, nullptr);
    ASSERT_GT(slots->comboBox.getNumItems(), 1);
    EXPECT_EQ(slots->getItemText(1), "1-3");

    processor.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
    settle();
    ASSERT_EQ(a.getNumLanes(), 2);
    ASSERT_EQ(a.getLaneStart(0), 0);
    ASSERT_NE(menu().getLaneSetup(), nullptr);
    ASSERT_GT(slots->comboBox.getNumItems(), 1);
    EXPECT_EQ(slots->getItemText(1), "4-6");

    chooseWithPointer(slots, 1);
    EXPECT_EQ(a.getLaneStart(lane), 3);
    EXPECT_EQ(a.getLaneStart(0), 0);
    EXPECT_EQ(slots->getText(), "4-6");
    shootDialog(AutomationLaneSetup::windowId, "automation-lane-setup-after-restore.png");
}

// The value dialog shows one knob per host slot of a one- to three-row lane;
// a knob moves the host slot while the members keep their values. It refuses
// lanes it cannot show.
TEST_F(AutomationOnDisplay, TheValueDialogMovesTheHostSlotAndNotTheMembers)
{
    auto& a = automation();
    EXPECT_EQ(AutomationValueDialog::columnX(1, 0), 220);
    EXPECT_EQ(AutomationValueDialog::columnX(2, 0), 140);
    EXPECT_EQ(AutomationValueDialog::columnX(2, 1), 300);
    EXPECT_EQ(AutomationValueDialog::columnX(3, 0), 60);
    EXPECT_EQ(AutomationValueDialog::columnX(3, 2), 380);
    EXPECT_EQ(AutomationValueDialog::decimalsFor("Position (X, Y, Z)"), 2);
    EXPECT_EQ(AutomationValueDialog::decimalsFor("Source Volume"), 1);
    EXPECT_EQ(AutomationValueDialog::decimalsFor("Source Spread"), 0);

    // Refused: no lane, an empty lane, a lane without a host slot.
    const int empty = a.createLane() - 1;
    const int unassigned = a.createLane() - 1;
    ASSERT_NE(a.findParameter("volume", "1 - "), nullptr);
    a.addToLane({ a.findParameter("volume", "1 - ") }, unassigned);
    for (const int lane : { -1, 7, empty, unassigned })
    {
        SCOPED_TRACE(lane);
        EXPECT_FALSE(menu().showValueDialog(lane));
        EXPECT_EQ(ours->findElement(AutomationValueDialog::windowId), nullptr);
    }

    std::vector<AutomatableParameter*> position { a.findParameter("X", "1 - "), a.findParameter("Y", "1 - "),
                                                  a.findParameter("Z", "1 - ") };
    ASSERT_TRUE(position[0] != nullptr && position[1] != nullptr && position[2] != nullptr);
    const int lane = a.createLane() - 1;
    a.addToLane(position, lane);
    a.setLaneStart(lane, 20);
    // Outside the sources page's automation mode the editor opens none, nor
    // does the sources page's value button.
    ours->showAutomationValueDialog();
    EXPECT_EQ(menu().getValueDialog(), nullptr);
    auto* valueButton = find<KZ::GUIButton>(SourcesPageIds::sourceAutoParamsButton);
    ASSERT_NE(valueButton, nullptr);
    valueButton->clicked(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &valueButton->getInnerButton(), &valueButton->getInnerButton(),
                                          juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ(menu().getValueDialog(), nullptr);
    // In automation mode, with the position lane chosen, the button opens it.
    ours->sourcesView->setAutomationMode(true);
    for (int item = 0; item < 8 && ours->sourcesView->getSelectedLane() != lane; ++item)
        ours->sourcesView->selectAutomationLane(item);
    ASSERT_EQ(ours->sourcesView->getSelectedLane(), lane);
    valueButton->clicked(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &valueButton->getInnerButton(), &valueButton->getInnerButton(),
                                          juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    settle();
    EXPECT_NE(menu().getValueDialog(), nullptr);
    ours->sourcesView->setAutomationMode(false);
    ASSERT_TRUE(menu().showValueDialog(lane));
    settle();
    for (int j = 0; j < 3; ++j)
    {
        auto* knob = find<KZ::GUISlider>(AutomationGroupIds::automViewAudioparamSlider + juce::String(j));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getBoundsInEditor().getX() - find<KZ::GUIDialogWindow>(AutomationValueDialog::windowId)
                                                              ->getBoundsInEditor()
                                                              .getX(),
                  AutomationValueDialog::columnX(3, j) + 5);
        EXPECT_EQ(knob->decimals, 2);
    }
    shootDialog(AutomationValueDialog::windowId, "automation-value-dialog.png");
    // Opened again: one dialog, which stays.
    ASSERT_TRUE(menu().showValueDialog(lane));
    settle();
    EXPECT_EQ(ours->getElements().count(AutomationValueDialog::windowId), 1u);
    EXPECT_NE(menu().getValueDialog(), nullptr);

    auto* host = dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[21]);
    ASSERT_NE(host, nullptr);
    // What the plug-in format's wrapper listens with to tell the host.
    struct HostSide : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float value) override { values.push_back(value); }
        void parameterGestureChanged(int, bool) override {}
        std::vector<float> values;
    } hostSide;
    host->addListener(&hostSide);
    const float memberBefore = position[1]->getValue(false, false);
    const float hostBefore = host->getValue();
    auto* knob = find<KZ::GUISlider>("slider_automView_audioparam1");
    knob->setValueFromProportion(host->convertToNormalised(host->convertFromNormalised(0.8f)), false, true);
    settle();
    EXPECT_NEAR(host->getValue(), 0.8f, 1e-4f);
    EXPECT_NE(host->getValue(), hostBefore);
    EXPECT_NEAR(position[1]->getValue(false, false), memberBefore, 1e-5f);
    ASSERT_FALSE(hostSide.values.empty());
    EXPECT_NEAR(hostSide.values.back(), 0.8f, 1e-4f);
    host->removeListener(&hostSide);

    // The lane goes: the dialog closes.
    a.setLaneStart(lane, -1);
    ASSERT_TRUE(pumpUntil([&] { return menu().getValueDialog() == nullptr; }, 5000));
    EXPECT_EQ(ours->findElement(AutomationValueDialog::windowId), nullptr);
}

// Closing the editor with both dialogs and an alert open leaves the lanes in
// the model, and the next editor lists them.
TEST_F(AutomationOnDisplay, ClosingTheEditorWithTheDialogsOpenKeepsTheLanes)
{
    auto& a = automation();
    std::vector<AutomatableParameter*> position { a.findParameter("X", "1 - "), a.findParameter("Y", "1 - "),
                                                  a.findParameter("Z", "1 - ") };
    ASSERT_TRUE(position[0] != nullptr && position[1] != nullptr && position[2] != nullptr);
    const int lane = a.createLane() - 1;
    a.addToLane(position, lane);
    a.setLaneStart(lane, 3);
    menu().requestParameterAutomation("Pre Delay", false);
    menu().showLaneSetup(lane);
    ASSERT_TRUE(menu().showValueDialog(lane));
    settle();
    ASSERT_NE(ours->findElement(AutomationLaneSetup::windowId), nullptr);
    ASSERT_NE(ours->findElement(AutomationValueDialog::windowId), nullptr);

    window.reset();
    editor.reset();
    settle();
    EXPECT_EQ(a.getNumLanes(), 2);
    EXPECT_EQ(a.getLaneStart(lane), 3);

    editor.reset(processor.createEditorIfNeeded());
    ours = dynamic_cast<PluginEditor*>(editor.get());
    ASSERT_NE(ours, nullptr);
    window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
    settle(300);
    EXPECT_EQ(laneList().getModel(), &menu());
    ASSERT_GE(laneList().getNumRowElements(), 2);
    EXPECT_EQ(rowText(lane, "ch"), "4-6");
}

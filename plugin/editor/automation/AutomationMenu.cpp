/*
 * Serves as the model of the automation list, where row n shows lane n of the AutomationManager,
 * and owns the lane setup and value dialogs opened from the page. connect must run once the list
 * element exists. From then on the manager's lanesChanged signal updates the list;
 * createRowContent builds the widgets of a row and refreshRow fills them and records which lane
 * the row shows. Row handlers look the lane up in that record when they fire.
 * requestParameterAutomation takes requests to automate a parameter and answers with an alert.
 */
#include "plugin/editor/automation/AutomationMenu.h"

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationLaneSetup.h"
#include "plugin/editor/automation/AutomationPictures.h"
#include "plugin/editor/automation/AutomationValueDialog.h"
#include "plugin/editor/automation/GroupDescribing.h"
#include "plugin/editor/automation/GroupSetup.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;
using WidgetDialogs::fixed;

// Bounds of the first anchor, or an empty rectangle when there is none, so the placing functions
// need no null check.
juce::Rectangle<int> anchorBounds(const Anchors& anchors)
{
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : juce::Rectangle<int>();
}

// The suffixes under which createRowContent makes a row's three background pictures. refreshRow
// finds the pictures through this list, so a piece added there must be added here too or it will
// not show the selection.
const char* const backgroundSuffixes[] = { WidgetPictures::rowTop.name, WidgetPictures::rowBottom.name,
                                           WidgetPictures::rowEdge.name };

std::vector<juce::String> linesOf(const juce::StringArray& lines)
{
    return { lines.begin(), lines.end() };
}
} // namespace

AutomationMenu::AutomationMenu(MainPageContext& context) : pages(context) {}

// Clearing alive comes first: dropping the dialogs may still post their closed callbacks, and
// those test the flag before they touch this object.
AutomationMenu::~AutomationMenu()
{
    *alive = false;
    // The dialogs' elements go with the editor; their objects must not outlive it.
    valueDialog.reset();
    // Deleting the dialog also takes its window out of an editor that is still open.
    laneSetup.reset();
    // The editor removes its elements after its page objects are gone.
    if (auto* list = findList(); list != nullptr && list->getModel() == this)
        list->setModel(nullptr);
}

// The texts are function statics, so the returned references stay valid for the whole run and the
// lines are built only once, at first use.
const juce::StringArray& AutomationMenu::alreadyAutomatedLines()
{
    static const juce::StringArray lines { "The parameter your are trying to automate is either already",
                                           "automated or not automatable for some reason.",
                                           "Please check the automation tab on the Reverb view." };
    return lines;
}

const juce::StringArray& AutomationMenu::wholeSourcesLines()
{
    static const juce::StringArray lines { "To automate source parameters select at least one complete",
                                           "source. Automation will only be enabled for sources",
                                           "which are completely selected, not for single objects." };
    return lines;
}

const juce::StringArray& AutomationMenu::acceptedLines()
{
    static const juce::StringArray lines { "The parameters have been added to the list of automated",
                                           "parameters and are now available for automation in your host." };
    return lines;
}

// Looks the element up on each call, so no pointer is kept to a list the editor may have removed.
// Gives null when the id is missing or belongs to another kind of element.
KZ::GUIListBox* AutomationMenu::findList() const
{
    return dynamic_cast<KZ::GUIListBox*>(pages.editor.findElement(AutomationGroupIds::automationList));
}

// Separate from the constructor because it needs the page's elements. Without this call the list
// has no model and lane changes are not followed.
void AutomationMenu::connect()
{
    selectedRow = -1;
    if (auto* list = findList())
    {
        list->setModel(this);
        list->updateContent();
    }
    // The connection is made after the model is set, so the first signal already finds the list
    // pointing here.
    pages.processor.getAutomationManager().lanesChanged.connect(this, [this] { lanesChanged(); });
    // The lists' side strips and panels of both groups take their tints.
    const std::pair<const char*, juce::Colour> panels[] = {
        { AutomationGroupIds::listboxAutomationSideDrawing, GroupDescribing::sideColour },
        { AutomationGroupIds::automationDrawing, GroupDescribing::backColour },
        { AutomationGroupIds::snapshotsSideDrawing, GroupDescribing::sideColour },
        { AutomationGroupIds::snapshotsBackDrawing, GroupDescribing::backColour }
    };
    // Covers the snapshots group's panels as well as this group's own.
    for (const auto& [id, colour] : panels)
        GroupSetup::tintPanel(pages.editor, id, colour);
}

// Drops a selection that points past the end: with row 3 selected and only 3 lanes left, rows 0 to
// 2 remain and selectedRow becomes -1. The list is updated only while it still uses this object as
// its model.
void AutomationMenu::lanesChanged()
{
    if (selectedRow >= getNumRows())
        selectedRow = -1;
    if (auto* list = findList(); list != nullptr && list->getModel() == this)
        list->updateContent();
}

// One fully selected source is enough, whatever else is selected. A selection of exactly one entry
// whose source is -1 passes too. Otherwise the answer depends on the flag: with wholeSourcesOnly
// false the result is true for every selection.
bool AutomationMenu::selectionAllowsRequest(bool wholeSourcesOnly) const
{
    auto& panner = pages.processor.getPannerManager();
    const int sources = pages.processor.getSourcesManager().getNumSources();
    for (int source = 0; source < sources; ++source)
        if (panner.isSourceFullySelected(source))
            return true;
    const auto& selection = panner.getSelection();
    if (selection.size() == 1 && selection.front().source == -1)
        return true;
    return ! wholeSourcesOnly;
}

// Automates the named parameter and confirms it, or explains the refusal. Both conditions are
// evaluated before either is acted on, so one alert can list both reasons.
void AutomationMenu::requestParameterAutomation(const juce::String& parameterName, bool wholeSourcesOnly)
{
    auto& automation = pages.processor.getAutomationManager();
    // Asked first, whatever the selection: the refusal names every cause.
    const bool allowed = automation.canAutomate(parameterName);
    const bool selectionOk = selectionAllowsRequest(wholeSourcesOnly);
    if (allowed && selectionOk)
    {
        automation.automateParameter(parameterName);
        pages.processor.markStateChanged();
        showAlert(AutomationGroupIds::automatedWindow, AutomationGroupIds::automatedLabel, acceptedLines());
        return;
    }
    // At least one condition failed to get here, so the alert is never empty; when both failed,
    // the lines about the parameter come before those about the selection.
    juce::StringArray lines;
    if (! allowed)
        lines.addArray(alreadyAutomatedLines());
    if (! selectionOk)
        lines.addArray(wholeSourcesLines());
    showAlert(AutomationGroupIds::notautomatableWindow, AutomationGroupIds::automationerrorLabel, lines);
}

// Opens a small window with centred text. The two ids are chosen by the caller, so an acceptance
// and a refusal use different windows and one does not replace the other.
void AutomationMenu::showAlert(const juce::String& windowId, const juce::String& labelId, const juce::StringArray& lines)
{
    auto& editor = pages.editor;
    // A repeated request replaces its alert instead of stacking a second one.
    if (dynamic_cast<KZ::GUIDialogWindow*>(editor.findElement(windowId)) != nullptr)
        editor.removeElement(windowId, false);
    // Without a window there is no parent for the label, so nothing more is created.
    if (WidgetDialogs::open(editor, windowId, { 500, 200 }, juce::Colour(0xff090b0d), "Automation Alert") == nullptr)
        return;

    KZ::LabelDescription label;
    label.id = labelId;
    label.parent = windowId;
    label.depth = 1;
    label.layout = fixed({ 20, 40, 460, 100 });
    label.lines = linesOf(lines);
    label.textColour = juce::Colour(0x8066ccff);
    // Holds the editor by reference, which is sound because the label belongs to that editor.
    // withHeight gives a changed copy and leaves the editor's own font as it is.
    label.setup = [&editor](KZ::GUILabel& l) {
        l.setJustification(juce::Justification::centred);
        l.setFont(editor.font.withHeight(14.0f));
    };
    editor.createElementAndLayout<KZ::GUILabel>(label);
}

int AutomationMenu::getNumRows()
{
    return pages.processor.getAutomationManager().getNumLanes();
}

// Gives the lane that refreshRow last recorded for this row element, or -1 for an element it has
// not filled yet. The result can still lie past the last lane, so callers that use it as an index
// must check the range.
int AutomationMenu::laneShownBy(const juce::String& rowElementId) const
{
    const auto found = shownRows.find(rowElementId);
    return found != shownRows.end() ? found->second : -1;
}

// Builds the widgets of one row element, with texts left empty for refreshRow. Child ids are the
// row's id plus a suffix, which is how refreshRow finds them again. Depths count up from o:
// backgrounds at o, the name field's pictures at o + 1, labels, field and button at o + 5.
void AutomationMenu::createRowContent(int row, const KZ::ElementDescription& rowDescription, int o)
{
    auto& editor = pages.editor;
    const auto rowId = rowDescription.id;
    // place receives the bounds of the element named by reference, which is the row itself for the
    // backgrounds and the name field for its frame.
    const auto image = [&](const char* suffix, juce::Rectangle<int> region, int frameStrip, const juce::String& reference,
                           int depth, std::function<juce::Rectangle<int>(juce::Rectangle<int>)> place) {
        editor.createElementAndLayout<KZ::GUIImage>(KZ::DescriptionBuilding::imageRecord(
            rowId + suffix, { reference }, rowId, depth,
            [place](int, const Anchors& anchors) { return place(anchorBounds(anchors)); },
            { { "gui", region, frameStrip } }, juce::RectanglePlacement::stretchToFit));
    };
    // The three pieces tile the row and leave its last 11 pixels free: in a row 600 wide the top
    // is 584 by 30, the bottom 584 by 10 below it, and the edge a strip 5 wide at x 584.
    image(WidgetPictures::rowTop.name, WidgetPictures::rowTop.region, 1, rowId, o,
          [](auto r) { return juce::Rectangle<int>(0, 0, r.getWidth() - 16, 30); });
    image(WidgetPictures::rowBottom.name, WidgetPictures::rowBottom.region, 1, rowId, o,
          [](auto r) { return juce::Rectangle<int>(0, 30, r.getWidth() - 16, 10); });
    image(WidgetPictures::rowEdge.name, WidgetPictures::rowEdge.region, 1, rowId, o,
          [](auto r) { return juce::Rectangle<int>(r.getWidth() - 16, 0, 5, 40); });

    const auto label = [&](const char* suffix, juce::Rectangle<int> bounds, bool rightJustified, const juce::String& key) {
        KZ::LabelDescription record;
        record.id = rowId + suffix;
        record.parent = rowId;
        record.depth = o + 5;
        record.layout = fixed(bounds);
        record.lines = { "" };
        record.textColour = KZ::Palette::accent;
        // The flag and the key are copied, so the setup function does not depend on the helper's
        // parameters.
        record.setup = [rightJustified, key](KZ::GUILabel& l) {
            if (rightJustified)
                l.setJustification(juce::Justification::right);
            l.setTextureKey(key);
        };
        editor.createElementAndLayout<KZ::GUILabel>(record);
    };
    label("num", { 10, 10, 35, 20 }, true, "rowNum" + juce::String(row));

    KZ::TextFieldDescription name;
    name.id = rowId + "name";
    name.parent = rowId;
    name.depth = o + 5;
    name.layout = fixed({ 60, 9, 120, 20 });
    name.textures = { { "blabels", { 0, 0, 240, 40 }, 0 } };
    // A row made again (every lane change) finds its field's atlas area kept.
    name.textureKey = "automationlane" + juce::String(row);
    name.maxLength = maxNameLength;
    name.setup = [this, rowId](KZ::GUITextField& field) {
        WidgetDialogs::showOnlyText(field.textEditor, KZ::Palette::accent);
        // Only what the user typed renames; the list's own texts come back as refreshes.
        field.editingEnded.connect(this, [this, rowId, &field] {
            // The lane is looked up when editing ends, because the row element may show another
            // lane by then than when it was made.
            const int lane = laneShownBy(rowId);
            auto& automation = pages.processor.getAutomationManager();
            const auto text = field.getLastCommittedText().substring(0, maxNameLength);
            // Ignores rows without a valid lane, and a text equal to the lane's present name, so
            // leaving the field without a change does not mark the state.
            if (lane < 0 || lane >= automation.getNumLanes() || text == automation.getLaneName(lane))
                return;
            automation.setLaneName(lane, text);
            pages.processor.markStateChanged();
        });
    };
    editor.createElementAndLayout<KZ::GUITextField>(name);

    const juce::String nameId = rowId + "name";
    // Three pieces frame the name field: for a field at x 60 and 120 wide, the left end covers 60
    // to 65, the middle 65 to 175 and the right end 175 to 180. The maximum with 0 keeps the
    // middle from getting a negative width when the field is narrower than 10.
    image(WidgetPictures::nameLeft.name, WidgetPictures::nameLeft.region, 0, nameId, o + 1,
          [](auto r) { return juce::Rectangle<int>(r.getX(), 10, 5, r.getHeight()); });
    image(WidgetPictures::nameMiddle.name, WidgetPictures::nameMiddle.region, 0, nameId, o + 1,
          [](auto r) { return juce::Rectangle<int>(r.getX() + 5, 10, std::max(0, r.getWidth() - 10), r.getHeight()); });
    image(WidgetPictures::nameRight.name, WidgetPictures::nameRight.region, 0, nameId, o + 1,
          [](auto r) { return juce::Rectangle<int>(r.getRight() - 5, 10, 5, r.getHeight()); });

    label("grp", { 200, 10, 150, 20 }, false, {});
    label("ch", { 370, 10, 50, 20 }, false, {});

    KZ::ButtonDescription setup;
    setup.id = rowId + "setup";
    setup.parent = rowId;
    setup.depth = o + 5;
    setup.layout = fixed({ 450, 10, 107, 20 });
    setup.textures = { { "gui", AutomationPictures::laneSetup.region, 1 } };
    setup.frameCount = 1;
    setup.setup = [this, rowId](KZ::GUIButton& button) {
        button.textureKey = "snapshotcopy";
        button.clicked.connect(this, [this, rowId](const juce::MouseEvent&) {
            // Looked up at the click for the same reason as in the name field; -1 means the row
            // shows no lane, and the click does nothing.
            const int lane = laneShownBy(rowId);
            if (lane >= 0)
                showLaneSetup(lane);
        });
        button.setHint({ 0, -30, 290, 40 }, "hlabels",
                       { "Setup the Lane Group. Add parameters for", "automation and assign a host parameter index." },
                       {});
    };
    editor.createElementAndLayout<KZ::GUIButton>(setup);
}

// Writes lane row into the widgets createRowContent made for this element. Widgets that can't be
// found are skipped one by one, so a partly built row still gets the rest.
void AutomationMenu::refreshRow(int row, const KZ::ElementDescription& rowDescription)
{
    auto& editor = pages.editor;
    auto& automation = pages.processor.getAutomationManager();
    const auto& rowId = rowDescription.id;
    // Recorded before the range check, so a row that no longer has a lane does not keep the number
    // of the one it showed earlier.
    shownRows[rowId] = row;
    if (row < 0 || row >= automation.getNumLanes())
        return;

    const bool selected = isRowSelected(row);
    // The selected row's backgrounds are opaque and the others half transparent; this is what
    // shows the selection.
    for (const auto* suffix : backgroundSuffixes)
        if (auto* image = dynamic_cast<KZ::GUIImage*>(editor.findElement(rowId + suffix)))
            image->setAlpha(selected ? 1.0f : 0.5f);

    if (auto* field = dynamic_cast<KZ::GUITextField*>(editor.findElement(rowId + "name")))
    {
        field->setText(automation.getLaneName(row).substring(0, maxNameLength));
        // Only lanes of object or source parameters carry a name of their own.
        const auto group = automation.getLaneGroupName(row);
        // The trailing spaces count: a group name must hold "Position " or "Source " followed by
        // more text or at least that space. Other lanes get a disabled, faded field.
        field->setEnabled(group.contains("Position ") || group.contains("Source "), true, 0.4f);
        field->renderToTexture(true);
    }
    if (auto* number = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + "num")))
        number->setText({ juce::String(row + 1) + " :" }, true);
    if (auto* slots = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + "ch")))
    {
        const int start = automation.getLaneStart(row);
        const int rows = automation.getLaneRowCount(row);
        juce::String text;
        // Slots are shown from 1: start 4 gives "5" for one row and "5-7" for three. A lane with
        // no slot has a negative start and keeps the text empty.
        if (start >= 0)
            text = rows <= 1 ? juce::String(start + 1) : juce::String(start + 1) + "-" + juce::String(start + rows);
        slots->setText({ text }, true);
    }
    if (auto* category = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + "grp")))
        category->setText({ automation.getLaneDisplayName(row) }, true);
}

// The update after clearing has the rows filled again, so the one that was selected loses its
// highlight.
void AutomationMenu::backgroundClicked(const juce::MouseEvent&)
{
    if (auto* list = findList())
    {
        list->clearSelection();
        list->updateContent();
    }
}

// Does nothing without a list or a selected row. Marking the state is left to the caller.
void AutomationMenu::removeSelectedLane()
{
    auto* list = findList();
    if (list == nullptr)
        return;
    const int row = list->getFirstSelectedRow();
    if (row < 0)
        return;
    // The row number is the lane index, read before the removal. Clearing the selection afterwards
    // keeps that number from selecting whichever lane takes it next.
    pages.processor.getAutomationManager().removeLane(row);
    list->clearSelection();
}

// Opens the setup dialog for a lane, replacing one that is already open. The dialog reports its
// end through closed, and this object then deletes it.
void AutomationMenu::showLaneSetup(int lane)
{
    // The old one goes first, its window with it: both would register the same element ids.
    laneSetup.reset();
    laneSetup = std::make_unique<AutomationLaneSetup>(pages, lane);
    // By number, not address: the next dialog may be made where this one was.
    laneSetup->closed = [this, flag = alive, opened = ++dialogsOpened](AutomationLaneSetup*) {
        // Deletion is posted because closed is called from within the dialog's own handler, and
        // deleting it there would destroy the object whose code is still running. The flag is
        // tested before any member, since this menu may be gone by then.
        juce::MessageManager::callAsync([this, flag, opened] {
            if (*flag && laneSetupOpened == opened)
                laneSetup.reset();
        });
    };
    // If dialog 1 is replaced by dialog 2, a late callback from the first carries 1, finds 2 here
    // and leaves the new dialog alone.
    laneSetupOpened = dialogsOpened;
}

// Returns whether a dialog was opened. The check comes before the reset, so a refused lane leaves
// a value dialog that is already open in place.
bool AutomationMenu::showValueDialog(int lane)
{
    if (! AutomationValueDialog::canShow(pages.processor.getAutomationManager(), lane))
        return false;
    valueDialog.reset();
    valueDialog = std::make_unique<AutomationValueDialog>(pages, lane);
    // Works as in showLaneSetup. Both kinds of dialog draw from one counter, so no number is given
    // twice, and each kind compares only with its own last number.
    valueDialog->closed = [this, flag = alive, opened = ++dialogsOpened](AutomationValueDialog*) {
        juce::MessageManager::callAsync([this, flag, opened] {
            if (*flag && valueDialogOpened == opened)
                valueDialog.reset();
        });
    };
    valueDialogOpened = dialogsOpened;
    return true;
}

/*
 * Runs the dialog that edits one lane group, addressed by its index in the AutomationManager. The
 * constructor opens the window, creates its elements by id, hangs the two list models on them and
 * ends with refresh, which writes the lane's present state into the widgets. An edit checks that
 * the lane still exists, changes the manager, refreshes and marks the state as changed. Widgets
 * are looked up by id at each use instead of being stored. Closing is posted, and the destructor
 * detaches the models and removes a window that is still there.
 */
#include "plugin/editor/automation/AutomationLaneSetup.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/automation/AutomationPictures.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;
using Rect = juce::Rectangle<int>;
using WidgetDialogs::fixed;
constexpr const char* categoryBoxId = AutomationGroupIds::automationParamGroupComboBox;
constexpr const char* hostIndexBoxId = AutomationGroupIds::laneGroupAudioParameterComboBox;
constexpr const char* availableListId = AutomationGroupIds::automationParametersAvailableList;
constexpr const char* memberListId = AutomationGroupIds::automationParametersInLaneList;
const juce::Colour textColour = KZ::Palette::accent;
const juce::Colour panelColour = KZ::Palette::raised;

// Turns a function of one rectangle into a layout rule by handing it the bounds of the first
// anchor. With no anchor it receives an empty rectangle, so a function that ignores its argument
// gives a fixed place.
KZ::LayoutRule fromAnchor(std::function<Rect(Rect)> place)
{
    return [place](int, const Anchors& anchors) {
        return place(! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : Rect());
    };
}
} // namespace

// The order matters: the window comes first because every element names it as parent, the elements
// come before the models that are set on them, and refresh comes last because it fills widgets
// that must exist by then.
AutomationLaneSetup::AutomationLaneSetup(MainPageContext& context, int lane)
    : pages(context), laneIndex(lane), members(context), available(context)
{
    auto* window = WidgetDialogs::open(pages.editor, windowId, { 680, 450 }, juce::Colour(0xf2090b0d),
                                       "Automation Lane Group Setup");
    // closed is tested when the window closes, not here, because the owner can only assign it
    // after this constructor has returned.
    if (window != nullptr)
        window->onClose.connect(this, [this] {
            if (closed)
                closed(this);
        });
    createElements();

    auto* memberList = dynamic_cast<KZ::GUIListBox*>(pages.editor.findElement(memberListId));
    auto* availableList = dynamic_cast<KZ::GUIListBox*>(pages.editor.findElement(availableListId));
    // Both models learn their lane before a list is given them, so a list never asks a model that
    // has no lane yet.
    members.setLaneIndex(laneIndex);
    available.setLaneIndex(laneIndex);
    if (memberList != nullptr)
        memberList->setModel(&members);
    if (availableList != nullptr)
        availableList->setModel(&available);

    if (auto* box = dynamic_cast<KZ::GUIComboBox*>(pages.editor.findElement(categoryBoxId)))
    {
        const auto entries = pages.processor.getAutomationManager().getAvailableGroups();
        // Groups that can't be automated are added too, only disabled, so item k of the box stays
        // entry k of the manager's list.
        for (size_t k = 0; k < entries.size(); ++k)
        {
            box->addItem(entries[k].category);
            box->setItemEnabled(static_cast<int>(k), ! entries[k].notAutomatable);
        }
        box->renderToTexture(false);
        box->requestRefresh(true);
    }
    // A state restore or another dialog can change the lanes under the open dialog:
    // its free slots and members follow, and it closes when its lane goes.
    pages.processor.getAutomationManager().lanesChanged.connect(this, [this] {
        // The lane count is checked again on every change, because laneIndex is fixed while lanes
        // can be removed elsewhere.
        if (laneExists())
            refresh();
        else
            close();
    });
    // The elements were created with empty texts; this first call fills in the title, the slots
    // and the lists.
    refresh();
}

// Runs both after the window has gone and while it is still open, as when the owner replaces this
// dialog by another. Clearing alive first stops a removal that close has posted but that has not
// run yet.
AutomationLaneSetup::~AutomationLaneSetup()
{
    *alive = false;
    // The lists point at this dialog's models.
    for (const auto* id : { memberListId, availableListId })
        if (auto* list = dynamic_cast<KZ::GUIListBox*>(pages.editor.findElement(id)))
            list->setModel(nullptr);
    // The window is already missing when its own closing led here; it is present when the owner
    // drops an open dialog, and then it has to go, because the next dialog uses the same id.
    if (! pages.editor.isClosed() && pages.editor.findElement(windowId) != nullptr)
        pages.editor.removeElement(windowId, false);
}

// True while laneIndex still names a lane: with 3 lanes, indexes 0 to 2 pass and 3 fails. The
// methods that read or edit the lane ask this first.
bool AutomationLaneSetup::laneExists() const
{
    return laneIndex >= 0 && laneIndex < pages.processor.getAutomationManager().getNumLanes();
}

void AutomationLaneSetup::markChanged()
{
    pages.processor.markStateChanged();
}

// Fills the window through small helpers, each of which builds one record and creates its element
// at once. Elements that serve as anchors are created before the drawings that refer to them, and
// texts that depend on the lane are left to refresh.
void AutomationLaneSetup::createElements()
{
    auto& editor = pages.editor;
    const auto label = [&](const char* id, Rect bounds, std::vector<juce::String> lines, juce::Justification j) {
        KZ::LabelDescription record;
        record.id = id;
        record.parent = windowId;
        record.depth = 1;
        record.layout = fixed(bounds);
        record.lines = std::move(lines);
        record.textColour = textColour;
        // The justification is captured by value, so the stored function does not depend on this
        // helper's parameter.
        record.setup = [j](KZ::GUILabel& l) { l.setJustification(j.getFlags()); };
        editor.createElementAndLayout<KZ::GUILabel>(record);
    };
    // index is asked for the item to show. It may be empty, as for the host index box, whose
    // selection refresh sets itself.
    const auto combo = [&](const char* id, Rect bounds, std::function<void(int)> onSelect, std::function<int()> index,
                           juce::Rectangle<int> hintArea, std::vector<juce::String> hint) {
        KZ::ComboBoxDescription record;
        record.id = id;
        record.parent = windowId;
        record.depth = 2;
        record.layout = fixed(bounds);
        record.onSelect = std::move(onSelect);
        record.selectedIndex = std::move(index);
        record.setup = [hintArea, hint](KZ::GUIComboBox& box) { box.setHint(hintArea, "hlabels", hint, windowId); };
        editor.createElementAndLayout<KZ::GUIComboBox>(record);
    };
    const auto button = [&](const AutomationPictures::Piece& piece, Rect bounds, std::function<void()> onClick,
                            juce::Rectangle<int> hintArea, std::vector<juce::String> hint) {
        KZ::ButtonDescription record;
        record.id = piece.name;
        record.parent = windowId;
        record.references = { windowId };
        record.depth = 2;
        record.layout = fixed(bounds);
        record.textures = { { "gui", piece.region, 1 } };
        record.frameCount = 1;
        // onClick and the hint are copied into the setup function, and this is captured for the
        // connection, so the handlers need the dialog alive when they run.
        record.setup = [this, onClick, hintArea, hint](KZ::GUIButton& b) {
            b.clicked.connect(this, [onClick](const juce::MouseEvent&) { onClick(); });
            b.setHint(hintArea, "hlabels", hint, windowId);
        };
        editor.createElementAndLayout<KZ::GUIButton>(record);
    };
    // With a null anchor the record has no references, and place is called with an empty
    // rectangle; the two separator lines use that and return constants.
    const auto drawing = [&](const char* id, const char* anchor, int depth, std::function<Rect(Rect)> place) {
        KZ::DrawingDescription record;
        record.id = id;
        record.parent = windowId;
        if (anchor != nullptr)
            record.references = { anchor };
        record.depth = depth;
        record.painter = "painter";
        record.layout = fromAnchor(std::move(place));
        record.paint = [](juce::Graphics& g) { g.fillAll(panelColour); };
        editor.createElementAndLayout<KZ::GUIDrawing>(record);
    };
    const auto list = [&](const char* id, Rect bounds) {
        KZ::ListBoxDescription record;
        record.id = id;
        record.parent = windowId;
        record.references = { windowId };
        record.depth = 6;
        record.painterName = "painter";
        record.layout = fixed(bounds);
        editor.createElementAndLayout<KZ::GUIListBox>(record);
    };

    // Stays blank until refresh finds it by this id and writes the lane's number and name.
    label(AutomationGroupIds::lanegroupsetupLanegroupLabel, { 430, 61, 230, 18 }, { "" }, juce::Justification::centred);
    label("label_lanegroupsetup_cat", { 50, 21, 190, 18 }, { "Parameter Category:" }, juce::Justification::centredRight);
    // Choosing a category only refreshes the dialog and marks nothing as changed: the choice
    // reaches the model when parameters are added. getCategoryItemIndex decides which item is
    // shown.
    combo(categoryBoxId, { 250, 20, 180, 20 }, [this](int) { refresh(); }, [this] { return getCategoryItemIndex(); },
          { -120, 10, 300, 70 },
          { "Select the Parameter Category for the Lane Group.", "This is the first step for configuring the",
            "Lane Group. Then add from Available Parameters", "and assign a Host Parameter Index." });
    label("label_lanegroupsetup_hpi", { 80, 421, 190, 18 }, { "Host Parameter Index:" },
          juce::Justification::centredRight);
    // The empty function leaves the shown item to refresh, which rebuilds this box's items and
    // then selects one.
    combo(hostIndexBoxId, { 280, 420, 120, 20 }, [this](int position) { setHostParameterIndex(position); }, {},
          { -120, -60, 320, 70 },
          { "Select the Host Parameter Index through which", "the parameters in the Lane Group can be",
            "automated from the host. The value(s) selected here", "determine in which order they appear in the host." });

    KZ::ButtonDescription ok;
    ok.id = AutomationGroupIds::lanesetupOKButton;
    ok.parent = windowId;
    ok.depth = 2;
    ok.layout = fixed({ 620, 420, 40, 20 });
    ok.labelText = "OK";
    // Its caption is in its picture: the toolkit writes a button's text only through OpenGL.
    ok.textures = { { "gui", AutomationPictures::laneSetupOk.region, 1 } };
    ok.frameCount = 1;
    // Clicking OK calls close and nothing else, since the edits have already been made in the
    // manager.
    ok.setup = [this](KZ::GUIButton& b) {
        b.setLabelText({ "OK" });
        b.layout();
        b.setColour(0, juce::Colour(0xff232d32));
        b.setColour(1, juce::Colour(0xff232d32));
        b.setColour(2, textColour);
        b.setColour(3, textColour);
        b.clicked.connect(this, [this](const juce::MouseEvent&) { close(); });
    };
    pages.editor.createElementAndLayout<KZ::GUIButton>(ok);

    label("label_lanegroupsetup_ava", { 20, 61, 230, 18 }, { "Available Parameters" }, juce::Justification::centred);
    button(AutomationPictures::addParameter, { 270, 200, 140, 20 }, [this] { addSelectedParameters(); },
           { -80, -80, 320, 90 },
           { "Add the selected parameter(s) from the left side", "to the list of the parameters in the Lane Group",
             "to be automated through a host parameter (group).", "For more details please see our Dynamic Automation",
             "tutorial. Click on the logo for the link." });
    button(AutomationPictures::removeParameter, { 270, 230, 140, 20 }, [this] { removeSelectedParameters(); },
           { -80, -40, 300, 50 },
           { "Remove the selected parameter(s) from the", "Lane Group on the right side. If the Lane Group",
             "is empty you can change the Parameter Category." });
    // Two horizontal rules, 2 pixels high, that ignore the anchor rectangle: one above the lists
    // at y 49 and one below them at y 409.
    drawing("drawing_automations1", nullptr, 4, [](Rect) { return Rect(20, 49, 640, 2); });
    drawing("drawing_automations2", nullptr, 4, [](Rect) { return Rect(20, 409, 640, 2); });
    list(memberListId, { 430, 90, 230, 310 });
    // The strip takes the last 8 pixels of the list's width: a list at x 430 that is 230 wide ends
    // at 660, so the strip runs from 652 to 660.
    drawing("drawing_listbox_automationParametersInLane_side", memberListId, 5,
            [](Rect a) { return Rect(a.getRight() - 8, a.getY(), 8, a.getHeight()); });
    drawing("drawing_automationParametersInLane", memberListId, 4, [](Rect a) { return a; });
    list(availableListId, { 20, 90, 230, 310 });
    drawing("drawing_listBox_automationParametersAvailable_side", availableListId, 5,
            [](Rect a) { return Rect(a.getRight() - 8, a.getY(), 8, a.getHeight()); });
    drawing("drawing_automationParametersAvailable", availableListId, 4, [](Rect a) { return a; });
}

// Writes the lane's state from the manager into every widget that depends on it. Called after each
// edit, after a category choice and on lane changes from elsewhere; it does nothing once the lane
// has gone.
void AutomationLaneSetup::refresh()
{
    auto& editor = pages.editor;
    auto& automation = pages.processor.getAutomationManager();
    if (! laneExists())
        return;
    // The lists are updated before the category box, and the available list once more after it,
    // because the box may then show another category.
    for (const auto* id : { memberListId, availableListId })
        if (auto* list = dynamic_cast<KZ::GUIListBox*>(editor.findElement(id)))
            list->updateContent();
    if (auto* box = dynamic_cast<KZ::GUIComboBox*>(editor.findElement(categoryBoxId)))
        box->requestRefresh(true);
    // The available list follows the category now shown.
    if (auto* list = dynamic_cast<KZ::GUIListBox*>(editor.findElement(availableListId)))
        list->updateContent();

    // Lanes count from 0 inside and from 1 on screen, so lane 0 is titled "Lane Group 1: " and its
    // name.
    if (auto* title = dynamic_cast<KZ::GUILabel*>(editor.findElement(AutomationGroupIds::lanegroupsetupLanegroupLabel)))
        title->setText({ "Lane Group " + juce::String(laneIndex + 1) + ": " + automation.getLaneName(laneIndex) }, true);

    auto* box = dynamic_cast<KZ::GUIComboBox*>(editor.findElement(hostIndexBoxId));
    if (box == nullptr)
        return;
    const int start = automation.getLaneStart(laneIndex);
    // The item texts count slots from 1. An unassigned lane has start -1, which gives target 0, a
    // number no slot item carries.
    const int target = start + 1;
    box->clear();
    box->addItem("<not assigned>");
    // Kept in the order of the box's items, shifted by the "<not assigned>" entry: item i stands
    // for startSlots[i - 1]. setHostParameterIndex relies on this, so both must be rebuilt
    // together.
    startSlots = automation.getFreeStarts(laneIndex);
    const int rows = automation.getLaneRowCount(laneIndex);
    // A lane without rows gets no slot items. Otherwise each item shows the range the lane would
    // take: free start 4 reads "5" for one row and "5-7" for three.
    if (rows >= 1)
        for (const int s : startSlots)
            box->addItem(rows == 1 ? juce::String(s + 1) : juce::String(s + 1) + "-" + juce::String(s + rows));
    int shown = 0;
    // Finds the current slot by reading the first number back from the text: start 4 gives target
    // 5, and "5-7" cut at the dash gives 5. The search begins at 1 to pass over "<not assigned>",
    // which stays selected when nothing matches.
    for (int i = 1; i < box->comboBox.getNumItems(); ++i)
        if (box->getItemText(i).upToFirstOccurrenceOf("-", false, false).getIntValue() == target)
        {
            shown = i;
            break;
        }
    box->setSelectedItemIndex(shown, false);
}

// Gives the category box its item: the lane's own category when it has one, otherwise what the box
// shows already, or -1 when there is no box. Keeping the choice for an empty lane lets refresh run
// without undoing what the user has just picked.
int AutomationLaneSetup::getCategoryItemIndex() const
{
    const auto* box = dynamic_cast<KZ::GUIComboBox*>(pages.editor.findElement(categoryBoxId));
    if (box == nullptr)
        return -1;
    const auto category = laneExists() ? pages.processor.getAutomationManager().getLaneDisplayName(laneIndex) : juce::String();
    // While the lane has members the box shows their category; while it is empty the user's choice stays.
    if (category.isEmpty())
        return box->getSelectedItemIndex();
    return box->indexOfItemText(category);
}

// Takes an item position of the host index box, not a slot number. Positions run from 0 to
// startSlots.size() inclusive, because "<not assigned>" comes before the slots; anything else is
// ignored.
void AutomationLaneSetup::setHostParameterIndex(int position)
{
    if (! laneExists() || position < 0 || position > static_cast<int>(startSlots.size()))
        return;
    // Position 0 gives -1, no slot. With startSlots { 0, 3, 4 } position 2 gives startSlots[1],
    // which is 3 and reads "4" for a lane of one row. The value is copied here because refresh
    // below fills startSlots anew.
    const int start = position == 0 ? -1 : startSlots[static_cast<size_t>(position - 1)];
    pages.processor.getAutomationManager().setLaneStart(laneIndex, start);
    refresh();
    markChanged();
}

// Takes the tuple from the available list; addToLane receives all parameters of the tuple
// together.
void AutomationLaneSetup::addSelectedParameters()
{
    moveSelected(availableListId, available,
                 [this](const std::vector<AutomatableParameter*>& tuple) {
                     pages.processor.getAutomationManager().addToLane(tuple, laneIndex);
                 });
}

// The reverse of addSelectedParameters: the tuple comes from the member list and leaves the lane.
void AutomationLaneSetup::removeSelectedParameters()
{
    moveSelected(memberListId, members, [this](const std::vector<AutomatableParameter*>& tuple) {
        pages.processor.getAutomationManager().removeFromLane(tuple, laneIndex);
    });
}

// The shared path of adding and removing. It handles the first selected row only, and returns
// before changing or marking anything when the lane, the list or the selection is missing.
void AutomationLaneSetup::moveSelected(const char* listId, AutomationParameterListBase& model,
                                       const std::function<void(const std::vector<AutomatableParameter*>&)>& move)
{
    if (! laneExists())
        return;
    auto* list = dynamic_cast<KZ::GUIListBox*>(pages.editor.findElement(listId));
    const int row = list != nullptr ? list->getFirstSelectedRow() : -1;
    // The tuple the list shows in that row, looked up again now.
    const auto tuples = model.getTuples();
    // The selection can be older than the model's present rows, so the row is checked against the
    // fresh tuples before it is used as an index.
    if (row < 0 || row >= static_cast<int>(tuples.rows.size()))
        return;
    // The tuple belongs to the local copy in tuples, so it stays valid while move changes the lane
    // it came from.
    move(tuples.rows[static_cast<size_t>(row)]);
    refresh();
    markChanged();
}

void AutomationLaneSetup::close()
{
    // After the handler that asked has returned: the buttons go with the window.
    juce::Component::SafePointer<KZ::PluginEditorCommons> owner(&pages.editor);
    // The posted function does not capture this. It shares the alive flag, which outlives the
    // dialog, and tests it first; the safe pointer becomes null if the editor is deleted before
    // the message is delivered.
    juce::MessageManager::callAsync([owner, flag = alive] {
        if (*flag && owner != nullptr && ! owner->isClosed())
            owner->removeElement(windowId, false);
    });
}

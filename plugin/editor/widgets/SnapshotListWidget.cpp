/*
 * Keeps the snapshot list in step with the snapshot manager and turns the user's edits in the rows
 * back into manager calls. createRowContent builds the elements of a row, and refreshRow fills
 * them and records in shownRows which snapshot the row element now stands for. Copy clicks and
 * name edits look that record up when they happen, then go to the manager through range-checked
 * methods. Manager changes come back through refreshList, selection moves through followSelection.
 */
#include "plugin/editor/widgets/SnapshotListWidget.h"

#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "plugin/model/SnapshotManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;

juce::Rectangle<int> anchorBounds(const Anchors& anchors)
{
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : juce::Rectangle<int>();
}

// Appended to a row's id, these give the ids of its three background pictures; createRowContent
// builds them from the same names, so refreshRow finds them again.
const char* const backgroundSuffixes[] = { WidgetPictures::rowTop.name, WidgetPictures::rowBottom.name,
                                               WidgetPictures::rowEdge.name };
} // namespace

SnapshotListWidget::SnapshotListWidget(KZ::PluginEditorCommons& owner, PluginProcessor& p)
    : editor(owner), processor(p), snapshots(p.getSnapshotManager())
{
    snapshots.snapshotsChanged.connect(this, [this] { refreshList(); });
}

SnapshotListWidget::~SnapshotListWidget() = default;

// Looks the list up afresh at each use and gives null while it does not exist, so callers must
// check.
KZ::GUIListBox* SnapshotListWidget::findList() const
{
    return dynamic_cast<KZ::GUIListBox*>(editor.findElement(AutomationGroupIds::snapshotsList));
}

int SnapshotListWidget::rowShownBy(const juce::String& rowElementId) const
{
    const auto found = shownRows.find(rowElementId);
    return found != shownRows.end() ? found->second : -1;
}

void SnapshotListWidget::refreshList()
{
    // The model check leaves a list alone that currently shows another model's rows.
    if (auto* list = findList(); list != nullptr && list->getModel() == this)
        list->updateContent();
}

void SnapshotListWidget::followSelection()
{
    auto* list = findList();
    if (list == nullptr || list->getModel() != this || ! list->isVisible())
        return;
    const int selected = snapshots.getSelectedSnapshot();
    // shownSelection is what this method last drew, so an unmoved selection costs no list update
    // on the per-frame call.
    if (selected == shownSelection)
        return;
    shownSelection = selected;
    list->updateContent();
}

int SnapshotListWidget::getNumRows()
{
    return snapshots.getNumSnapshots();
}

bool SnapshotListWidget::isRowSelected(int row)
{
    return row == snapshots.getSelectedSnapshot();
}

// Builds one row element's children, all with ids that start with the row element's id. The click
// and edit handlers capture that id and not the row number, because the element may show another
// row by the time they run.
void SnapshotListWidget::createRowContent(int row, const KZ::ElementDescription& rowDescription, int d)
{
    const auto& rowId = rowDescription.id;
    const auto image = [&](const WidgetPictures::Piece& piece, const juce::String& reference, int frameStrip, int depth,
                           std::function<juce::Rectangle<int>(juce::Rectangle<int>)> place) {
        KZ::ImageDescription record;
        record.id = rowId + piece.name;
        record.parent = rowId;
        record.references = { reference };
        record.depth = depth;
        record.textures = { { "gui", piece.region, frameStrip } };
        record.placement = juce::RectanglePlacement::stretchToFit;
        record.layout = [place](int, const Anchors& anchors) { return place(anchorBounds(anchors)); };
        editor.createElementAndLayout<KZ::GUIImage>(record);
    };
    // The two bands fill the 40 pixels of rowHeight, 30 above 10, and stop 16 short of the right
    // end: in a row 520 wide they end at 504, where the 5 wide edge strip begins.
    image(WidgetPictures::rowTop, rowId, 1, d, [](auto r) { return juce::Rectangle<int>(0, 0, r.getWidth() - 16, 30); });
    image(WidgetPictures::rowBottom, rowId, 1, d, [](auto r) { return juce::Rectangle<int>(0, 30, r.getWidth() - 16, 10); });
    image(WidgetPictures::rowEdge, rowId, 1, d,
          [](auto r) { return juce::Rectangle<int>(r.getWidth() - 16, 0, 5, 40); });

    KZ::LabelDescription number;
    number.id = rowId + "num";
    number.parent = rowId;
    number.depth = d + 1;
    number.layout = [](int, const Anchors&) { return juce::Rectangle<int>(10, 10, 40, 20); };
    number.lines = { "" };
    number.textColour = KZ::Palette::accent;
    number.setup = [row](KZ::GUILabel& l) {
        l.setJustification(juce::Justification::right);
        l.setTextureKey("rowNum" + juce::String(row));
    };
    editor.createElementAndLayout<KZ::GUILabel>(number);

    KZ::TextFieldDescription name;
    name.id = rowId + "name";
    name.parent = rowId;
    name.depth = d + 2;
    name.layout = [](int, const Anchors&) { return juce::Rectangle<int>(135, 10, 150, 20); };
    name.textures = { { "blabels", { 0, 0, 300, 40 }, 0 } };
    // A row made again (every list refresh) finds its field's atlas area kept.
    name.textureKey = "snapshotname" + juce::String(row);
    name.maxLength = maxNameLength;
    name.setup = [this, rowId](KZ::GUITextField& field) {
        WidgetDialogs::showOnlyText(field.textEditor, KZ::Palette::accent);
        // Only what the user typed renames; the list's own texts come back as refreshes.
        field.editingEnded.connect(this, [this, rowId, &field] {
            const int row = rowShownBy(rowId);
            if (row >= 0)
                renameSnapshot(row, field.getLastCommittedText());
        });
    };
    editor.createElementAndLayout<KZ::GUITextField>(name);

    // The name's frame is laid out against the field and not the row: a field 150 wide is split
    // into 5 + 140 + 5. The middle's width is held at 0 for fields narrower than 10.
    const juce::String nameId = rowId + "name";
    image(WidgetPictures::nameLeft, nameId, 0, d + 1,
          [](auto r) { return juce::Rectangle<int>(r.getX(), r.getY(), 5, r.getHeight()); });
    image(WidgetPictures::nameMiddle, nameId, 0, d + 1, [](auto r) {
        return juce::Rectangle<int>(r.getX() + 5, r.getY(), std::max(0, r.getWidth() - 10), r.getHeight());
    });
    image(WidgetPictures::nameRight, nameId, 0, d + 1,
          [](auto r) { return juce::Rectangle<int>(r.getRight() - 5, r.getY(), 5, r.getHeight()); });

    KZ::ButtonDescription copy;
    copy.id = rowId + "copyfrom";
    copy.parent = rowId;
    copy.depth = d + 9;
    copy.layout = [](int, const Anchors&) { return juce::Rectangle<int>(400, 10, 107, 20); };
    copy.textures = { { "gui", WidgetPictures::copyFrom.region, 1 } };
    copy.frameCount = 1;
    copy.setup = [this, rowId](KZ::GUIButton& button) {
        button.clicked.connect(this, [this, rowId](const juce::MouseEvent&) {
            const int row = rowShownBy(rowId);
            if (row >= 0)
                copyIntoSelected(row);
        });
        button.setHint({ -40, -30, 270, 40 }, "hlabels",
                       { "Copies the reverb settings from the selected", "snapshot to this one." }, {});
    };
    editor.createElementAndLayout<KZ::GUIButton>(copy);
}

void SnapshotListWidget::refreshRow(int row, const KZ::ElementDescription& rowDescription)
{
    const auto& rowId = rowDescription.id;
    // Recorded before the elements are filled, so the row's handlers resolve to this snapshot from
    // here on.
    shownRows[rowId] = row;
    const bool selected = isRowSelected(row);
    for (const auto* suffix : backgroundSuffixes)
        if (auto* image = dynamic_cast<KZ::GUIImage*>(editor.findElement(rowId + suffix)))
            image->setAlpha(selected ? 1.0f : 0.5f);
    if (auto* field = dynamic_cast<KZ::GUITextField*>(editor.findElement(rowId + "name")))
        field->setText(snapshots.getSnapshotName(row));
    // Rows count from 0 and the label from 1: row 0 reads "1 :".
    if (auto* number = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + "num")))
        number->setText({ juce::String(row + 1) + " :" }, true);
}

void SnapshotListWidget::setRowSelected(int row, bool selected)
{
    // A snapshot cannot be deselected: the list box's deselections are ignored.
    if (! selected || row < 0 || row >= getNumRows())
        return;
    // Read before the selection moves: afterwards the manager reports the new row, and the old
    // one, which has to be dimmed, would be lost.
    const int previous = snapshots.getSelectedSnapshot();
    snapshots.selectSnapshot(row);
    if (auto* list = findList(); list != nullptr && previous != row)
        list->updateRow(previous);
}

void SnapshotListWidget::copyIntoSelected(int row)
{
    if (row >= 0 && row < getNumRows())
        snapshots.copySnapshotToCurrent(row);
}

// An unchanged name is turned away before the manager is called, so leaving a field without an
// edit changes nothing. Longer names are cut: 25 characters keep their first 20.
void SnapshotListWidget::renameSnapshot(int row, const juce::String& name)
{
    if (row < 0 || row >= getNumRows() || name == snapshots.getSnapshotName(row))
        return;
    snapshots.setSnapshotName(row, name.substring(0, maxNameLength));
}

void SnapshotListWidget::deleteSelectedSnapshot()
{
    const int count = getNumRows();
    // The last snapshot is kept, so this method cannot empty the list.
    if (count <= 1)
        return;
    // The cap holds the index within the count read above: with 3 snapshots and a reported
    // selection of 3, index 2 is deleted.
    snapshots.deleteSnapshot(std::min(snapshots.getSelectedSnapshot(), count - 1));
    refreshList();
}

void SnapshotListWidget::storeSnapshot()
{
    snapshots.storeSnapshot(snapshots.getSelectedSnapshot());
}

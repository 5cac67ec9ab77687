#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIListBox.h"

#include <map>

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;
class SnapshotManager;

// The rows of "listBox_snapshots": one per snapshot, with its number, an
// editable name (at most 20 characters) and a button that copies that
// snapshot over the live one; the selected snapshot is lit. The snapshots
// themselves live in the processor's SnapshotManager. Message thread only.
class SnapshotListWidget : public KZ::GUIListBoxModel, public KZ::Receiver
{
public:
    static constexpr int rowHeight = 40;
    static constexpr int rowStep = 42;
    static constexpr int maxNameLength = 20;

    SnapshotListWidget(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~SnapshotListWidget() override;

    void refreshList();
    // Per editor frame: automation may move the selection on any thread, so
    // the lit row follows it here rather than from the manager's signal.
    void followSelection();
    void deleteSelectedSnapshot();
    void storeSnapshot();
    void copyIntoSelected(int row);
    void renameSnapshot(int row, const juce::String& name);

    int getNumRows() override;
    int getRowHeight(int) override { return rowHeight; }
    int getRowPosition(int row, int, const std::vector<const KZ::AlignerReference*>&) override { return rowStep * row; }
    bool isRowSelected(int row) override;
    void createRowContent(int row, const KZ::ElementDescription& rowDescription, int layer) override;
    void refreshRow(int row, const KZ::ElementDescription& rowDescription) override;
    void setRowSelected(int row, bool selected) override;

private:
    KZ::GUIListBox* findList() const;
    // The row a row element shows now (elements move to other rows as the list scrolls); -1: none.
    int rowShownBy(const juce::String& rowElementId) const;

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    SnapshotManager& snapshots;
    std::map<juce::String, int> shownRows;
    int shownSelection = 0;
};

#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIDescription.h"
#include "framework/gui/GUIListBox.h"
#include "plugin/editor/sources/SourcesDialogIds.h"

#include <map>
#include <memory>
#include <vector>

namespace KZ
{
class GUIChannelAssignment;
class GUIComboBox;
class GUIDialogWindow;
class GUIListBox;
class GUILabel;
class PluginEditorCommons;
} // namespace KZ
class PluginProcessor;
class SourcesManager;

// The batch "Sources Setup" dialog: one row per source of the source model,
// where sources are added, removed and renamed and each gets its object
// count, speaker layout, positioning reference, colour and (through the
// channel assignment dialog) its inputs. It holds no source data: rows read
// the model when they are refreshed and edits go straight into it. It is
// also the list model of the dialog's list. Message thread only.
class SourcesSetup : public KZ::GUIListBoxModel, public KZ::Receiver
{
public:
    static constexpr const char* dialogId = SourcesSetupIds::dialog;
    static constexpr const char* listId = SourcesSetupIds::list;
    static constexpr const char* assignmentId = SourcesSetupIds::assignment;
    static constexpr const char* gridId = SourcesSetupIds::assignmentGrid;
    static constexpr const char* maxObjectsId = SourcesSetupIds::maxObjects;
    static constexpr int rowHeight = 64;

    SourcesSetup(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~SourcesSetup() override;

    // Opens the dialog (nothing when it is open already).
    void show();

    // The sources page listens to these: the dialog sits below it.
    // Emitted as the dialog is asked to open.
    KZ::Sender<> opening;
    // A layout loaded into a source changed its objects.
    KZ::Sender<int> sourceObjectsChanged;
    // "Maximum of Objects reached".
    void showMaxObjectsDialog();

    // The dialog's buttons.
    void addSource();
    // Never the last remaining source: the rest of the plug-in needs source 0.
    void removeSelectedSources();

    // A row's edits; each rereads the model, so a stale row index does nothing.
    void renameSource(int source, const juce::String& name);
    // Clamped to 1 and to what the other sources leave of the object limit.
    void setObjectCount(int source, int count);
    void setPositioning(int source, bool relativeToListener);
    void setFollowsOrientation(int source, bool follows);
    void setColour(int source, juce::Colour colour);
    void chooseSourceFormat(int source, const juce::String& buttonId);
    void saveSourceFormat(int source);

    // The channel assignment dialog of one source.
    void showChannelAssignment(int source);
    // Its input choice: 0 the plug-in's inputs, i the i-th connected send.
    void chooseInput(int itemIndex);
    int getAssignedSource() const noexcept { return assignedSource; }

    const std::vector<int>& getSelectedRows() const noexcept { return selectedRows; }
    // The row element that shows `row` (empty when none does).
    juce::String rowElementOf(int row) const;

    // GUIListBoxModel
    int getNumRows() override;
    int getRowHeight(int) override { return rowHeight; }
    int getRowPosition(int row, int, const std::vector<const KZ::AlignerReference*>&) override { return row * rowHeight; }
    bool isRowSelected(int row) override;
    void createRowContent(int row, const KZ::ElementDescription& rowDescription, int depth) override;
    void refreshRow(int row, const KZ::ElementDescription& rowDescription) override;
    void setRowSelected(int row, bool selected) override;

private:
    SourcesManager& sources() const;
    KZ::GUIListBox* findList(const char* id) const;
    void rebuildList(const char* id) const;
    void refreshRows();
    // The row a row element shows now, -1 when none.
    int rowShownBy(const juce::String& rowElementId) const;
    // 1-based place of the source's send in the link's list, 0 for none.
    int linkedSendOf(int source) const;

    // The channel assignment's handlers.
    void refreshInputChoices();
    void updateAssignmentControls();
    // The panel's notices: the send that feeds the source, or that no input is left.
    void updateAssignmentNotices();
    void setupInputHint(KZ::GUILabel& label, int input);
    void renameObject(int object, const juce::String& name);
    KZ::GUIComboBox* findInputChoice() const;

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    // In the order they were selected, without duplicates.
    std::vector<int> selectedRows;
    // Row element id to the row it shows.
    std::map<juce::String, int> shownRows;
    int assignedSource = -1;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

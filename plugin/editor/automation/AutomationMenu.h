#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIListBox.h"

#include <juce_core/juce_core.h>

#include <memory>

struct MainPageContext;
class AutomationLaneSetup;
class AutomationValueDialog;

// The editor's automation lanes as the pages use them: the model of
// "listBox_automation" (one row per lane group: number, name, category, host
// slots and a setup button), the controls' requests to put a parameter on
// automation, and the lane dialogs it opens. One per editor; message thread only.
class AutomationMenu : public KZ::Receiver, public KZ::GUIListBoxModel
{
public:
    static constexpr int rowHeight = 40;
    static constexpr int rowStep = 42;
    static constexpr int maxNameLength = 15;

    explicit AutomationMenu(MainPageContext& pages);
    ~AutomationMenu() override;

    // Once the elements exist: becomes the model of "listBox_automation" and
    // follows the automation manager's lane changes.
    void connect();

    // Alt-press on an automatable control: puts the parameter (known to the
    // automation manager by this name) on a new lane group and tells the user
    // the outcome; with `wholeSourcesOnly` only completely selected sources count.
    void requestParameterAutomation(const juce::String& parameterName, bool wholeSourcesOnly);

    // Removes the lane group of the selected row, if any.
    void removeSelectedLane();

    // Opens the setup dialog of lane group `lane`, replacing one already open.
    void showLaneSetup(int lane);
    AutomationLaneSetup* getLaneSetup() const noexcept { return laneSetup.get(); }
    // Opens the value adjustment dialog of lane group `lane`; refused (false)
    // for a lane it cannot show: no host slot, no rows or more than three.
    bool showValueDialog(int lane);
    AutomationValueDialog* getValueDialog() const noexcept { return valueDialog.get(); }

    int getNumRows() override;
    int getRowHeight(int) override { return rowHeight; }
    int getRowPosition(int row, int, const std::vector<const KZ::AlignerReference*>&) override { return rowStep * row; }
    bool isRowSelected(int row) override { return row == selectedRow; }
    void createRowContent(int row, const KZ::ElementDescription& rowDescription, int layer) override;
    void refreshRow(int row, const KZ::ElementDescription& rowDescription) override;
    void backgroundClicked(const juce::MouseEvent&) override;
    void setRowSelected(int row, bool selected) override { selectedRow = selected ? row : -1; }

    // The alerts' texts, for the requests and their tests.
    static const juce::StringArray& alreadyAutomatedLines();
    static const juce::StringArray& wholeSourcesLines();
    static const juce::StringArray& acceptedLines();

private:
    KZ::GUIListBox* findList() const;
    bool selectionAllowsRequest(bool wholeSourcesOnly) const;
    void showAlert(const juce::String& windowId, const juce::String& labelId, const juce::StringArray& lines);
    void lanesChanged();
    // The lane a row element shows now (elements move to other rows as the list scrolls); -1: none.
    int laneShownBy(const juce::String& rowElementId) const;

    MainPageContext& pages;
    int selectedRow = -1;
    std::map<juce::String, int> shownRows;
    std::unique_ptr<AutomationLaneSetup> laneSetup;
    std::unique_ptr<AutomationValueDialog> valueDialog;
    // Which opening each dialog is, so a late close cannot take a newer one.
    int dialogsOpened = 0;
    int laneSetupOpened = 0;
    int valueDialogOpened = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

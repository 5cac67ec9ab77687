#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIListBox.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/model/AutomationManager.h"

struct MainPageContext;

// The two lists of the lane group setup dialog: parameter tuples, one per row,
// read from the automation manager whenever the list asks. Single selection.
class AutomationParameterListBase : public KZ::Receiver, public KZ::GUIListBoxModel
{
public:
    static constexpr int rowHeight = 63;

    explicit AutomationParameterListBase(MainPageContext& pages);
    ~AutomationParameterListBase() override;

    void setLaneIndex(int lane) noexcept { laneIndex = lane; }
    int getLaneIndex() const noexcept { return laneIndex; }
    int getSelectedRow() const noexcept { return selectedRow; }

    // The tuples the rows show, in row order.
    virtual ParameterGroup getTuples() const = 0;

    int getNumRows() override;
    int getRowHeight(int) override { return rowHeight; }
    int getRowPosition(int row, int, const std::vector<const KZ::AlignerReference*>&) override { return rowHeight * row; }
    bool isRowSelected(int row) override { return row == selectedRow; }
    void createRowContent(int row, const KZ::ElementDescription& rowDescription, int layer) override;
    void refreshRow(int row, const KZ::ElementDescription& rowDescription) override;
    void backgroundClicked(const juce::MouseEvent&) override;
    void setRowSelected(int row, bool selected) override { selectedRow = selected ? row : -1; }

protected:
    bool laneExists() const;
    virtual const char* listId() const = 0;

    MainPageContext& pages;
    int laneIndex = -1;
    int selectedRow = -1;
};

// "listBox_automationParametersAvailable": the tuples that may still join the
// lane group, of the category the dialog's category box shows.
class AutomationParameterAvailableList : public AutomationParameterListBase
{
public:
    using AutomationParameterListBase::AutomationParameterListBase;
    ParameterGroup getTuples() const override;

private:
    const char* listId() const override { return AutomationGroupIds::automationParametersAvailableList; }
};

// "listBox_automationParametersInLane": the lane group's members, in the order they were added.
class LaneMemberList : public AutomationParameterListBase
{
public:
    using AutomationParameterListBase::AutomationParameterListBase;
    ParameterGroup getTuples() const override;

private:
    const char* listId() const override { return AutomationGroupIds::automationParametersInLaneList; }
};

#pragma once

#include "framework/core/Signals.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

struct MainPageContext;
class AutomationManager;

// "Parameter Automation Adjustment": one knob per host slot of a lane group,
// which sets that slot's value while the lane's members keep theirs (the lane
// takes the change into its offsets). Serves lanes of one to three rows on a
// host slot; closes itself when its lane group goes. Message thread only.
class AutomationValueDialog : public KZ::Receiver
{
public:
    static constexpr const char* windowId = "dialogWindow_automView";
    static constexpr int maxColumns = 3;

    AutomationValueDialog(MainPageContext& pages, int lane);
    ~AutomationValueDialog() override;

    // Whether lane `lane` has what the dialog shows: a host slot and one to three rows inside the bank.
    static bool canShow(const AutomationManager& automation, int lane);
    // The left edge of column `column` of `columns`.
    static int columnX(int columns, int column);
    // Decimal places of the value fields for a lane's parameter group name.
    static int decimalsFor(const juce::String& groupName);

    int getLaneIndex() const noexcept { return laneIndex; }
    void close();

    // Called once the window element is gone; the owner deletes this dialog then.
    std::function<void(AutomationValueDialog*)> closed;

private:
    bool laneStillFits() const;
    void addColumn(int column, int columns, int firstSlot);

    MainPageContext& pages;
    const int laneIndex;
    const int firstSlot;
    const int rows;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

#pragma once

#include "framework/core/Signals.h"
#include "plugin/editor/automation/AutomationParameterLists.h"

#include <functional>
#include <memory>
#include <vector>

struct MainPageContext;

// The "Automation Lane Group Setup" dialog of one lane group: its parameter
// category, its members (moved between the available list and the lane's
// list) and its host slot range. Every edit goes to the model at once; OK,
// the close button and Escape only close the window. Follows lane changes made
// elsewhere while it is open, and closes itself when its lane group goes.
// Message thread only.
class AutomationLaneSetup : public KZ::Receiver
{
public:
    static constexpr const char* windowId = "dialogWindow_lanesetup";

    AutomationLaneSetup(MainPageContext& pages, int lane);
    ~AutomationLaneSetup() override;

    void refresh();
    int getCategoryItemIndex() const;
    void setHostParameterIndex(int position);
    void addSelectedParameters();
    void removeSelectedParameters();
    // Posts the removal of the window (and so of this dialog).
    void close();

    int getLaneIndex() const noexcept { return laneIndex; }
    const std::vector<int>& getStartSlots() const noexcept { return startSlots; }
    AutomationParameterAvailableList& getAvailableList() noexcept { return available; }
    LaneMemberList& getMemberList() noexcept { return members; }

    // Called once the window element is gone; the owner deletes this dialog then.
    std::function<void(AutomationLaneSetup*)> closed;

private:
    bool laneExists() const;
    void createElements();
    void markChanged();
    // The tuple selected in list `listId` (shown by `model`) goes to `move`; nothing without a selection.
    void moveSelected(const char* listId, AutomationParameterListBase& model,
                      const std::function<void(const std::vector<AutomatableParameter*>&)>& move);

    MainPageContext& pages;
    const int laneIndex;
    LaneMemberList members;
    AutomationParameterAvailableList available;
    std::vector<int> startSlots;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

#pragma once

#include "framework/gui/GUIElement.h"

#include <map>
#include <memory>

namespace KZ
{
class GUIViewport;

// What a list box shows, implemented by the pages: the rows' count, geometry,
// content and selection. Row positions grow with the row index.
class GUIListBoxModel
{
public:
    virtual ~GUIListBoxModel() = default;
    virtual int getNumRows() = 0;
    virtual int getRowHeight(int row) = 0;
    // The row's top edge on the list's canvas.
    virtual int getRowPosition(int row, int part, const std::vector<const AlignerReference*>& anchors) = 0;
    virtual bool isRowSelected(int row) = 0;
    // Whether clicks may select the row.
    virtual bool canSelectRow(int) { return true; }
    // Creates the elements of a new row element as its children (parent id: the
    // row's id); the row element may later show other rows, see refreshRow.
    virtual void createRowContent(int row, const ElementDescription& rowDescription, int layer) = 0;
    // Brings the row element's content up to date for `row`'s data and selection.
    virtual void refreshRow(int row, const ElementDescription& rowDescription) = 0;
    // A press on the list's empty area.
    virtual void backgroundClicked(const juce::MouseEvent&) {}
    virtual void setRowSelected(int row, bool selected) = 0;
};

// A vertical scrolling list whose rows are group elements filled by the model.
// It draws nothing itself: its inner viewport "listboxviewport_" + id is a
// sibling element, and the row groups are children of that viewport's canvas.
// Only the rows in and near the visible area have a row element; elements are
// handed on to other rows as the list scrolls and removed when the list
// shrinks, so a long list costs what its window shows. A row element is named
// the viewport's id followed by its number, which is the row's number until
// the list scrolls past its first screen (getRowElementId tells). Message
// thread only.
class GUIListBox : public GUIElement
{
public:
    GUIListBox(const ListBoxDescription& description, PluginEditorCommons* editor);
    ~GUIListBox() override;

    void setModel(GUIListBoxModel* newModel);
    GUIListBoxModel* getModel() const noexcept { return model; }
    // Rebuilds the rows now from the model.
    void updateContent();
    // Deselects every row and refreshes the rows shown.
    void clearSelection();
    // Clears a selection the row may not have, then refreshes it when it is shown.
    void updateRow(int row);
    // -1 without a model, rows or selection.
    int getFirstSelectedRow();
    void setRowsInteractive(bool interactive, bool includeRowContent);

    // The id of the element showing `row`, empty while the row has none.
    juce::String getRowElementId(int row) const;
    // How many row elements exist.
    int getNumRowElements() const noexcept { return static_cast<int>(slots.size()); }
    const juce::String& getViewportId() const noexcept { return viewportDescription.id; }
    GUIViewport* getInnerViewport() const;

    juce::Rectangle<int> getBounds() const override;
    void layout() override { laidOut = true; }
    void frameTick() override;
    void setInteractive(bool interactive) override { setRowsInteractive(interactive, false); }
    void setVisible(bool visible, int fadeMs) override;
    bool isVisible() const override;
    void initialise() override {}
    void fade(bool, int) override {}

    const juce::String painterName;
    const bool multipleSelection;

private:
    // What the row elements' layout rules read; outlives the list box, since
    // the rows are elements of their own.
    struct Shared
    {
        GUIListBoxModel* model = nullptr;
        std::map<int, int> rowOfSlot;
    };
    struct Slot
    {
        GroupDescription description;
        int row = -1;
    };

    // Gives row elements to the rows in the window and takes them from the
    // rest; refreshes every shown row with `all`, else only rows that just got one.
    void syncRows(bool all);
    // First and one-past-last row to hold an element.
    std::pair<int, int> wantedRows(int count);
    GroupDescription makeSlotDescription(int slot) const;
    void rowClicked(int slot, const juce::MouseEvent& event);
    void placeSlot(int slot);

    ViewportDescription viewportDescription;
    GUIListBoxModel* model = nullptr;
    bool contentChanged = true;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::map<int, Slot> slots;
    std::map<int, int> slotOfRow;
    std::pair<int, int> shownRange { 0, 0 };
    // The viewport's scroll position and height at the last sync.
    std::pair<int, int> lastWindow { -1, -1 };
    // Keeps the canvas as tall as the whole list, so it scrolls over rows that have no element.
    juce::Component extent;
};
} // namespace KZ

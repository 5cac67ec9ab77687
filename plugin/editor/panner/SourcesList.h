#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIListBox.h"

#include <map>

namespace KZ
{
class GUIListBox;
}
struct MainPageContext;

// The rows of "listBox_sources": one per source, with its colour, name, a
// meter of its objects and the mute, solo, hide, view-only and setup
// buttons. Clicking rows selects whole sources in the panner manager. The
// list keeps no copy of the models: rows follow the sources manager, the
// panner manager and the sources view whenever one of them signals, and the
// names and colours once per editor frame. Message thread only.
class SourcesList : public KZ::GUIListBoxModel, public KZ::Receiver
{
public:
    static constexpr int rowHeight = 83;

    // Becomes the model of "listBox_sources" when the list box exists.
    explicit SourcesList(MainPageContext& pages);
    ~SourcesList() override;

    // Rebuilds the rows from the models.
    void refreshList();
    // After the source's objects changed (a layout loaded into it): an open
    // setup dialog's count follows without notification, then the rows and
    // that dialog come up to date.
    void refreshSourceObjects(int source);
    // Per editor frame: names (a send may rename its source) and colours.
    void followModels();

    int getNumRows() override;
    int getRowHeight(int) override { return rowHeight; }
    int getRowPosition(int row, int, const std::vector<const KZ::AlignerReference*>&) override
    {
        return rowHeight * row;
    }
    bool isRowSelected(int row) override;
    // Rows of the other positioning mode, and every row in automation write mode, cannot be selected.
    bool canSelectRow(int row) override;
    void createRowContent(int row, const KZ::ElementDescription& rowDescription, int layer) override;
    void refreshRow(int row, const KZ::ElementDescription& rowDescription) override;
    void setRowSelected(int row, bool selected) override;

    // The row meter's bounds in the row: part 0 the whole meter, 2c + 1 the
    // bar of object c and 2c + 2 its over light, for n objects. Up to nine
    // objects the bars lie across; more stand side by side, in two rows from 162.
    static juce::Rectangle<int> meterPart(int n, int part);
    static bool meterBarsLieAcross(int n) noexcept { return n <= 9; }
    // A peak (linear) as the meter's 0..1 level: -60 dB and below is 0.
    static float meterLevel(float peak);

    // The row shown by a row element now (elements move to other rows as the list scrolls); -1: none.
    int rowShownBy(const juce::String& rowElementId) const;

private:
    KZ::GUIListBox* findList() const;
    void toggleSwitch(int row, bool solo, bool on, const juce::MouseEvent& event);
    // In automation write mode: the chosen lane's host parameter carries the switch.
    bool writeSwitchToLane(bool on);
    bool acceptsSwitchClicks(int row, const juce::String& id) const;
    void refreshNameAndColour(int row, const juce::String& rowId);

    MainPageContext& pages;
    std::map<juce::String, int> shownRows;
    // What each row element shows now, so the per-frame pass changes only what moved.
    struct Shown
    {
        juce::String name;
        juce::uint32 colour = 0;
    };
    std::map<juce::String, Shown> shownContent;
};

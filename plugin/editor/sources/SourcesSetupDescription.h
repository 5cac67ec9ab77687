#pragma once

#include "framework/gui/GUIDescription.h"

#include <vector>

// The "Sources Setup" dialog's elements, its rows' and its "Maximum of
// Objects reached" notice's: ids, layouts, pictures, texts and hints, in the
// order the dialog makes them, with no behaviour. The dialog adds the value
// sources and reactions (SourcesSetup.cpp).
namespace SourcesSetupDescription
{
// Inside the editor's default width (1115), with the rows' controls inside its list.
inline constexpr int dialogWidth = 1090;
inline constexpr juce::Point<int> size { dialogWidth, 750 };
inline constexpr const char* title = "Sources Setup";
extern const juce::Colour background;
extern const juce::Colour labelColour;
extern const juce::Colour fieldColour;

// A rounded panel the dialogs' controls sit on, painted over its whole element.
KZ::DrawingDescription roundedBack(const juce::String& id, const juce::String& parent, int depth,
                                   juce::Rectangle<int> area, juce::Colour colour);

// A channel assignment grid of the sources dialogs, scrolling both ways: its
// parts are the whole, the input numbers, the objects and the tick boxes.
KZ::ChannelAssignmentDescription channelGrid(const juce::String& id, const juce::String& parent,
                                             juce::Rectangle<int> whole, juce::Rectangle<int> inputs,
                                             juce::Rectangle<int> objects, juce::Rectangle<int> ticks);

struct Dialog
{
    // Add, remove, assign all: the behaviour connects their clicks.
    KZ::ButtonDescription sourceAdd, sourceRemove, autoAssignAll;
    KZ::DrawingDescription back;
    // The behaviour is the list's model.
    KZ::ListBoxDescription list;
};
Dialog dialog();

inline constexpr juce::Point<int> maxObjectsSize { 520, 80 };
inline constexpr const char* maxObjectsTitle = "Maximum of Objects reached";
extern const juce::Colour maxObjectsBackground;
// The notice names the limit.
KZ::TextFieldDescription maxObjectsText(int limit);

inline constexpr juce::Point<int> assignmentSize { 800, 480 };
inline constexpr const char* assignmentTitle = "Channel Assignment";
extern const juce::Colour assignmentBackground;

// The channel assignment dialog of one source.
struct Assignment
{
    // "Source: " and the source's name.
    KZ::LabelDescription name;
    KZ::LabelDescription inputLabel;
    KZ::ComboBoxDescription input;
    KZ::DrawingDescription back;
    KZ::ButtonDescription autoAssign;
    KZ::ChannelAssignmentDescription grid;
    // What the panel says where the grid cannot help: a send feeds the
    // source (the grid is hidden), or no input is left for its objects.
    KZ::LabelDescription sendNotice, fullNotice;
};
Assignment assignment(const juce::String& sourceName);

// One row of the list, under the row element `rowId`, from `depth` up.
struct Row
{
    // The row's bands, the selection tint and the colour strip take no presses.
    std::vector<KZ::ImageDescription> bands;
    KZ::ColourOverlayDescription selection, colourStrip;
    KZ::LabelDescription number, nameLabel;
    KZ::DrawingDescription nameBack;
    KZ::TextFieldDescription name;
    KZ::LabelDescription countLabel;
    KZ::ButtonDescription objectAdd, objectRemove;
    KZ::DrawingDescription countBack;
    KZ::SliderDescription count;
    KZ::ButtonDescription assign, loadLayout, saveLayout;
    KZ::LabelDescription positioningLabel;
    KZ::ComboBoxDescription positioning, listenerDirection;
    KZ::ColourSelectorDescription colour;
};
Row row(const juce::String& rowId, int depth);
} // namespace SourcesSetupDescription

#pragma once

#include "framework/gui/GUIDescription.h"

#include <vector>

// The "Source Setup" dialog's elements: ids, layouts, pictures, texts and
// hints, row by row in the order the dialog makes them, with no behaviour.
// The dialog adds the value sources and reactions (SourceSetupDialog.cpp).
namespace SourceSetupDialogDescription
{
inline constexpr juce::Point<int> size { 520, 420 };
inline constexpr const char* title = "Source Setup";
extern const juce::Colour background;
extern const juce::Colour textColour;

// The count slider's mapping: count 1..256 over proportion 0..1.
float countToProportion(int part, float count);
float proportionToCount(int part, float proportion);

struct NameRow
{
    KZ::LabelDescription label;
    std::vector<KZ::ImageDescription> frame;
    KZ::TextFieldDescription field;
};
NameRow nameRow();

struct InputRow
{
    KZ::LabelDescription label;
    KZ::ComboBoxDescription choice;
};
InputRow inputRow();

struct ObjectRows
{
    KZ::LabelDescription label;
    KZ::SliderDescription count;
    KZ::DrawingDescription countBack;
    // The add and remove buttons, the layout menu and the layout save.
    KZ::ButtonDescription addObject, removeObject, layoutMenu, layoutSave;
};
ObjectRows objectRows();

struct Grid
{
    KZ::DrawingDescription back;
    KZ::ButtonDescription autoAssign;
    KZ::ChannelAssignmentDescription grid;
    // In the grid's place while a send feeds the source: which send it is.
    KZ::LabelDescription sendNotice;
};
Grid grid();

struct PositioningRow
{
    KZ::LabelDescription label;
    KZ::ComboBoxDescription positioning;
    KZ::ComboBoxDescription listenerDirection;
};
PositioningRow positioningRow();

KZ::ColourSelectorDescription colourRow();
} // namespace SourceSetupDialogDescription

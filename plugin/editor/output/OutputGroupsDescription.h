#pragma once

#include "framework/gui/GUIDescription.h"
#include "framework/gui/Palette.h"

#include <functional>
#include <memory>

// The reverb page's routing and meter groups: ids, layouts and picture cuts,
// with no behaviour (the picture generator reads the cuts from here too).
namespace OutputGroupsDescription
{
inline const juce::Colour textColour = KZ::Palette::accent;
inline const juce::Colour captionColour { 0xff68d0ff };

// What the meter group's layouts depend on; unset answers false.
struct MeterLayoutFlags
{
    std::function<bool()> classic;    // Classic mode: the input-format row shows
    std::function<bool()> binaural;   // a binaural mode is on: its two meters show
    std::function<bool()> registered; // linked to the MPEG-H program: the instance-name row shows
    std::function<int()> outputChannels; // the output layout's channels, one meter each
};

void appendRoutingGroup(KZ::GUIDescription& description);
void appendMeterGroup(KZ::GUIDescription& description, std::shared_ptr<const MeterLayoutFlags> flags = {});

// A label of the groups: one cell of `cellWidth` atlas pixels in "blabels"
// (none when 0); justification < 0 keeps the label's default.
void appendLabel(KZ::GUIDescription& description, const char* id, const char* parent, int depth, KZ::LayoutRule layout,
                 int cellWidth, std::vector<juce::String> lines, juce::Colour colour, int justification = -1,
                 std::vector<juce::String> references = {});

// The three images (frameStem + "_1" to "_3") framing a text field: at row y,
// or (y < 0) yOffset below the field's top.
void appendFieldFrame(KZ::GUIDescription& description, const juce::String& fieldId, const juce::String& frameStem,
                      const char* parent, int y, int yOffset);

// The output meters' parts inside an area of size `area` (0: the whole, 2i + 1:
// bar i, 2i + 2: its over strip) for n channels.
juce::Rectangle<int> outputMeterPart(int part, int n, juce::Rectangle<int> area, bool classic, bool binaural,
                                     bool registered);
// The two binaural meters' parts beside the output meters' area `outputs`.
juce::Rectangle<int> binauralMeterPart(int part, juce::Rectangle<int> area, juce::Rectangle<int> outputs, bool classic,
                                       bool registered);
} // namespace OutputGroupsDescription

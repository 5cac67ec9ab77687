#pragma once

#include "framework/gui/GUIDescription.h"

#include <functional>
#include <vector>

class OutputChannelLayoutManager;

namespace KZ
{
class GUIButton;
class GUIImage;
class GUILabel;
class GUITextField;
} // namespace KZ

// What the routing and meter builders share: the set-ups of the format
// selectors and text fields.
namespace OutputRecords
{

// The format selector's chevron, drawn into the label atlas.
void drawChevron(KZ::GUIImage& image);
// A format selector: its picture as a frame around a transparent centre, the caption left.
void setUpSelectorButton(KZ::GUIButton& button, bool captionColoured);
// The output layout's name as the format selectors show it: the layout file
// in use, or before any file loaded the built-in stereo layout, which is what
// the default file holds.
juce::String outputLayoutName(OutputChannelLayoutManager& output);
// What the format selectors show for a layout changed since its file.
inline const char* const customLayoutName = "Custom";
// Keeps a format label on the output layout's name as it loads, saves and is edited.
void followOutputLayoutName(KZ::GUILabel& label, OutputChannelLayoutManager& output, std::function<void()> changed);
// Transparent ground and outline, the page's text colour.
void setFieldLook(KZ::GUITextField& field, juce::Justification justification);
} // namespace OutputRecords

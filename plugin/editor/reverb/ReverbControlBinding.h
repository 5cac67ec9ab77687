#pragma once

#include "framework/gui/ControlAttachment.h"
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIDescription.h"
#include "plugin/editor/output/OutputRecords.h"

#include <vector>

namespace KZ
{
class GUIButton;
class GUISlider;
} // namespace KZ
struct MainPageContext;

// What the reverb page's controls share: the look of their value texts and
// hints, and the bindings their attachments take: host gestures and
// automation requests of the parameters they edit (known to the automation
// manager by these identifiers), and the room parameters' values.
namespace ReverbControlBinding
{
// The record of that id among those a builder just appended, or null.
using KZ::DescriptionBuilding::findRecord;

// Value text in the page's blue on a transparent field.
void setValueTextColours(KZ::GUISlider& slider);
void setHint(KZ::GUISlider& slider, juce::Rectangle<int> box, std::vector<juce::String> lines);
void setHint(KZ::GUIButton& button, juce::Rectangle<int> box, std::vector<juce::String> lines);

// The host gestures of the parameters `ids` names (asked at each press and
// release, so a selection made between them counts) and the Alt-press's
// offer of `automationId` for automation; the value is the caller's to add.
KZ::ControlBinding hostBinding(MainPageContext& pages, std::function<std::vector<juce::String>()> ids,
                               std::function<juce::String()> automationId);
// Room parameter `room` of the engine through the reverb manager, known to
// the host and the automation manager as `id`. Without host gestures an
// Alt-press still offers it for automation.
KZ::ControlBinding roomBinding(MainPageContext& pages, int room, const juce::String& id, bool hostGestures = true);
} // namespace ReverbControlBinding

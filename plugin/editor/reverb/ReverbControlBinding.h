#pragma once

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUIDescription.h"
#include "plugin/editor/output/OutputRecords.h"

#include <vector>

namespace KZ
{
class GUIButton;
class GUISlider;
} // namespace KZ
class AutomatableParameter;
struct MainPageContext;

// What the reverb page's controls share: the look of their value texts and
// hints, and the host gestures and automation requests of the parameters
// they edit (known to the automation manager by these identifiers).
namespace ReverbControlBinding
{
// The record of that id among those a builder just appended, or null.
using KZ::DescriptionBuilding::findRecord;

// Value text in the page's blue on a transparent field.
void setValueTextColours(KZ::GUISlider& slider);
void setHint(KZ::GUISlider& slider, juce::Rectangle<int> box, std::vector<juce::String> lines);
void setHint(KZ::GUIButton& button, juce::Rectangle<int> box, std::vector<juce::String> lines);

AutomatableParameter* findParameter(MainPageContext& pages, const juce::String& id);
// Opens (closes) the host gesture of every identifier found that is attached to a host parameter.
void beginGestures(MainPageContext& pages, const std::vector<juce::String>& ids);
void endGestures(MainPageContext& pages, const std::vector<juce::String>& ids);
// An Alt-press offers the parameter for automation.
bool isAltPress(const juce::MouseEvent& e);
void requestAutomation(MainPageContext& pages, const juce::String& id);

// A knob or fader's press opens the gestures of `ids` (and with Alt offers
// `automationId`), its release closes them; `ids` is asked at each event.
void bindGestures(KZ::GUISlider& slider, MainPageContext& pages, std::function<std::vector<juce::String>()> ids,
                  std::function<juce::String()> automationId);
void bindGestures(KZ::GUIButton& button, MainPageContext& pages, const juce::String& id);
} // namespace ReverbControlBinding

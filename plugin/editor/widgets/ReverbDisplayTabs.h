#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace KZ
{
class GUIButton;
}
struct MainPageContext;

// The tabs of the reverb page's lower panel: one selector (the context's
// `reverbDisplayTab`) chooses which group shows. A tab button sets it when
// clicked; its polled state shows or hides its group to match, so the button
// is lit exactly while its group is shown and the reverb page is visible.
namespace ReverbDisplayTabs
{
// The tabs' numbers.
enum Tab
{
    expert = 0,
    spatialEq = 1,
    sourceRendering = 2,
    snapshots = 3,
    automation = 4,
    routing = 5
};

// Sets up `button` as the tab `tab` of group `groupId`; `toggled` (optional)
// runs after the selector was set, with the click's new toggle state.
void setUp(KZ::GUIButton& button, MainPageContext& pages, int tab, const juce::String& groupId,
           std::function<void(bool on)> toggled = {});
} // namespace ReverbDisplayTabs

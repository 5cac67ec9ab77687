#pragma once

#include <juce_graphics/juce_graphics.h>

// What the help overlays show and the artwork generator paints: the tutorial
// pages' size and the navigation buttons' state strips in the "auth" sheet.
namespace HelpOverlayLayout
{
inline constexpr int numPages = 8;
inline constexpr int pageWidth = 2230;
inline constexpr int pageHeight = 1614;

struct NavigationButton
{
    const char* id;
    juce::Rectangle<int> region; // three state pictures, stacked
    const char* caption;
};

inline const NavigationButton navigationButtons[] = {
    { "button_overBack", { 340, 480, 60, 120 }, "<" },
    { "button_overFwd", { 300, 350, 60, 120 }, ">" },
    { "button_overClose", { 210, 480, 120, 120 }, "Close" },
};

// Embedded picture name of a page, 1 to numPages.
inline juce::String pictureName(int page)
{
    return "tutorial" + juce::String(page);
}
} // namespace HelpOverlayLayout

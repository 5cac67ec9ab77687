#pragma once

#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/widgets/WidgetIds.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the help overlays show and the artwork generator paints: the pages'
// text boxes, the parts of the editor each page frames, and the navigation
// buttons' state strips in the "auth" sheet. A page's picture is its text
// box at two pixels per editor pixel; the overlay lays a dark layer over the
// editor with a window round the explained part, wherever the layout puts
// it, and sets the box beside the window, unstretched.
namespace HelpOverlayLayout
{
inline constexpr int numPages = 8;

// The elements a page explains: its window frames their union. None on the
// first two pages, which explain the whole.
inline std::vector<const char*> explainedElements(int page)
{
    switch (page)
    {
        case 3:
            return { MainFrameIds::mainButtonsGroup };
        case 4:
            return { SourcesPageIds::srcListTlcImage, SourcesPageIds::srcListBrcImage };
        case 5:
            return { SourcesPageIds::sourcesMetalViewport, SourcesPageIds::backgroundSourcesPanningbImage };
        case 6:
            return { SourcesPageIds::panTlcImage, SourcesPageIds::panBrcImage };
        case 7:
            return { ReverbPageIds::reverbMainGroup };
        case 8:
            return { ReverbPageIds::reverbDisplayGroup };
        default: return {};
    }
}

// Editor pixels between the explained elements and the window's edge, and the window's corner radius.
inline constexpr int windowMargin = 6;
inline constexpr float windowRadius = 8.0f;
// The dark layer over the rest of the editor.
inline const juce::Colour shade { 0xe6080a0c };

// The text box's width in editor pixels: it fits beside the page's window at
// the default size, where there is least room.
inline int textBoxWidth(int page)
{
    switch (page)
    {
        case 5: return 680;
        case 6: return 330;
        default: return 750;
    }
}

struct NavigationButton
{
    const char* id;
    juce::Rectangle<int> region; // three state pictures, stacked
    const char* caption;
};

inline const NavigationButton navigationButtons[] = {
    { WidgetIds::overBackButton, { 340, 480, 60, 120 }, "<" },
    { WidgetIds::overFwdButton, { 300, 350, 60, 120 }, ">" },
    { WidgetIds::overCloseButton, { 210, 480, 120, 120 }, "Close" },
};

// Embedded picture name of a page, 1 to numPages.
inline juce::String pictureName(int page)
{
    return "tutorial" + juce::String(page);
}
} // namespace HelpOverlayLayout

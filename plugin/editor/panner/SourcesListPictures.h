#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures the sources list's rows cut from the "gui" sheet, for the list
// and for the artwork generator (the rows are made at run time, so no
// description holds them). Each name is also the suffix of its row element.
namespace SourcesListPictures
{
struct Piece
{
    const char* name;
    juce::Rectangle<int> region;
    bool button;
    // What the button shows; empty for grounds.
    const char* caption;
};

inline const Piece background1 { "background1", { 2021, 370, 1, 142 }, false, "" };
inline const Piece background2 { "background2", { 2022, 370, 10, 120 }, false, "" };
inline const Piece background3 { "background3", { 2022, 472, 10, 40 }, false, "" };
inline const Piece nameOverlay { "sourcenameoverlay", { 950, 630, 378, 36 }, false, "" };
inline const Piece hide { "hide", { 1920, 0, 90, 120 }, true, "Hide" };
inline const Piece viewOnly { "viewonly", { 1920, 130, 90, 120 }, true, "Only" };
inline const Piece mute { "mute", { 2120, 240, 90, 120 }, true, "M" };
inline const Piece solo { "solo", { 2020, 240, 90, 120 }, true, "S" };
inline const Piece setup { "setup", { 2440, 0, 50, 120 }, true, "" };

inline const Piece* const all[] = { &background1, &background2, &background3, &nameOverlay, &hide,
                                    &viewOnly,    &mute,        &solo,        &setup };
} // namespace SourcesListPictures

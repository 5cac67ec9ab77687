#pragma once

#include "plugin/editor/widgets/WidgetIds.h"

#include <juce_graphics/juce_graphics.h>

// The pieces the widgets cut from the "gui" sheet, for the widgets and for
// the artwork generator that paints them.
namespace WidgetPictures
{
enum class Look
{
    button, // three state pictures, stacked
    band,   // a row band, stretched
    edge,   // the row's right-hand strip
    frame   // a text field's border slice
};

struct Piece
{
    const char* name;
    juce::Rectangle<int> region;
    Look look;
    const char* caption;
};

inline const Piece classicOk { WidgetIds::okButton, { 3260, 130, 120, 120 }, Look::button, "OK" };
inline const Piece classicCancel { WidgetIds::cancelButton, { 3260, 260, 120, 120 }, Look::button, "Cancel" };
inline const Piece rowTop { "background1", { 2021, 370, 1, 60 }, Look::band, "" };
inline const Piece rowBottom { "background2", { 2021, 492, 1, 20 }, Look::band, "" };
inline const Piece rowEdge { "background3", { 2022, 370, 10, 142 }, Look::edge, "" };
inline const Piece nameLeft { "name1", { 120, 600, 10, 40 }, Look::frame, "" };
inline const Piece nameMiddle { "name2", { 130, 600, 20, 40 }, Look::frame, "" };
inline const Piece nameRight { "name3", { 150, 600, 10, 40 }, Look::frame, "" };
inline const Piece copyFrom { "copyfrom", { 1700, 130, 214, 120 }, Look::button, "Copy" };

inline const Piece* const all[] = { &classicOk, &classicCancel, &rowTop,    &rowBottom, &rowEdge,
                                        &nameLeft,  &nameMiddle,    &nameRight, &copyFrom };
} // namespace WidgetPictures

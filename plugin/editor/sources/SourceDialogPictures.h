#pragma once

#include <juce_graphics/juce_graphics.h>

// The buttons the source setup dialog cuts from the "gui" sheet, for the
// dialog and for the artwork generator that paints them. Each region is a
// strip of three state pictures (normal, hover, pressed) at twice the size
// the dialog shows them.
namespace SourceDialogPictures
{
struct Piece
{
    const char* name;
    juce::Rectangle<int> region;
    const char* caption;
};

extern const Piece addObject;
extern const Piece removeObject;
extern const Piece layoutMenu;
extern const Piece layoutSave;
extern const Piece autoAssign;

extern const Piece* const all[5];
} // namespace SourceDialogPictures

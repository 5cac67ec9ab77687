#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The buttons the sources dialogs cut from the "gui" sheet: each a strip of
// three state pictures (normal, hover, pressed), for the dialogs and for the
// artwork generator that paints them with their captions.
namespace SourcesSetupPictures
{
struct Piece
{
    const char* name;
    juce::Rectangle<int> region;
    const char* caption;
};

inline constexpr const char* atlas = "gui";

extern const Piece sourceAdd;
extern const Piece sourceRemove;
extern const Piece autoAssignAll;
extern const Piece objectAdd;
extern const Piece objectRemove;
extern const Piece assign;
extern const Piece loadLayout;
extern const Piece saveLayout;
extern const Piece autoAssign;

const std::vector<const Piece*>& all();
} // namespace SourcesSetupPictures

/*
 * A compile-time table of the editor's pictures, found by name when the resource descriptors are
 * built.
 */
#pragma once

#include "framework/gui/AtlasSpec.h"

// The main editor's pictures. The artwork generator paints exactly these; the
// resources read them.
namespace MainAtlases
{
using Atlas = KZ::AtlasSpec;

// The names are keys: the resources look each one up here, and the frame's cuts name "gui" and
// "resize". A renamed row needs the same change there.
inline constexpr Atlas all[] = {
    { "background", 2230, 2421, 0, 0, 2230, 1614, 0, 1614 },
    { "RevBack", 2086, 1878, 0, 0, 2086, 1252, 0, 1252 },
    { "SrcBack", 696, 3840, 0, 0, 696, 3840, 348, 1280 },
    { "KnobS", 612, 2880, 0, 0, 408, 2880, 408, 0 },
    { "Knob360", 612, 3264, 0, 0, 408, 3264, 408, 0 },
    { "KnobL", 2472, 3008, 0, 0, 1648, 3008, 1648, 0 },
    { "sourcenums", 930, 2048, 0, 0, 620, 2048, 620, 0 },
    { "gui", 3380, 1005, 0, 0, 3380, 670, 0, 670 },
    { "gui2", 322, 168, 0, 0, 322, 112, 0, 112 },
    { "resize", 48, 48, 0, 0, 48, 48, -1, -1 },
    { "auth", 600, 600, 0, 0, 400, 600, 400, 0 },
};

// Derived from the array, so it follows added or removed rows; the present table gives 11.
inline constexpr int count = static_cast<int>(sizeof(all) / sizeof(all[0]));
} // namespace MainAtlases

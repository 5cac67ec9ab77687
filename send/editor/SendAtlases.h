#pragma once

#include "framework/gui/AtlasSpec.h"

// The send editor's pictures. The artwork generator paints exactly these; the
// resources read them.
namespace SendAtlases
{
using Atlas = KZ::AtlasSpec;

inline constexpr Atlas all[] = {
    { "background", 2230, 2421, 0, 0, 2230, 1614, 0, 1614 },
    // The half copy sits in the part of the region no element cuts from.
    { "gui", 880, 1300, 0, 0, 830, 1300, 460, 600 },
    { "gui2", 322, 168, 0, 0, 322, 112, 0, 112 },
};

inline constexpr int count = static_cast<int>(sizeof(all) / sizeof(all[0]));

// The knob's picture in "gui2": its pointer points straight down, where the
// slider's turn starts from.
inline constexpr int knobX = 0, knobY = 36, knobSize = 76;
} // namespace SendAtlases

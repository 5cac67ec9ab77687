#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace KZ
{
// A typeface over font data in memory (TrueType or OpenType), read with
// FreeType: the same glyph outlines, advances and kerning as the toolkit's
// own typeface for that data, but without the toolkit's scan of every system
// font folder that its first typeface pays (tens of milliseconds on the
// first editor open of a process). Null when the data holds no font.
// Like any toolkit typeface, one is used by one thread at a time.
juce::Typeface::Ptr makeTypefaceFromData(const void* data, size_t size);

// The editors' embedded font as such a typeface.
juce::Typeface::Ptr makeEditorTypeface();
} // namespace KZ

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

// True when both images have the same size and format and every byte of
// their pixels agrees, row by row (the strides of a sub-picture differ).
inline bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y), static_cast<size_t>(a.getWidth() * da.pixelStride))
            != 0)
            return false;
    return true;
}

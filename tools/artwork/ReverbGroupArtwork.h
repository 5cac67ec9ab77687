#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures of the reverb page's expert and source rendering panels:
// their switches with captions, the knob, the reverb-time faders' cap and
// scale; the value-field frames are the widgets' name-field pieces.
namespace ReverbGroupArtwork
{
// Paints an element's cut when it is one of these panels' (or a value-field frame
// piece, left as the widgets painted it); false otherwise.
bool paintCut(juce::Graphics& g, const juce::String& elementId, juce::Rectangle<int> region, int frames,
              juce::Typeface::Ptr typeface);
// The slider pictures, which no element cut lists: after the sheet's own painting.
void paintSheet(const juce::String& atlas, juce::Graphics& g, juce::Typeface::Ptr typeface);
} // namespace ReverbGroupArtwork

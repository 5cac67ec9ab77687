#pragma once

#include <juce_graphics/juce_graphics.h>

// The automation and snapshot groups' and the lane dialogs' pieces of the "gui" sheet.
namespace AutomationArtwork
{
// Paints over whatever the generic cut painting left in those regions.
void paintPieces(juce::Graphics& g, juce::Typeface::Ptr typeface);
} // namespace AutomationArtwork

#pragma once

#include <juce_graphics/juce_graphics.h>

// The routing and meter groups' own pieces of the "gui" sheet.
namespace OutputArtwork
{
// Writes an output group's button caption in the colour set; false for other buttons.
bool paintCaption(juce::Graphics& g, const juce::String& elementId, juce::Rectangle<float> area,
                  juce::Typeface::Ptr typeface);
// A text field's frame slice: the sheet paints it already, the cut keeps it.
bool isSheetPiece(const juce::String& elementId);
// The speaker rows' Skip switch, made at run time (no description names it).
void paintRowPieces(juce::Graphics& g, juce::Typeface::Ptr typeface);
} // namespace OutputArtwork

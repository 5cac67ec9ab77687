#pragma once

#include <juce_graphics/juce_graphics.h>

// The sources page's own pictures: the list rows' pieces and switches, the
// positioning mode button and the captions of the page's buttons.
namespace SourcesPageArtwork
{
// Into the "gui" sheet, over whatever else it holds there.
void paintGuiPieces(juce::Graphics& g, juce::Typeface::Ptr typeface);
// The positioning mode button's two pictures (normal, held down); false for other cuts.
bool paintCut(juce::Graphics& g, const juce::String& elementId, juce::Rectangle<int> region);
// The caption of a sources page button, empty for buttons of other pages.
juce::String captionFor(const juce::String& elementId);
} // namespace SourcesPageArtwork

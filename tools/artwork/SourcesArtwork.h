#pragma once

#include <juce_graphics/juce_graphics.h>

// The sources dialogs' buttons in the "gui" sheet, each region once.
namespace SourcesArtwork
{
void paintSourcesSetupPieces(juce::Graphics& g, juce::Typeface::Ptr typeface);
} // namespace SourcesArtwork

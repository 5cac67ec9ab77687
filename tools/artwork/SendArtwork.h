#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// The send editor's pictures, painted from the regions its panel cuts.
namespace SendArtwork
{
// Every atlas of the send editor by name, with its half-resolution copy in place.
std::vector<std::pair<juce::String, juce::Image>> paintAll(juce::Typeface::Ptr typeface);
} // namespace SendArtwork

#pragma once

#include <juce_graphics/juce_graphics.h>

// The reverb page's own pictures: the two panels' grounds with their section
// titles and fader slots, the tail equaliser's fader cap, the modulation
// knobs' disabled cap and the captions of the page's buttons.
namespace ReverbArtwork
{
// Paints the cut of element `id` (atlas pixels) when it is one of the page's;
// false leaves it to the generic painting.
bool paintCut(juce::Graphics& g, const juce::String& id, juce::Rectangle<float> area, juce::Typeface::Ptr typeface);
// Whether a slider's still picture is the page's to paint (film strips are painted by sheet).
bool paintsSliderCut(const juce::String& sliderId);
// The caption of one of the page's buttons on its state picture; false: not the page's.
bool paintCaption(juce::Graphics& g, const juce::String& id, juce::Rectangle<float> area, juce::Colour colour,
                  juce::Typeface::Ptr typeface);
} // namespace ReverbArtwork

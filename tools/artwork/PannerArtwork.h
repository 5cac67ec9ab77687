#pragma once

#include "framework/gui/GUIDescription.h"

#include <juce_graphics/juce_graphics.h>

// The sources panning page's own pictures: the metal control strip and its
// knob plates and the panner's markers.
namespace PannerArtwork
{
// The markers' sheet: object numbers 1 to 64 in 64-pixel cells, and at x 512
// the direction markers (listener, object, map object), normal then selected.
void paintMarkers(juce::Graphics& g, juce::Rectangle<float> area);
// The panner's run-time pieces of the control sheet "gui": the map view's speaker icon.
void paintPannerPieces(juce::Graphics& g);
// Reads where the page's knobs sit on the knob plates, for the plates' rings.
void placeKnobBeds(const KZ::GUIDescription& description);
// One cut of "SrcBack", or a panel frame's piece of "RevBack" (left to the
// reverb page's lower panel, which paints that picture); false for other cuts.
bool paintCut(const juce::String& atlas, juce::Graphics& g, const juce::String& elementId, juce::Rectangle<int> region);
} // namespace PannerArtwork

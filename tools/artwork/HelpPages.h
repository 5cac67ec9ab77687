#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// The help overlays' pictures (the eight tutorial pages and the overlay's
// navigation buttons in the "auth" sheet) and the other widgets' pieces.
namespace HelpPages
{
// One page, 1 to 8: its text box at two pixels per editor pixel, as wide as
// the page's box is and as tall as its text needs.
juce::Image paintTutorialPage(int page, juce::Typeface::Ptr typeface);
// Every page under its picture name ("tutorial1" ... "tutorial8").
std::vector<std::pair<juce::String, juce::Image>> paintTutorialPages(juce::Typeface::Ptr typeface);
// The back, forward and close buttons' state strips (normal, hover, pressed).
void paintNavigationButtons(juce::Graphics& g, juce::Typeface::Ptr typeface);
// The pieces the other widgets cut from the "gui" sheet: dialog buttons and
// the snapshot rows' bands, name frame and copy button.
void paintWidgetPieces(juce::Graphics& g, juce::Typeface::Ptr typeface);
// A button's three state pictures (normal, hover, pressed), stacked, with its caption.
void paintButtonStrip(juce::Graphics& g, juce::Rectangle<int> region, const juce::String& caption,
                      const juce::Typeface::Ptr& typeface);
} // namespace HelpPages

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace TestHost
{
// Grabs a rectangle of the X display as it is shown (child windows of a
// plug-in editor included, which a component snapshot would miss).
// Returns an invalid image when there is no display.
juce::Image captureScreenArea(juce::Rectangle<int> area);

// A left click of the real pointer at a point of the display, as a user's
// (through the X test extension, so it reaches a plug-in's own windows).
// False when there is no display or no such extension.
bool clickScreenAt(juce::Point<int> at);

// Keys of the real keyboard of the display, as a user types them into the
// window under the pointer: printable ASCII text, or one chord of X key names
// joined by '+' ("Return", "ctrl+a", "ctrl+v"). False without a display, the
// extension or a key for every character.
bool typeOnScreen(const juce::String& text);
bool pressKeysOnScreen(const juce::String& chord);

// Call once before any window opens: Xlib thread support (plug-in editors draw
// from their own threads) and an error handler that logs instead of exiting.
// JUCE installs both only in its own applications, which this host is not.
void initialiseX11();
} // namespace TestHost

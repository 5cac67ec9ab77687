#pragma once

#include <juce_graphics/juce_graphics.h>

// The look-and-feel's colours, which the editors draw and the artwork
// generator paints their pictures in: ground, panels, lines and the accent.
namespace KZ::Palette
{
inline const juce::Colour ground { 0xff121518 };
inline const juce::Colour panel { 0xff1b2126 };
inline const juce::Colour raised { 0xff232c32 };
inline const juce::Colour line { 0xff2f3a42 };
inline const juce::Colour accent { 0xff66ccff };
inline const juce::Colour pale { 0xffb2e5ff };
} // namespace KZ::Palette

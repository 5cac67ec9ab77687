#pragma once

#include "framework/gui/GUIDescription.h"

struct MainPageContext;

// The expert panel's spectral reverb-time display: nine vertical faders, one
// per octave band from 62.5 Hz to 16 kHz, each with its band label above, its
// scale behind and its value field below.
namespace ReverbTimeDisplay
{
inline constexpr int numBands = 9;

// The band's caption ("62.5 Hz"; its parameter's id is ReverbManager::bandText, "62.5Hz").
juce::String bandText(int band);

// The faders' scale between `minimum` and `maximum` seconds: logarithmic,
// widened around the middle (0.5 is the geometric mean's neighbourhood,
// about 2.41 s over 0.01 .. 30 s). Inverse to each other inside the range;
// values outside it (zero and below included) land on the ends.
float proportionOf(float seconds, float maximum, float minimum);
float secondsAt(float proportion, float maximum, float minimum);

// The records (description library); appended after the expert panel's switches.
void appendDescription(KZ::GUIDescription& description);
// The faders' set-up (behaviour library), over the band range the engine gives.
void setUp(KZ::GUIDescription& description, MainPageContext& pages, float maximum, float minimum);
} // namespace ReverbTimeDisplay

#pragma once

#include <juce_core/juce_core.h>

// How the model writes numbers into state items and reads them back.
namespace StateText
{
// General notation, always a dot: six significant digits (0.5, 1e-07) where
// they give the same float back, else nine (0.123456701).
juce::String fromFloat(double value);

// Leading blanks, sign and digits as C's atoi reads them; anything else is 0.
// Values beyond int are clamped rather than overflowing.
int toInt(const juce::String& text);

// The toolkit's text-to-number conversion; text without a number gives 0.
float toFloat(const juce::String& text);
} // namespace StateText

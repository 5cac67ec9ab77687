#pragma once

#include <juce_core/juce_core.h>

// How the model writes numbers into state items and reads them back.
namespace StateText
{
// Six significant digits, general notation, always a dot (0.5, 0.333333, 1e-07).
juce::String fromFloat(double value);

// Leading blanks, sign and digits as C's atoi reads them; anything else is 0.
// Values beyond int are clamped rather than overflowing.
int toInt(const juce::String& text);

// The toolkit's text-to-number conversion; text without a number gives 0.
float toFloat(const juce::String& text);
} // namespace StateText

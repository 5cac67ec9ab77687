#pragma once

#include <juce_core/juce_core.h>

// Fragment code both editors insert into their plain shader descriptors.
namespace KZ::ToolkitShaders
{
// A meter bar lit up to floatV4.x; floatV4 = (level, direction, width, height).
juce::String meteringFragmentCode();
// A ring between floatV3.x and floatV3.y lit over the fraction floatV3.z of
// its range; floatV4 = (centre x, centre y, start, end in degrees clockwise from up).
juce::String sliderArcFragmentCode();
} // namespace KZ::ToolkitShaders

#pragma once

#include "reverb/model/RoomArray.h"

// The tap of every source into every delay line, as RoomModel::buildReflections
// finds them: lines x sources, column s for source s.
struct ReflectionTaps
{
    // (reflection delay + pre-delay) in ms over the line's length; never negative.
    RoomArray<double> reflectionDelayRatios;
    RoomArray<double> reflectionTapGains; // linear
};

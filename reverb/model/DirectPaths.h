#pragma once

#include "reverb/model/RoomArray.h"

// The direct sound of every source as RoomModel::buildDirectPaths finds it.
struct DirectPaths
{
    RoomArray<double> dryGains;         // N linear gains
    RoomArray<double> effectiveSpreads; // N spreads in degrees, 0..180
    RoomArray<double> directions;       // N x 2: azimuth, elevation in degrees
    RoomArray<double> directDelaysMs;   // N propagation delays
};

#pragma once

#include "reverb/model/RoomArray.h"

// Where every delay line of the feedback network points and how long it is,
// as RoomModel::buildLineDirections finds them.
struct DelayLineGeometry
{
    RoomArray<double> lineDirections; // N x 3: azimuth in [-180, 180), elevation, third value (0)
    RoomArray<double> fdnDelaysMs;    // N lengths in [1, 500]
};

#pragma once

#include "reverb/model/RoomArray.h"

// A set of directions to pan between: P points, each with its angles in
// degrees, unit vector (row p of a P x 3 matrix) and the key that orders the
// points' entry into the hull. The four arrays always have P entries.
struct PanningLayout
{
    RoomArray<double> azimuths;
    RoomArray<double> elevations;
    RoomArray<double> unitVectors;
    RoomArray<double> placementKeys;

    void clear() noexcept
    {
        azimuths.clear();
        elevations.clear();
        unitVectors.clear();
        placementKeys.clear();
    }
};

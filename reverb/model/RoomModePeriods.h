#pragma once

#include "reverb/model/RoomArray.h"

// Periods in ms of the lineCount lowest modes of a rectangular room of
// roomSize (x, y, z in metres), longest first. Mode indices run from 0 to the
// cube root of lineCount rounded up along each axis; equal periods keep the
// order (1, 0, 0), (0, 1, 0), (0, 0, 1). lineCount is truncated; below 1 or
// NaN gives no periods.
void roomModePeriods(double lineCount, const double roomSize[3], RoomArray<double>& periodsMs);

#pragma once

#include "reverb/model/DirectionList.h"

#include <cstdint>

// Completes a direction set with imaginary directions so its triangulation
// has no holes: a top and a bottom when nothing is near the poles, centre
// directions in empty front and rear quadrilaterals, and ear-level directions
// wherever the ring has a gap wider than 160 degrees. Everything is appended
// after the caller's own directions, which keep their positions.
void augmentDirections(DirectionList& list);

// The first front (corners near +-30) and the second rear (corners near
// +-135) quadrilateral steps of augmentDirections on their own.
void addFrontCentre(DirectionList& list);
void addRearCentre(DirectionList& list);

// Four corner directions as 0-based list indices, in the order the emptiness
// test walks them.
struct QuadCorners
{
    std::int32_t index[4];
};

// True when no direction of the list lies strictly inside the quadrilateral;
// one on an edge or at a corner does not count. The rear test centres the
// azimuths on the back (a - 180) first.
bool quadIsEmptyFront(const DirectionList& list, const QuadCorners& corners) noexcept;
bool quadIsEmptyRear(const DirectionList& list, const QuadCorners& corners) noexcept;

// Mean azimuth and mean elevation of the four corners.
void quadCentroid(const DirectionList& list, const QuadCorners& corners, double& azimuth,
                  double& elevation) noexcept;

bool allFour(const bool flags[4]) noexcept;

// Sets a logical row's length, growing its storage by the room model's rule.
void setMaskSize(RoomArray<bool>& mask, std::int32_t n);

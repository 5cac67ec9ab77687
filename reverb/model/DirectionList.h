#pragma once

#include "reverb/model/RoomArray.h"

#include <cstdint>

// The directions a triangulation works on: the caller's own first, then the
// imaginary ones the augmentation appends. Azimuths are stored wrapped to
// [-180, 180) and elevations clamped to [-90, 90]; unit vectors and keys are
// taken from the angles as supplied, so an imaginary direction passed as 240
// keeps 240 in its key. The symmetry key is equal for left/right, front/back
// and up/down mirror images and orders the directions' entry into the hull.
struct DirectionList
{
    RoomArray<double> azimuth;     // 1 x n, degrees
    RoomArray<double> elevation;   // 1 x n, degrees
    RoomArray<double> unitVectors; // n x 3: x ahead, y towards positive azimuths, z up
    RoomArray<double> symmetryKey; // 1 x n

    std::int32_t size() const noexcept { return azimuth.size(); }

    void append(double az, double el);
    // Two directions at elevation 0 in one step.
    void appendHorizontalPair(double az1, double az2);
    // Any number of directions at elevation 0, in order.
    void appendHorizontal(const double* azimuths, std::int32_t count);

    // Appends a direction whose stored values are given as they are.
    void appendStored(double az, double el, const double unit[3], double key);
    // Removes direction index (0-based) from all four arrays.
    void remove(std::int32_t index);

    void clear() noexcept;
};

// round(|90 - |az||) + 181 * (90 - round(|el|)), rounding half away from zero.
double directionSymmetryKey(double azimuthDegrees, double elevationDegrees) noexcept;

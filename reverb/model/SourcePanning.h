#pragma once

#include "reverb/model/RoomArray.h"
#include "reverb/model/VectorHelpers.h"

#include <cstdint>

// Panning of sources over a triangulated layout (see LayoutTriangulation.h),
// with their spread, in the listener's frame of reference.

// Turns directions (degrees, in place) into the frame of a listener with the
// given yaw, pitch and roll (degrees): v -> Rx(-roll) Ry(pitch) Rz(yaw) v.
void rotateDirections(RoomArray<double>& azimuths, RoomArray<double>& elevations, double yaw, double pitch,
                      double roll);
void rotateDirections(double* azimuths, double* elevations, std::int32_t count, double yaw, double pitch,
                      double roll) noexcept;

// The p-norm of n values: NaN for NaN p, 0 when empty; p = 1 sum of
// magnitudes, p = 2 the scaled two-norm, p = +-infinity the largest or
// smallest magnitude; other p scaled by the largest magnitude. A NaN element
// gives NaN, an infinite one +infinity.
double vectorPNorm(const double* x, std::int32_t n, double p) noexcept;
double vectorPNorm(const RoomArray<double>& x, double p) noexcept;

// Gains of all hull points for one direction, as panningGains but with the
// chosen triangle's three gains scaled to unit p-norm. gains becomes 1 x P.
void panDirection(double azimuth, double elevation, const RoomArray<double>& triangles,
                  const RoomArray<double>& spread, const RoomArray<Matrix3x3>& inverseBases, double p,
                  RoomArray<double>& gains);

// Divides every row of a matrix by its p-norm. A row whose norm is 0 (or not
// finite) is left as it is, so a silent row stays silent instead of NaN.
void normaliseRowsPNorm(RoomArray<double>& matrix, double p);
void normaliseRowsPNorm(double* columnMajor, std::int32_t rows, std::int32_t cols, double p);

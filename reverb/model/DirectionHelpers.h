#pragma once

#include "reverb/model/RoomNumerics.h"

#include <cstdint>

// Value lists and angle helpers of the room model. Angles are in degrees.

// 1 x floor(x) row from -180 to 180 in equal steps (just 180 for one value);
// empty for negative or NaN x.
void azimuthLinspace(double x, RoomArray<double>& result);

// 1 x floor(x) row of 10^p for p spaced evenly over [-log10 2, log10 2]:
// 0.5 up to 2.
void octaveSpread(double x, RoomArray<double>& result);

// 1 x n row a, a + 1, ... up to b, its last value snapped onto b when it lies
// within rounding of it and filled from both ends; empty when b < a or either
// is NaN.
void unitStepRange(double a, double b, RoomArray<double>& result);

// n x n x n grids of the values of v: X varies along the first dimension, Y
// along the second, Z along the third.
void cubeGrid(const RoomArray<double>& v, RoomArray<double>& X, RoomArray<double>& Y, RoomArray<double>& Z);

// Every value brought into [0, 360); NaN for NaN or infinite values.
void wrap360(const RoomArray<double>& values, RoomArray<double>& result);

// Rows (azimuth, elevation, unused) to unit vectors, azimuth 0 along +y and
// azimuth 90 along -x. result may be D.
void lineUnitVectors(const RoomArray<double>& D, RoomArray<double>& result);

// The dry/wet level curve in dB: breakpoints (0, 0.01, 0.5, 1) map to
// (-100, -30, 0, 0); NaN outside [0, 1].
double levelCurveDb(double x) noexcept;
void levelCurveDb(const RoomArray<double>& x, RoomArray<double>& result);

#pragma once

#include "reverb/model/RoomArray.h"

#include <cstdint>

// Numeric support shared by every room-model builder. Everything is double
// precision; NaN and infinity pass through as each function says, nothing
// traps and nothing is reported.

// Degrees to radians as the room model applies it (pi / 180).
constexpr double degreesToRadians = 0.017453292519943295;

// A value with its 1-based position in the vector it came from.
struct ValueWithIndex
{
    double value;
    std::int32_t index;
};

bool isNaN(double x) noexcept;
bool isInfinite(double x) noexcept;

// Half away from zero; |x| >= 2^52 (already whole) and NaN come back unchanged,
// and -0.5 < x < 0.5 gives a zero of x's sign.
double roundHalfAway(double x) noexcept;

// pow with exact answers for the common exponents (0, +-1, 2, 0.5) and the
// limits for infinite exponents; NaN for a negative base and a fractional exponent.
double safePower(double a, double b) noexcept;

// sqrt(a^2 + b^2) with the larger magnitude factored out, so it cannot overflow.
double safeHypot(double a, double b) noexcept;

// atan2 with x = 0 and both-infinite cases fixed; NaN if either is NaN.
double safeAtan2(double y, double x) noexcept;

// Smallest e with 2^e >= |x| for finite x (0 gives 0); infinite or NaN x give |x|.
double nextPow2(double x) noexcept;

// Linear interpolation in a four-point table; NaN outside [breakpoints[0],
// breakpoints[3]] or for NaN x; breakpoint values come back exactly.
double interpolateLinear4(const double breakpoints[4], const double values[4], double x) noexcept;

// Largest of nine values, NaN skipped (the first value when all are NaN).
double maxIgnoringNaN9(const double v[9]) noexcept;

// Smallest of n >= 1 values, NaN skipped (the first value when all are NaN).
double minIgnoringNaN(const double* v, std::int32_t n) noexcept;
double minIgnoringNaN(const RoomArray<double>& v) noexcept;

// Smallest of fifteen values with its 1-based index; ties keep the first.
ValueWithIndex minWithIndex15(const double v[15]) noexcept;

// C(i, j) = A(i', j) * b(i'') with a single row of A or a single element of b
// repeated down the rows. C may be A or b.
void scaleRows(const RoomArray<double>& A, const RoomArray<double>& b, RoomArray<double>& C);
void scaleRowsVectorFirst(const RoomArray<double>& b, const RoomArray<double>& A, RoomArray<double>& C);

// C = A * B by a plain triple loop (no zero skipping, so NaN propagates).
// The inner size is the smaller of A's columns and B's rows. C may be A or B.
void matrixMultiply(const RoomArray<double>& A, const RoomArray<double>& B, RoomArray<double>& C);

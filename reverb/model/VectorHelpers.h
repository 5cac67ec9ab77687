#pragma once

#include "reverb/model/RoomNumerics.h"

#include <cstdint>

// Vector and matrix helpers of the panning model. Reductions skip NaN and give
// NaN only when every element is NaN; they need at least one element.

// A 3 x 3 matrix of doubles, column by column.
struct Matrix3x3
{
    double values[9];
};

// Remainder of a / b with b's sign convention: for b > 0 it lies in [0, b).
// NaN for NaN operands or infinite a; a (a >= 0) or b (a < 0) for infinite b.
double modulo(double a, double b) noexcept;

double maxIgnoringNaN(const double* v, std::int32_t n) noexcept;
double maxIgnoringNaN(const RoomArray<double>& v) noexcept;

// The maximum with the 1-based index of its first occurrence (1 when all are NaN).
ValueWithIndex maxWithIndex(const double* v, std::int32_t n) noexcept;
ValueWithIndex maxWithIndex(const RoomArray<double>& v) noexcept;

// Two-norm by the scaled sum of squares, so neither 1e200 nor 1e-200 values
// overflow or underflow. 0 for n < 1.
double vectorNorm(std::int32_t n, const double* x) noexcept;
double vectorNorm(const RoomArray<double>& x) noexcept;
double norm3(const double v[3]) noexcept;
double norm3(double a, double b, double c) noexcept;

// 1 x c row of column sums (zeros for an empty matrix).
void columnSums(const RoomArray<double>& A, RoomArray<double>& sums);

// Column j of A (column 1 when A has one) times element j of B (element 1 when
// B has one). result may be A or B.
void scaleColumns(const RoomArray<double>& A, const RoomArray<double>& B, RoomArray<double>& result);

// n x n identity with n = x truncated towards zero; 0 x 0 for negative or NaN x.
void identityMatrix(double x, RoomArray<double>& result);

// Orders the two entries of every row of an n x 2 matrix ascending; a NaN
// entry ends up in the second column.
void sortPairs(RoomArray<double>& pairs) noexcept;

// Angles in radians; x, y, z take the azimuths' shape.
void sphericalToCartesian(const RoomArray<double>& azimuths, const RoomArray<double>& elevations,
                          RoomArray<double>& x, RoomArray<double>& y, RoomArray<double>& z);
void unitVectorsOf3(const double azimuths[3], const double elevations[3], double x[3], double y[3], double z[3]) noexcept;

// Inverse by elimination with partial pivoting; a singular matrix gives
// infinite or NaN entries, nothing is tested.
Matrix3x3 invert3x3(const double m[9]) noexcept;
inline Matrix3x3 invert3x3(const Matrix3x3& m) noexcept { return invert3x3(m.values); }

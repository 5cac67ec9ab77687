#pragma once

#include "reverb/model/RoomNumerics.h"

#include <cstdint>

// Stable sorts, selections and row-wise reductions of the room model. Equal
// values keep their input order; NaN values keep theirs too and go last in
// ascending sorts, first in descending ones.

// Sorts x ascending in place; indices receives the 1-based input position of
// every sorted value (a vector of n).
void sortWithIndex(RoomArray<double>& x, RoomArray<std::int32_t>& indices);
void sortAscending(RoomArray<double>& x);
void sortDescending(RoomArray<double>& x);
void sortAscending(double* x, std::int32_t n);
void sortDescending(double* x, std::int32_t n);

// Smallest of n >= 1 values with its 1-based index; NaN skipped, ties keep the
// earlier element, all NaN gives (first value, 1).
ValueWithIndex minWithIndex(const double* v, std::int32_t n) noexcept;
ValueWithIndex minWithIndex(const RoomArray<double>& v) noexcept;

// Per row of an n x 3 matrix: (A(i, 0) + A(i, 1)) + A(i, 2).
void rowSums3(const RoomArray<double>& A, RoomArray<double>& sums);

// C(i, j) = A(i', j) + b(i''), a single row or a single element repeated down
// the rows; the additive twin of scaleRows. C may be A or b.
void offsetRows(const RoomArray<double>& A, const RoomArray<double>& b, RoomArray<double>& C);

#pragma once

#include "reverb/model/RoomArray.h"

#include <cstdint>

// Sorted-set operations the hull builder needs: distinct values, distinct
// rows and counts per value. Sorts are stable and ascending with NaN after
// every number. Two neighbours count as one value when they are closer than
// half the spacing of doubles at their magnitude, or both infinite with the
// same sign; NaN is never equal to anything, so every NaN stays.

// Spacing of doubles at |y|: 2^(e - 53) for |y| = f * 2^e, 0.5 <= f < 1;
// 2^-1074 at and below 2^-1022; NaN for infinite or NaN y.
double doubleSpacing(double y) noexcept;

// Sorted distinct values of a vector, as a 1 x u row. out may be values.
void uniqueSorted(const RoomArray<double>& values, RoomArray<double>& out);

// Ordering of rows i and j (0-based) over the first 2 or 3 columns: the first
// column in which they differ (and are not both NaN) decides, a NaN after any
// number; rows equal in every column count as in order.
bool rowLessOrEqual3(const RoomArray<double>& matrix, std::int32_t i, std::int32_t j) noexcept;
bool rowLessOrEqual2(const RoomArray<double>& matrix, std::int32_t i, std::int32_t j) noexcept;

// Sorted distinct rows of an n x 3 matrix (u x 3). out must not be rows.
void uniqueRows3(const RoomArray<double>& rows, RoomArray<double>& out);

// Sorted distinct rows of an n x 2 matrix (u x 2), with the 1-based input
// index of each distinct row's first occurrence (u) and, for every input
// row, the 1-based index of its distinct row (n). Outputs must not be rows.
void uniqueRows2(const RoomArray<double>& rows, RoomArray<double>& out, RoomArray<double>& firstIndex,
                 RoomArray<double>& groupIndex);

// For ascending centres c_1..c_m, how many values lie nearest each centre
// (1 x m). Bin edges sit half-way between centres, nudged up by one spacing;
// +infinity counts in the last bin, NaN in none.
void countAtCentres(const RoomArray<double>& values, const RoomArray<double>& centres, RoomArray<double>& counts);

// 1-based column-major index of the first set flag of a logical matrix, as a
// one-element vector; empty when no flag is set.
void findFirstInMatrix(const RoomArray<bool>& mask, RoomArray<double>& out);

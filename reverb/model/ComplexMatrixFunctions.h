#pragma once

#include "reverb/model/ComplexHelpers.h"
#include "reverb/model/RoomArray.h"

#include <cstdint>

// Complex matrix power and division for the feedback-matrix builder. None of
// these test for singularity: a singular divisor gives non-finite elements.
// Results may be the same array as an input.

// A^p: the principal power through the eigen-decomposition for non-integer p
// (NaN counts as non-integer); exact identity for p = 0 and an exact copy for
// p = 1; products, squaring and inverses for other integers; NaN for infinite
// integer p.
void complexMatrixPower(const ComplexMatrix& A, double p, ComplexMatrix& result);

// X = B / A, the solution of X A = B (B m x k, A r x k, X m x r): LU with
// partial pivoting for square A, least squares otherwise. An empty operand
// gives m x r zeros.
void complexRightDivide(const ComplexMatrix& B, const ComplexMatrix& A, ComplexMatrix& X);

// A^-1 from the LU factors; empty for an empty A.
void complexInverse(const ComplexMatrix& A, ComplexMatrix& result);

// Unblocked LU with partial pivoting of the m x n block A (leading dimension
// lda), overwritten by unit lower L and upper U. pivots gets min(m, n) 1-based
// row numbers. Returns the first zero pivot's index, 0 when none.
std::int32_t complexLuFactor(std::int32_t m, std::int32_t n, RoomComplex* A, std::int32_t lda,
                             RoomArray<std::int32_t>& pivots);

// Basic least-squares solution X (n x c) of A X = B (A m x n, B m x c) by QR
// with column pivoting and the numerical rank.
void complexLeastSquaresQr(const ComplexMatrix& A, const ComplexMatrix& B, ComplexMatrix& X);

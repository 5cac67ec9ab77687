#pragma once

#include "reverb/model/ComplexHelpers.h"
#include "reverb/model/RoomArray.h"

#include <cstdint>

// Eigen-decomposition A W = W D of a square matrix: W holds unit-norm
// eigenvectors, D is diagonal (exact zeros elsewhere). Three paths: any
// non-finite element gives W all NaN + 0i and NaN + 0i on D's diagonal;
// symmetric (Hermitian) input, compared exactly, takes the Schur path and
// gives a real orthogonal (unitary) W and a real D; anything else takes the
// QZ path, whose eigenvalue order is the order of deflation. A kernel that
// does not converge turns its results into NaN. Nothing is reported or thrown.
// A non-square A counts as malformed and gives the NaN result of its row count.
void eigenDecomposition(const RoomArray<double>& A, ComplexMatrix& W, ComplexMatrix& D);
void eigenDecomposition(const ComplexMatrix& A, ComplexMatrix& W, ComplexMatrix& D);

// Real Schur path for symmetric A: Householder Hessenberg reduction, its
// orthogonal factor, then realSchurQR. D holds the diagonal of the Schur form.
void symmetricEigen(const RoomArray<double>& A, RoomArray<double>& V, RoomArray<double>& D);

// The same in complex arithmetic for Hermitian A; D keeps the real parts.
void hermitianEigen(const ComplexMatrix& A, ComplexMatrix& V, ComplexMatrix& D);

// Eigenvalues alpha(i) / beta(i) and right eigenvectors (each column scaled to
// a largest |re| + |im| of 1) of the pencil (A, I): scaling into a safe range,
// permutation balancing, Hessenberg reduction by rotations, QZ iteration and
// back-substitution. Returns the QZ iteration's info (0 on success); after a
// failure the eigenvalues not found are NaN and V has no eigenvector step.
// Non-finite input gives NaN everywhere and returns 1.
std::int32_t generalizedEigenQz(const ComplexMatrix& A, ComplexMatrix& alpha, ComplexMatrix& beta, ComplexMatrix& V);

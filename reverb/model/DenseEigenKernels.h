#pragma once

#include "reverb/model/ComplexHelpers.h"
#include "reverb/model/RoomArray.h"

#include <cstdint>

// Dense kernels under the room model's eigen-decompositions: Householder
// reflectors, plane rotations, the real double-shift and complex single-shift
// Hessenberg QR iterations, and the single-shift QZ iteration with its
// eigenvector back-substitution. They follow the published LAPACK schemes
// (DLARFG/DLARF, ZLARFG/ZLARF, ZGERC, DLAPY3, DLANV2, DLAHQR, ZLAHQR, ZGGBAL,
// ZLARTG, ZHGEQZ, ZTGEVC) in double precision.
//
// Matrices are column-major; block arguments are a pointer to the block's
// first element and the leading dimension. Index results (info, ilo, ihi,
// permutation records) are 1-based. Working vectors are allocated per call;
// the kernels run inside a room-model build, never per sample.

// sqrt(a^2 + b^2 + c^2) with the largest magnitude factored out; the plain sum
// of magnitudes when that magnitude is 0, infinite or NaN.
double hypot3(double a, double b, double c) noexcept;

// Principal square root, in place.
void complexSqrt(RoomComplex& z) noexcept;

// Real elementary reflector H = I - tau * (1; v) * (1; v)^T with
// H * (alpha; x) = (beta; 0): alpha becomes beta, the n - 1 values of x
// (stride incx) become v, the result is tau (0 when x is zero).
double makeReflector(std::int32_t n, double& alpha, double* x, std::int32_t incx = 1) noexcept;

// C := (I - tau v v^T) C on the m x n block C (leading dimension ldc), v holding
// m values with v(1) = 1. Trailing zeros of v and trailing zero columns are
// skipped; work holds at least n values; tau = 0 does nothing.
void applyReflector(std::int32_t m, std::int32_t n, const double* v, double tau, double* C, std::int32_t ldc,
                    double* work) noexcept;
// C := C (I - tau v v^T) on the m x n block, v holding n values; work at least m values.
void applyReflectorRight(std::int32_t m, std::int32_t n, const double* v, double tau, double* C, std::int32_t ldc,
                         double* work) noexcept;

// Standardised Schur form of a real 2 x 2 block [a b; c d]: either upper
// triangular (real eigenvalues) or with a = d and b * c < 0 (a complex pair),
// by the rotation [cs -sn; sn cs].
struct Standardised2x2
{
    double re1, im1, re2, im2;
    double cs, sn;
};
Standardised2x2 standardise2x2(double& a, double& b, double& c, double& d) noexcept;

// Real Schur form of an upper Hessenberg H (n x n) by the double-shift QR
// iteration, with Z := Z * Q. The entries below the first subdiagonal are
// cleared first. At most 30 * max(10, n) iterations per block; returns 0, or
// on failure the 1-based index i such that rows i + 1 .. n converged (H and Z
// then as reached).
std::int32_t realSchurQR(RoomArray<double>& H, RoomArray<double>& Z);

// Complex elementary reflector H = I - tau (1; v)(1; v)^H with
// H^H (alpha; x) = (beta; 0), beta real: alpha becomes beta, x becomes v,
// the result is tau (0 when x is zero and alpha real).
RoomComplex makeComplexReflector(std::int32_t n, RoomComplex& alpha, RoomComplex* x,
                                 std::int32_t incx = 1) noexcept;
// The same for a one-element x.
RoomComplex makeComplexReflector2(RoomComplex& alpha, RoomComplex& x) noexcept;

// C := C - tau v (v^H C) on the m x n block (left side); work at least n values.
void applyComplexReflector(std::int32_t m, std::int32_t n, const RoomComplex* v, RoomComplex tau, RoomComplex* C,
                           std::int32_t ldc, RoomComplex* work) noexcept;
// C := C - tau (C v) v^H on the m x n block (right side); work at least m values.
void applyComplexReflectorRight(std::int32_t m, std::int32_t n, const RoomComplex* v, RoomComplex tau,
                                RoomComplex* C, std::int32_t ldc, RoomComplex* work) noexcept;

// A := A + alpha x y^H on the m x n block A; columns with y(j) = 0 are skipped
// and alpha = 0 does nothing.
void complexRank1Update(std::int32_t m, std::int32_t n, RoomComplex alpha, const RoomComplex* x,
                        const RoomComplex* y, RoomComplex* A, std::int32_t lda) noexcept;

// Complex Schur form (upper triangular) of an upper Hessenberg H by the
// single-shift QR iteration, Z := Z * Q; limits and result as realSchurQR.
std::int32_t complexSchurQR(ComplexMatrix& H, ComplexMatrix& Z);

// Plane rotation with c real: c f + s g = r and -conj(s) f + c g = 0, scaled
// against over- and underflow. g = 0 gives c = 1, s = 0, r = f.
struct ComplexRotation
{
    double c;
    RoomComplex s;
    RoomComplex r;
};
ComplexRotation complexRotation(RoomComplex f, RoomComplex g) noexcept;
// The same rotation where the caller has no use for r.
ComplexRotation complexRotationNoR(RoomComplex f, RoomComplex g) noexcept;

// Permutation-only balancing of the pencil (A, I): rows and columns that
// isolate an eigenvalue are moved to the ends (A permuted in place). permutation
// gets n entries: for each moved position the index it was exchanged with, 1
// elsewhere. ilo = 1, ihi = n when nothing is isolated.
void balancePermute(ComplexMatrix& A, std::int32_t& ilo, std::int32_t& ihi, RoomArray<std::int32_t>& permutation);

// Single-shift QZ iteration on the Hessenberg-triangular pencil (A, I): A
// becomes upper triangular (the Schur form), Z accumulates the right
// transformations, alpha and beta get n values each (eigenvalue i is
// alpha(i) / beta(i)). At most 30 * (ihi - ilo + 1) iterations. Returns 0, or
// on failure the 1-based index of the last unconverged position: alpha and
// beta up to it are NaN + 0i and Z is all NaN. When T is given it receives the
// triangular partner of A (the identity up to rounding and phases).
std::int32_t qzIteration(std::int32_t ilo, std::int32_t ihi, ComplexMatrix& A, ComplexMatrix& Z,
                         ComplexMatrix& alpha, ComplexMatrix& beta, ComplexMatrix* T = nullptr);

// Right eigenvectors of the upper triangular pencil (S, P) (P the identity
// when not given), back-transformed by V: V is replaced by them, each scaled
// so that its largest |re| + |im| is 1.
void triangularEigenvectors(const ComplexMatrix& S, ComplexMatrix& V, const ComplexMatrix* P = nullptr);

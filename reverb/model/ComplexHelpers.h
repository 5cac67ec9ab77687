#pragma once

#include "reverb/model/RoomArray.h"

#include <cmath>
#include <cstdint>

// Complex values of the room model's eigen and matrix-power paths: real part
// then imaginary part, 16 bytes, stored in column-major RoomArrays.
struct RoomComplex
{
    double re;
    double im;
};

using ComplexMatrix = RoomArray<RoomComplex>;

inline RoomComplex operator+(RoomComplex a, RoomComplex b) noexcept { return { a.re + b.re, a.im + b.im }; }
inline RoomComplex operator-(RoomComplex a, RoomComplex b) noexcept { return { a.re - b.re, a.im - b.im }; }
inline RoomComplex operator-(RoomComplex a) noexcept { return { -a.re, -a.im }; }
inline RoomComplex operator*(RoomComplex a, RoomComplex b) noexcept
{
    return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
}
inline RoomComplex operator*(double s, RoomComplex a) noexcept { return { s * a.re, s * a.im }; }
inline RoomComplex operator*(RoomComplex a, double s) noexcept { return { s * a.re, s * a.im }; }
inline bool operator==(RoomComplex a, RoomComplex b) noexcept { return a.re == b.re && a.im == b.im; }
inline bool operator!=(RoomComplex a, RoomComplex b) noexcept { return ! (a == b); }
inline RoomComplex conjugate(RoomComplex a) noexcept { return { a.re, -a.im }; }
// |re| + |im|, the cheap magnitude the pivot and deflation tests use.
inline double magnitude1(RoomComplex a) noexcept { return std::fabs(a.re) + std::fabs(a.im); }

// setSize2D for complex elements: contents are not cleared.
void setComplexSize2D(ComplexMatrix& array, std::int32_t rows, std::int32_t cols);

// a / b with exact zeros where an operand has a zero part, Smith's method otherwise.
RoomComplex complexDivide(RoomComplex a, RoomComplex b) noexcept;
// z / d, a zero part of z staying an exact zero.
RoomComplex complexDivideByReal(RoomComplex z, double d) noexcept;
// 1 / z; a zero imaginary part is tested first, so 1 / 0 is (inf, 0).
RoomComplex complexReciprocal(RoomComplex z) noexcept;

// Euclidean norm of the n complex values from the 1-based position i, by the
// scaled sum of squares over their 2n parts; 0 for n < 1.
double complexVectorNormAt(std::int32_t n, const RoomComplex* x, std::int32_t i) noexcept;
double complexVectorNormAt(std::int32_t n, const ComplexMatrix& x, std::int32_t i) noexcept;

// Norm of x(2) and x(3) (only x(2) for n = 1, 0 for n < 1); x(1) is never read.
double tailNormOf3(std::int32_t n, const double* x) noexcept;

// C = A * B with k = A's columns; real and imaginary sums in the order of k.
// C may be A or B.
void complexMatrixMultiply(const ComplexMatrix& A, const ComplexMatrix& B, ComplexMatrix& C);

// Real matrix as complex (zero imaginary parts), and the real parts back.
void toComplexMatrix(const RoomArray<double>& A, ComplexMatrix& result);
void realParts(const ComplexMatrix& A, RoomArray<double>& result);

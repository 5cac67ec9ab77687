#pragma once

#include "reverb/model/RoomArray.h"

#include <cstdint>

// Full singular value decomposition A = U * diag(s) * V^T of a real m x n
// matrix by Householder bidiagonalisation and implicit-shift QR sweeps on the
// bidiagonal (the Golub-Kahan-Reinsch scheme with explicit U and V). s holds
// min(m, n) values, non-negative and non-increasing; U is m x m and V n x n.
// A is not modified and may not be one of the outputs. After 75 sweeps
// without a converged value the values reached so far are returned as they
// stand. An empty A gives identities and an empty s.
void singularValueDecomposition(const RoomArray<double>& A, RoomArray<double>& U, RoomArray<double>& s,
                                RoomArray<double>& V);

// Euclidean norm of the n doubles from the 1-based position i by the scaled
// sum of squares (starting scale 2^-563), so no partial sum over- or underflows.
double vectorNormAt(std::int32_t n, const double* x, std::int32_t i) noexcept;
double vectorNormAt(std::int32_t n, const RoomArray<double>& x, std::int32_t i) noexcept;

// The scaled sum of squares behind vectorNormAt, for values that are not
// contiguous (strided rows, the parts of complex values).
class ScaledSquareSum
{
public:
    void add(double value) noexcept;
    double norm() const noexcept;

private:
    double scale = 3.3121686421112381e-170; // 2^-563
    double sum = 0.0;
};

// y(iy + k) += a * x(ix + k) for k < n (1-based starts); nothing for n < 1 or a = 0.
void axpyBetween(std::int32_t n, double a, const double* x, std::int32_t ix, double* y, std::int32_t iy) noexcept;
// The same with x and y in one array.
void axpyWithin(std::int32_t n, double a, std::int32_t ix, double* y, std::int32_t iy) noexcept;

// Plane rotation with c * a + s * b = r, -s * a + c * b = 0; a becomes r and
// b the reconstruction value z.
struct GivensResult
{
    double c;
    double s;
};
GivensResult givensRotation(double& a, double& b) noexcept;

#pragma once

namespace Platform
{
// Element-wise kernels over float vectors. Source and destination may be the
// same array; otherwise they must not overlap. n <= 0 does nothing.

// destination[i] = a[i] * b[i]
void multiply(const float* a, const float* b, float* destination, int n) noexcept;

// sourceDestination[i] *= source[i]
void multiplyInPlace(const float* source, float* sourceDestination, int n) noexcept;

// destination[i] = a[i] + b[i]
void add(const float* a, const float* b, float* destination, int n) noexcept;

// sourceDestination[i] += source[i]
void addInPlace(const float* source, float* sourceDestination, int n) noexcept;
} // namespace Platform

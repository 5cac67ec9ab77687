#pragma once

#include <complex>

namespace Platform
{
// Single-precision complex values as the FFTs lay them out: real part first.
using Complex = std::complex<float>;

// Element-wise kernels over complex vectors. Source and destination may be the
// same array; otherwise they must not overlap. n <= 0 does nothing. No NaN
// recovery as in the library's operator*: these sit on the audio path.

// destination[i] = a[i] * b[i]
void multiplyComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept;

// destination[i] = |a[i]|
void magnitude(const Complex* a, float* destination, int n) noexcept;

// destination[i] = a[i] / b[i]
void divideComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept;

// destination[i] = a[i] ^ b[i], the principal value exp(b * log a); 0 ^ b is 0.
void powerComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept;

// x[k * stride] *= factor for k = 0..n-1 (stride >= 1)
void scaleComplexStrided(Complex factor, Complex* x, int n, int stride) noexcept;
} // namespace Platform

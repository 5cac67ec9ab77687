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

// destination[i] += a[i] * b[i]; destination must not overlap the inputs.
void multiplyAddComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept;

// destination[i] += the sum over j < count of x[j][i] * a[i + j * stride], the
// terms summed in order of j before they are added: the multiply-add of a
// partitioned convolution over its delay line. Inputs must not overlap the
// destination.
void multiplyAddComplexSeries(const Complex* const* x, const Complex* a, int stride, int count, Complex* destination,
                              int n) noexcept;

// The same series through two filters at once, x read once for both:
// destinationA gets a's sums, destinationB b's.
void multiplyAddComplexSeriesPair(const Complex* const* x, const Complex* a, const Complex* b, int stride, int count,
                                  Complex* destinationA, Complex* destinationB, int n) noexcept;

// x[k * stride] *= factor for k = 0..n-1 (stride >= 1)
void scaleComplexStrided(Complex factor, Complex* x, int n, int stride) noexcept;

// Double precision, for filter responses drawn on the message thread, where
// single precision loses the shape of narrow bands at low frequencies.
using ComplexDouble = std::complex<double>;

// destination[i] = a[i] * b[i]
void multiplyComplex(const ComplexDouble* a, const ComplexDouble* b, ComplexDouble* destination, int n) noexcept;

// destination[i] = a[i] / b[i]
void divideComplex(const ComplexDouble* a, const ComplexDouble* b, ComplexDouble* destination, int n) noexcept;

// destination[i] = source[i] * factor
void scaleComplex(const ComplexDouble* source, double factor, ComplexDouble* destination, int n) noexcept;

// sourceDestination[i] += factor * source[i]
void addScaledComplex(const ComplexDouble* source, double factor, ComplexDouble* sourceDestination, int n) noexcept;

// sourceDestination[i] += value
void addConstantComplex(ComplexDouble value, ComplexDouble* sourceDestination, int n) noexcept;

// destination[i] = exp(j * phase[i]), the unit phasor of each angle in radians
void unitPhasors(const double* phase, ComplexDouble* destination, int n) noexcept;

// destination[i] = |a[i]|
void magnitude(const ComplexDouble* a, double* destination, int n) noexcept;

// Real double steps beside them.
// sourceDestination[i] += value
void addConstant(double value, double* sourceDestination, int n) noexcept;
// destination[i] = source[i] * factor
void scale(const double* source, double factor, double* destination, int n) noexcept;
} // namespace Platform

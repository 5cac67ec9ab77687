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

// destination[i] = source[i]
void copy(const float* source, float* destination, int n) noexcept;

// destination[i] = value
void fill(float value, float* destination, int n) noexcept;

// A ring's stretch read out and cleared in one pass: destination[i] =
// source[i], then source[i] = 0. The two must not overlap.
void moveOut(float* source, float* destination, int n) noexcept;

// What adding source onto zeros gives, without reading them: destination[i] =
// source[i] + 0 (a copy, but -0 becomes +0). The two must not overlap.
void copyOntoZeros(const float* source, float* destination, int n) noexcept;

// destination[i] = source[i] * factor
void scale(const float* source, float factor, float* destination, int n) noexcept;

// sourceDestination[i] += factor * source[i] (a scaled accumulation)
void addScaled(const float* source, float factor, float* sourceDestination, int n) noexcept;

// A tap that lags one sample: sourceDestination[0] += factor * held and
// sourceDestination[1 + i] += factor * source[i] for i < n - 1, with the bits
// of those two scaled accumulations.
void addScaledLagged(const float* source, float held, float factor, float* sourceDestination, int n) noexcept;

// sourceDestination[i] += value
void addConstant(float value, float* sourceDestination, int n) noexcept;

// Where sourceDestination[i] < level it becomes value (a floor when value == level).
// NaN is no less than anything and stays.
void thresholdBelow(float level, float value, float* sourceDestination, int n) noexcept;

// Where sourceDestination[i] > level it becomes value (a ceiling when value == level).
void thresholdAbove(float level, float value, float* sourceDestination, int n) noexcept;

// destination[i] = log10(source[i]); 0 gives -infinity, negatives NaN.
void log10(const float* source, float* destination, int n) noexcept;

// The largest |source[i]|; 0 for n <= 0. NaN samples are passed over, so a
// meter never latches on one.
float maximumAbsolute(const float* source, int n) noexcept;

// The largest |source[i]|, 0 for n <= 0; NaN when any sample is NaN or
// infinite, so that one check after the peak catches a broken signal.
float maximumAbsoluteOrNaN(const float* source, int n) noexcept;
} // namespace Platform

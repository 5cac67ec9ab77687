#include "platform/VectorMath.h"

#include <cstddef>
#include <cstring>

// Plain loops: with -O3 the compiler vectorises them, which is all the vendor
// kernels did for these operations.
namespace Platform
{
void multiply(const float* a, const float* b, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] * b[i];
}

void multiplyInPlace(const float* source, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] *= source[i];
}

void add(const float* a, const float* b, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] + b[i];
}

void addInPlace(const float* source, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] += source[i];
}
} // namespace Platform

namespace Platform
{
void copy(const float* source, float* destination, int n) noexcept
{
    if (n > 0 && source != destination)
        std::memmove(destination, source, static_cast<std::size_t>(n) * sizeof(float));
}

void fill(float value, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = value;
}

void scale(const float* source, float factor, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] * factor;
}

void addScaled(const float* source, float factor, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] += factor * source[i];
}

float maximumAbsolute(const float* source, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float magnitude = source[i] < 0.0f ? -source[i] : source[i];
        // Written so that a NaN compares false and is skipped.
        if (magnitude > peak)
            peak = magnitude;
    }
    return peak;
}

float maximumAbsoluteOrNaN(const float* source, int n) noexcept
{
    // x * 0 is 0 for finite x and NaN otherwise; the sum keeps the loop branch-free.
    float peak = 0.0f;
    float nonFinite = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float a = source[i] < 0.0f ? -source[i] : source[i];
        peak = a > peak ? a : peak;
        nonFinite += source[i] * 0.0f;
    }
    return nonFinite == 0.0f ? peak : nonFinite - nonFinite;
}
} // namespace Platform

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

namespace
{
#if defined(__x86_64__) && defined(__GNUC__)
// The reverb's early-reflection taps spend most of the engine's time here, so
// it gets eight lanes where the processor has them. Without FMA the products
// are rounded before the sums, as in the plain loop: both give the same bits.
__attribute__((target("avx2"))) void addScaledAvx2(const float* source, float factor, float* sourceDestination,
                                                   int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] += factor * source[i];
}

bool hasAvx2() noexcept
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif
} // namespace

void addScaled(const float* source, float factor, float* sourceDestination, int n) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2())
    {
        addScaledAvx2(source, factor, sourceDestination, n);
        return;
    }
#endif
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

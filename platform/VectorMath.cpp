#include "platform/VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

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

// Both peaks work on the bit patterns: for magnitudes (sign bit clear) the
// integer order is the float order, and integer maxima and ors reduce in any
// order, so the loops vectorise with the same result as a plain scan.
namespace
{
constexpr std::uint32_t magnitudeMask = 0x7fffffffu;
constexpr std::uint32_t infinityBits = 0x7f800000u;

std::uint32_t bitsOf(float v) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits) noexcept
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
} // namespace

float maximumAbsolute(const float* source, int n) noexcept
{
    std::uint32_t peak = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t m = bitsOf(source[i]) & magnitudeMask;
        // NaNs (above infinity's pattern) are passed over.
        const std::uint32_t counted = m > infinityBits ? 0u : m;
        peak = counted > peak ? counted : peak;
    }
    return floatOf(peak);
}

float maximumAbsoluteOrNaN(const float* source, int n) noexcept
{
    std::uint32_t peak = 0, nonFinite = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t m = bitsOf(source[i]) & magnitudeMask;
        peak = m > peak ? m : peak;
        nonFinite |= (m >= infinityBits) ? 1u : 0u;
    }
    return nonFinite != 0 ? std::numeric_limits<float>::quiet_NaN() : floatOf(peak);
}
} // namespace Platform

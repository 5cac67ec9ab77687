#include "platform/VectorMath.h"

#include "platform/CpuFeatures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// In vectors by hand: the compiler would split the plain loops into a copy
// and a fill, two passes over the ring.
void moveOut(float* __restrict source, float* __restrict destination, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        const __m128 a = _mm_loadu_ps(source + i), b = _mm_loadu_ps(source + i + 4);
        _mm_storeu_ps(source + i, zero);
        _mm_storeu_ps(source + i + 4, zero);
        _mm_storeu_ps(destination + i, a);
        _mm_storeu_ps(destination + i + 4, b);
    }
#endif
    for (; i < n; ++i)
    {
        destination[i] = source[i];
        source[i] = 0.0f;
    }
}

void copyOntoZeros(const float* __restrict source, float* __restrict destination, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; i + 8 <= n; i += 8)
    {
        _mm_storeu_ps(destination + i, _mm_add_ps(zero, _mm_loadu_ps(source + i)));
        _mm_storeu_ps(destination + i + 4, _mm_add_ps(zero, _mm_loadu_ps(source + i + 4)));
    }
#endif
    for (; i < n; ++i)
        destination[i] = 0.0f + source[i];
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

__attribute__((target("avx2"))) void addScaledLaggedAvx2(const float* source, float held, float factor,
                                                         float* sourceDestination, int n) noexcept
{
    // The held sample last: the samples are apart, and by then the previous
    // tap's stores to its neighbourhood have left the store queue.
    for (int i = 0; i < n - 1; ++i)
        sourceDestination[1 + i] += factor * source[i];
    sourceDestination[0] += factor * held;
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

void addScaledLagged(const float* source, float held, float factor, float* sourceDestination, int n) noexcept
{
    if (n < 1)
        return;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2())
    {
        addScaledLaggedAvx2(source, held, factor, sourceDestination, n);
        return;
    }
#endif
    for (int i = 0; i < n - 1; ++i)
        sourceDestination[1 + i] += factor * source[i];
    sourceDestination[0] += factor * held;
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

#if defined(__SSE2__)
// Four lanes at a time. Magnitudes have the sign bit clear and NaNs are
// taken out before the maximum, so the float maximum equals the integer one.
namespace
{
struct PeakScan
{
    float peak;
    bool nonFinite;
};

// The peak leaves NaNs out; nonFinite tells whether any NaN or infinity was seen.
PeakScan scanPeak(const float* source, int n) noexcept
{
    const __m128i magnitude = _mm_set1_epi32(static_cast<int>(magnitudeMask));
    const __m128i infinity = _mm_set1_epi32(static_cast<int>(infinityBits));
    const __m128i belowInfinity = _mm_set1_epi32(static_cast<int>(infinityBits - 1));
    __m128 peak0 = _mm_setzero_ps(), peak1 = _mm_setzero_ps();
    __m128i bad = _mm_setzero_si128();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m128i m0 = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(source + i)), magnitude);
        __m128i m1 = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(source + i + 4)), magnitude);
        const __m128i nan0 = _mm_cmpgt_epi32(m0, infinity), nan1 = _mm_cmpgt_epi32(m1, infinity);
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(m0, belowInfinity), _mm_cmpgt_epi32(m1, belowInfinity)));
        m0 = _mm_andnot_si128(nan0, m0);
        m1 = _mm_andnot_si128(nan1, m1);
        peak0 = _mm_max_ps(peak0, _mm_castsi128_ps(m0));
        peak1 = _mm_max_ps(peak1, _mm_castsi128_ps(m1));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_max_ps(peak0, peak1));
    std::uint32_t result = 0;
    for (const float lane : lanes)
        result = std::max(result, bitsOf(lane));
    int flags[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(flags), bad);
    bool nonFinite = (flags[0] | flags[1] | flags[2] | flags[3]) != 0;
    for (; i < n; ++i)
    {
        const std::uint32_t m = bitsOf(source[i]) & magnitudeMask;
        nonFinite = nonFinite || m >= infinityBits;
        if (m <= infinityBits)
            result = std::max(result, m);
    }
    return { floatOf(result), nonFinite };
}
} // namespace

float maximumAbsolute(const float* source, int n) noexcept
{
    // NaNs are passed over; infinities count.
    return scanPeak(source, n).peak;
}

float maximumAbsoluteOrNaN(const float* source, int n) noexcept
{
    const auto scan = scanPeak(source, n);
    return scan.nonFinite ? std::numeric_limits<float>::quiet_NaN() : scan.peak;
}
#else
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
#endif
} // namespace Platform

namespace Platform
{
void addConstant(float value, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] += value;
}

void thresholdBelow(float level, float value, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] = sourceDestination[i] < level ? value : sourceDestination[i];
}

void thresholdAbove(float level, float value, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] = sourceDestination[i] > level ? value : sourceDestination[i];
}

void log10(const float* source, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = std::log10(source[i]);
}
} // namespace Platform

/*
 * Does element-wise arithmetic on arrays of complex numbers, viewed as flat arrays of alternating
 * real and imaginary parts, a layout std::complex guarantees. The single-precision products first
 * run an AVX2 loop over blocks of four where the processor has it; that loop returns the index it
 * reached, and a plain loop finishes from there. Without AVX2 the plain loop starts at 0 and does
 * everything. Division, magnitude, power and the double-precision functions have only plain loops.
 */
#include "platform/ComplexMath.h"

#include "platform/CpuFeatures.h"

#include <cmath>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace Platform
{
namespace
{
// The formulas on interleaved (real, imaginary) pairs from element `from` on,
// shared by the single and double precision kernels.
template <typename T>
void multiplyInterleaved(const T* x, const T* y, T* z, int from, int n) noexcept
{
    for (int i = from; i < n; ++i)
    {
        // Both inputs are read into locals before the first store, because z may be x or y and
        // writing the real part would otherwise spoil the imaginary one.
        const T xr = x[2 * i], xi = x[2 * i + 1];
        const T yr = y[2 * i], yi = y[2 * i + 1];
        // For (1 + 2i)(3 + 4i) this gives 3 - 8 = -5 and, below, 4 + 6 = 10.
        z[2 * i] = xr * yr - xi * yi;
        z[2 * i + 1] = xr * yi + xi * yr;
    }
}

// Multiplies by the conjugate of y and by one over its squared modulus, so there is one division
// per element. For (-5 + 10i) / (3 + 4i) the squared modulus is 25, and 25/25 and 50/25 give about
// 1 + 2i. A zero divisor is not singled out: the inverse becomes infinite and finite numerators
// end as NaN.
template <typename T>
void divideInterleaved(const T* x, const T* y, T* z, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const T xr = x[2 * i], xi = x[2 * i + 1];
        const T yr = y[2 * i], yi = y[2 * i + 1];
        const T inverseNorm = T(1) / (yr * yr + yi * yi);
        z[2 * i] = (xr * yr + xi * yi) * inverseNorm;
        z[2 * i + 1] = (xi * yr - xr * yi) * inverseNorm;
    }
}
} // namespace
} // namespace Platform

// Written on the interleaved floats so that the compiler vectorises the loops
// and no call into the library's NaN-safe complex product is made.
namespace Platform
{
#if defined(__x86_64__) && defined(__GNUC__)
namespace
{
// Four products per step, with the plain loop's products and sums (no FMA,
// and x + y == y + x): the same bits. Each step loads before it stores, so
// the destination may be either input.
// Four complex products a * b.
__attribute__((target("avx2"))) inline __m256 multiplyAvx2(__m256 a, __m256 b) noexcept
{
    // Every float of a is multiplied by the real part of its partner in b. For a = 1 + 2i and b =
    // 3 + 4i the pair is (3, 6).
    const __m256 realParts = _mm256_mul_ps(a, _mm256_moveldup_ps(b));
    // 0xB1 swaps the two floats of each pair in a, which are then multiplied by the imaginary part
    // of b: (2, 1) times 4 is (8, 4).
    const __m256 imaginaryParts = _mm256_mul_ps(_mm256_permute_ps(a, 0xB1), _mm256_movehdup_ps(b));
    // Subtracts in the even slots and adds in the odd ones, which are the signs of the real and
    // imaginary parts: (3 - 8, 6 + 4) = (-5, 10).
    return _mm256_addsub_ps(realParts, imaginaryParts);
}

// Returns how many elements were handled, a multiple of four: for n = 10 it is 8, and the caller
// still owes elements 8 and 9. Loads and stores are the unaligned kind, so the arrays need no
// particular alignment.
__attribute__((target("avx2"))) int multiplyComplexAvx2(const float* x, const float* y, float* z, int n) noexcept
{
    int i = 0;
    // i counts complex elements, hence the 2 * i in each float offset; the test keeps a full block
    // of four inside n.
    for (; i + 4 <= n; i += 4)
    {
        _mm256_storeu_ps(z + 2 * i, multiplyAvx2(_mm256_loadu_ps(x + 2 * i), _mm256_loadu_ps(y + 2 * i)));
    }
    return i;
}

// multiplyComplexAvx2 by one factor: x[k] *= factor, with the products and
// sums of the plain loop below.
__attribute__((target("avx2"))) int scaleComplexAvx2(float fr, float fi, float* x, int n) noexcept
{
    // The factor is the same for every block, so its real and imaginary halves are spread once,
    // before the loop, instead of calling multiplyAvx2 each time.
    const __m256 b = _mm256_setr_ps(fr, fi, fr, fi, fr, fi, fr, fi);
    const __m256 realOfB = _mm256_moveldup_ps(b), imaginaryOfB = _mm256_movehdup_ps(b);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256 a = _mm256_loadu_ps(x + 2 * i);
        const __m256 realParts = _mm256_mul_ps(a, realOfB);
        const __m256 imaginaryParts = _mm256_mul_ps(_mm256_permute_ps(a, 0xB1), imaginaryOfB);
        _mm256_storeu_ps(x + 2 * i, _mm256_addsub_ps(realParts, imaginaryParts));
    }
    return i;
}

// multiplyComplexAvx2 added into the destination: the products of the plain
// loop and its sums.
__attribute__((target("avx2"))) int multiplyAddComplexAvx2(const float* x, const float* y, float* z, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // The product is completed before it meets the destination, as in the plain loop; adding
        // its two halves to z one after the other would round differently.
        const __m256 product = multiplyAvx2(_mm256_loadu_ps(x + 2 * i), _mm256_loadu_ps(y + 2 * i));
        _mm256_storeu_ps(z + 2 * i, _mm256_add_ps(_mm256_loadu_ps(z + 2 * i), product));
    }
    return i;
}

// The series in registers, four bins a step, with the plain loop's products and
// sums; b and zb are only touched for a pair.
template <bool pair>
__attribute__((target("avx2"))) int multiplyAddSeriesAvx2(const Complex* const* x, const float* a, const float* b,
                                                          int stride, int count, float* za, float* zb, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // The terms gather in registers from zero and reach the destination once, after the last
        // j. Float addition is not associative, so adding each term straight into za would change
        // the rounding and part from the plain loop.
        __m256 sumA = _mm256_setzero_ps(), sumB = _mm256_setzero_ps();
        for (int j = 0; j < count; ++j)
        {
            const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(x[j]) + 2 * i);
            // Float offset of bin i in partition j, worked out in size_t so that j * stride cannot
            // overflow int. With stride 512, j = 3 and i = 4 it is 2 * (1536 + 4) = 3080.
            const size_t at = 2 * (static_cast<size_t>(j) * static_cast<size_t>(stride) + static_cast<size_t>(i));
            sumA = _mm256_add_ps(sumA, multiplyAvx2(v, _mm256_loadu_ps(a + at)));
            // Decided at compile time: the single form has null b and zb, and no code that reads
            // or writes through them is generated for it.
            if constexpr (pair)
                sumB = _mm256_add_ps(sumB, multiplyAvx2(v, _mm256_loadu_ps(b + at)));
        }
        _mm256_storeu_ps(za + 2 * i, _mm256_add_ps(_mm256_loadu_ps(za + 2 * i), sumA));
        if constexpr (pair)
            _mm256_storeu_ps(zb + 2 * i, _mm256_add_ps(_mm256_loadu_ps(zb + 2 * i), sumB));
    }
    return i;
}

} // namespace
#endif

namespace
{
// Serves both public series functions; the single one passes null for the second filter and
// destination, which is valid only with pair = false.
template <bool pair>
void multiplyAddSeries(const Complex* const* x, const Complex* a, const Complex* b, int stride, int count,
                       Complex* destinationA, Complex* destinationB, int n) noexcept
{
    const auto* fa = reinterpret_cast<const float*>(a);
    const auto* fb = reinterpret_cast<const float*>(b);
    auto* za = reinterpret_cast<float*>(destinationA);
    auto* zb = reinterpret_cast<float*>(destinationB);
    int start = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // No check for n >= 4 is needed: with fewer bins the kernel's loop does not run and it returns
    // 0.
    if (hasAvx2())
        start = multiplyAddSeriesAvx2<pair>(x, fa, fb, stride, count, za, zb, n);
#endif
    for (int i = start; i < n; ++i)
    {
        // One set of sums per bin, added to the destination after all partitions, in the same
        // order of j as the vector kernel.
        float ar = 0.0f, ai = 0.0f, br = 0.0f, bi = 0.0f;
        for (int j = 0; j < count; ++j)
        {
            const auto* v = reinterpret_cast<const float*>(x[j]) + 2 * i;
            const size_t at = 2 * (static_cast<size_t>(j) * static_cast<size_t>(stride) + static_cast<size_t>(i));
            ar += v[0] * fa[at] - v[1] * fa[at + 1];
            ai += v[1] * fa[at] + v[0] * fa[at + 1];
            if constexpr (pair)
            {
                br += v[0] * fb[at] - v[1] * fb[at + 1];
                bi += v[1] * fb[at] + v[0] * fb[at + 1];
            }
        }
        za[2 * i] += ar;
        za[2 * i + 1] += ai;
        if constexpr (pair)
        {
            zb[2 * i] += br;
            zb[2 * i + 1] += bi;
        }
    }
}
} // namespace

void multiplyAddComplexSeries(const Complex* const* x, const Complex* a, int stride, int count, Complex* destination,
                              int n) noexcept
{
    multiplyAddSeries<false>(x, a, nullptr, stride, count, destination, nullptr, n);
}

void multiplyAddComplexSeriesPair(const Complex* const* x, const Complex* a, const Complex* b, int stride, int count,
                                  Complex* destinationA, Complex* destinationB, int n) noexcept
{
    multiplyAddSeries<true>(x, a, b, stride, count, destinationA, destinationB, n);
}

void multiplyComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const float*>(a);
    const auto* y = reinterpret_cast<const float*>(b);
    auto* z = reinterpret_cast<float*>(destination);
    int start = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // The convolution arrays and the modulator multiply whole spectra here.
    if (hasAvx2() && n >= 4)
        start = multiplyComplexAvx2(x, y, z, n);
#endif
    // Picks up where the vector kernel stopped, or does the whole array when start is still 0.
    multiplyInterleaved(x, y, z, start, n);
}

void multiplyAddComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const float*>(a);
    const auto* y = reinterpret_cast<const float*>(b);
    auto* z = reinterpret_cast<float*>(destination);
    int start = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // The binaural convolver adds 64 filtered spectra a chunk here.
    if (hasAvx2())
        start = multiplyAddComplexAvx2(x, y, z, n);
#endif
    // Handles the last n % 4 elements after the vector kernel, or all of them without it.
    for (int i = start; i < n; ++i)
    {
        const float xr = x[2 * i], xi = x[2 * i + 1];
        const float yr = y[2 * i], yi = y[2 * i + 1];
        z[2 * i] += xr * yr - xi * yi;
        z[2 * i + 1] += xi * yr + xr * yi;
    }
}

void magnitude(const Complex* a, float* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const float*>(a);
    // hypot avoids overflow in the squares: parts of 3e20 and 4e20 give 5e20, though their squares
    // do not fit a float.
    for (int i = 0; i < n; ++i)
        destination[i] = std::hypot(x[2 * i], x[2 * i + 1]);
}

void divideComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const float*>(a);
    const auto* y = reinterpret_cast<const float*>(b);
    divideInterleaved(x, y, reinterpret_cast<float*>(destination), n);
}

void powerComplex(const Complex* a, const Complex* b, Complex* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // A zero base is settled before the logarithm, which would be minus infinity. The exponent
        // is not looked at, so 0 ^ 0 is 0 as well.
        const float modulus = std::abs(a[i]);
        if (modulus == 0.0f)
        {
            destination[i] = Complex(0.0f, 0.0f);
            continue;
        }
        // exp((br + i bi) (log|a| + i arg a))
        const float logModulus = std::log(modulus);
        // atan2 keeps the angle within -pi to pi, which is what selects the principal value.
        const float argument = std::atan2(a[i].imag(), a[i].real());
        // For a = i and b = 2 the log is 0 and the argument pi/2, so the exponent is 0, the angle
        // pi and the result about -1.
        const float realExponent = b[i].real() * logModulus - b[i].imag() * argument;
        const float angle = b[i].real() * argument + b[i].imag() * logModulus;
        const float radius = std::exp(realExponent);
        destination[i] = Complex(radius * std::cos(angle), radius * std::sin(angle));
    }
}

void scaleComplexStrided(Complex factor, Complex* x, int n, int stride) noexcept
{
    if (stride < 1)
        return;
    const float fr = factor.real(), fi = factor.imag();
    auto* v = reinterpret_cast<float*>(x);
    int k = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // The modulator turns its rows of phasors on here every chunk.
    if (stride == 1 && hasAvx2())
        k = scaleComplexAvx2(fr, fi, v, n);
#endif
    for (; k < n; ++k)
    {
        // Widened to long before multiplying, since k * stride may exceed int. With stride 3, k =
        // 2 lands on float 12, the real part of element 6.
        float* element = v + 2 * static_cast<long>(k) * stride;
        // Copied first, because element[0] is overwritten before the imaginary part is computed
        // from its old value.
        const float re = element[0], im = element[1];
        element[0] = re * fr - im * fi;
        element[1] = re * fi + im * fr;
    }
}
} // namespace Platform

namespace Platform
{
void multiplyComplex(const ComplexDouble* a, const ComplexDouble* b, ComplexDouble* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const double*>(a);
    const auto* y = reinterpret_cast<const double*>(b);
    // There is no vector kernel for doubles, so the shared loop starts at element 0.
    multiplyInterleaved(x, y, reinterpret_cast<double*>(destination), 0, n);
}

void divideComplex(const ComplexDouble* a, const ComplexDouble* b, ComplexDouble* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const double*>(a);
    const auto* y = reinterpret_cast<const double*>(b);
    divideInterleaved(x, y, reinterpret_cast<double*>(destination), n);
}

void scaleComplex(const ComplexDouble* source, double factor, ComplexDouble* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const double*>(source);
    auto* z = reinterpret_cast<double*>(destination);
    // A real factor treats both parts alike, so the array is walked as 2 * n plain doubles.
    for (int i = 0; i < 2 * n; ++i)
        z[i] = x[i] * factor;
}

void addScaledComplex(const ComplexDouble* source, double factor, ComplexDouble* sourceDestination, int n) noexcept
{
    const auto* x = reinterpret_cast<const double*>(source);
    auto* z = reinterpret_cast<double*>(sourceDestination);
    for (int i = 0; i < 2 * n; ++i)
        z[i] += factor * x[i];
}

void addConstantComplex(ComplexDouble value, ComplexDouble* sourceDestination, int n) noexcept
{
    auto* z = reinterpret_cast<double*>(sourceDestination);
    const double re = value.real(), im = value.imag();
    for (int i = 0; i < n; ++i)
    {
        // Unlike a real factor, the constant differs between the two parts, so the loop goes pair
        // by pair.
        z[2 * i] += re;
        z[2 * i + 1] += im;
    }
}

void unitPhasors(const double* phase, ComplexDouble* destination, int n) noexcept
{
    auto* z = reinterpret_cast<double*>(destination);
    for (int i = 0; i < n; ++i)
    {
        // Euler's formula: phase 0 gives (1, 0), and pi/2 gives about (0, 1).
        z[2 * i] = std::cos(phase[i]);
        z[2 * i + 1] = std::sin(phase[i]);
    }
}

void magnitude(const ComplexDouble* a, double* destination, int n) noexcept
{
    const auto* x = reinterpret_cast<const double*>(a);
    for (int i = 0; i < n; ++i)
        destination[i] = std::hypot(x[2 * i], x[2 * i + 1]);
}

void addConstant(double value, double* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] += value;
}

void scale(const double* source, double factor, double* destination, int n) noexcept
{
    // Each element depends only on the one at the same index, so source and destination may be the
    // same array.
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] * factor;
}
} // namespace Platform

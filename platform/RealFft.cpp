#include "platform/RealFft.h"

#include "platform/CpuFeatures.h"
#include "platform/FftwPlannerLock.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <stdexcept>

namespace Platform
{
struct RealFft::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

bool RealFft::isSmoothSize(int n) noexcept
{
    if (n < 2 || n > (1 << maxOrder) || (n & 1) != 0)
        return false;
    for (const int factor : { 2, 3, 5 })
        while (n % factor == 0)
            n /= factor;
    return n == 1;
}

RealFft::RealFft(int requestedSize, Sizes allowed)
{
    // Callers size their buffers by the size they ask for: a size that is not
    // a power of two would round to a transform longer than those buffers.
    const bool powerOfTwo = requestedSize >= 1 && requestedSize <= (1 << maxOrder)
                         && (requestedSize & (requestedSize - 1)) == 0;
    if (! powerOfTwo && ! (allowed == Sizes::smooth && isSmoothSize(requestedSize)))
        throw std::invalid_argument(allowed == Sizes::smooth
                                        ? "RealFft: size must be an even product of 2, 3 and 5 up to 2^24"
                                        : "RealFft: size must be a power of two from 1 to 2^24");
    size = requestedSize;
    while ((1 << order) < size)
        ++order;

    real = makeAlignedArray<float>(static_cast<std::size_t>(size));
    complex = makeAlignedArray<float>(static_cast<std::size_t>(2 * (size / 2 + 1)));

    auto* bins = reinterpret_cast<fftwf_complex*>(complex.get());
    auto newPlans = std::make_unique<Plans>();
    {
        FftwPlannerLock lock;
        // ESTIMATE plans in microseconds and leaves the arrays alone; the
        // convolvers plan several sizes at once, so measuring would stall set-up.
        newPlans->forward = fftwf_plan_dft_r2c_1d(size, real.get(), bins, FFTW_ESTIMATE);
        newPlans->inverse = fftwf_plan_dft_c2r_1d(size, bins, real.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        if (newPlans->forward == nullptr || newPlans->inverse == nullptr)
        {
            if (newPlans->forward != nullptr)
                fftwf_destroy_plan(newPlans->forward);
            if (newPlans->inverse != nullptr)
                fftwf_destroy_plan(newPlans->inverse);
            throw std::runtime_error("RealFft: FFTW could not plan the transform");
        }
    }
    plans = newPlans.release();
}

RealFft::~RealFft()
{
    if (plans == nullptr)
        return;
    {
        FftwPlannerLock lock;
        fftwf_destroy_plan(plans->forward);
        fftwf_destroy_plan(plans->inverse);
    }
    delete plans;
}

void RealFft::forward(const float* input, float* perm) noexcept
{
    // An input aligned as the planned array is transformed where it lies (an
    // out-of-place r2c leaves its input intact); others go through the copy.
    auto* bins = reinterpret_cast<fftwf_complex*>(complex.get());
    if (fftwf_alignment_of(const_cast<float*>(input)) == fftwf_alignment_of(real.get()))
        fftwf_execute_dft_r2c(plans->forward, const_cast<float*>(input), bins);
    else
    {
        std::memcpy(real.get(), input, sizeof(float) * static_cast<std::size_t>(size));
        fftwf_execute(plans->forward);
    }

    const float* spectrum = complex.get();
    perm[0] = spectrum[0];
    if (size == 1)
        return;
    const int half = size / 2;
    // Bins 1 .. N/2-1 sit at the same float offsets in both layouts; only the
    // Nyquist real part moves to the front.
    std::memcpy(perm + 2, spectrum + 2, sizeof(float) * static_cast<std::size_t>(size - 2));
    perm[1] = spectrum[2 * half];
}

void RealFft::inverse(const float* perm, float* output) noexcept
{
    float* bins = complex.get();
    bins[0] = perm[0];
    bins[1] = 0.0f;
    if (size > 1)
    {
        const int half = size / 2;
        std::memcpy(bins + 2, perm + 2, sizeof(float) * static_cast<std::size_t>(size - 2));
        bins[2 * half] = perm[1];
        bins[2 * half + 1] = 0.0f;
    }
    // c2r overwrites its input: it runs on our copy, so the caller's spectrum survives.
    fftwf_execute(plans->inverse);

    const float scale = 1.0f / static_cast<float>(size);
    const float* r = real.get();
    for (int i = 0; i < size; ++i)
        output[i] = r[i] * scale;
}

void multiplyPerm(const float* a, const float* b, float* out, int n) noexcept
{
    if (n <= 0)
        return;
    out[0] = a[0] * b[0];
    if (n == 1)
        return;
    out[1] = a[1] * b[1];
    for (int i = 2; i + 1 < n; i += 2)
    {
        const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
        out[i] = re;
        out[i + 1] = im;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace
{
// Four bins per step. The products and sums are those of the plain loop
// (no FMA, and x + y == y + x), so both give the same bits.
__attribute__((target("avx2"))) int multiplyAddBinsAvx2(const float* a, const float* b, float* out, int i, int n) noexcept
{
    for (; i + 8 < n; i += 8)
    {
        const __m256 x = _mm256_loadu_ps(a + i);
        const __m256 y = _mm256_loadu_ps(b + i);
        const __m256 realTimesX = _mm256_mul_ps(x, _mm256_moveldup_ps(y));                          // ar br, ai br
        const __m256 imagTimesSwapped = _mm256_mul_ps(_mm256_permute_ps(x, 0xB1), _mm256_movehdup_ps(y)); // ai bi, ar bi
        const __m256 product = _mm256_addsub_ps(realTimesX, imagTimesSwapped);
        _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_loadu_ps(out + i), product));
    }
    return i;
}

} // namespace
#endif

void multiplyAddPerm(const float* a, const float* b, float* out, int n) noexcept
{
    if (n <= 0)
        return;
    out[0] += a[0] * b[0];
    if (n == 1)
        return;
    out[1] += a[1] * b[1];
    int start = 2;
#if defined(__x86_64__) && defined(__GNUC__)
    // The binaural renderer accumulates 64 spectra a block through here.
    if (hasAvx2())
        start = multiplyAddBinsAvx2(a, b, out, start, n);
#endif
    for (int i = start; i + 1 < n; i += 2)
    {
        const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
        out[i] += re;
        out[i + 1] += im;
    }
}

void permMagnitudes(const float* perm, float* magnitudes, int n) noexcept
{
    if (n <= 0)
        return;
    magnitudes[0] = std::fabs(perm[0]);
    if (n == 1)
        return;
    const int half = n / 2;
    magnitudes[half] = std::fabs(perm[1]);
    for (int k = 1; k < half; ++k)
    {
        const float m = std::hypot(perm[2 * k], perm[2 * k + 1]);
        magnitudes[k] = m;
        magnitudes[n - k] = m;
    }
}
} // namespace Platform

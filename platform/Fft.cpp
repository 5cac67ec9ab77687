/*
 * Plans and runs batches of single-precision real transforms with FFTW, in both directions.
 * prepare() looks up or makes the plans for a layout, and forward() and backward() do nothing
 * until it has succeeded. Objects with equal layouts share one set of plans through a cache of
 * weak pointers, so a set lives as long as its last user. Planning and destroying hold the planner
 * mutex; executing takes no lock.
 */
#include "platform/Fft.h"

#include "platform/AlignedMemory.h"

#include <fftw3.h>

#include <map>
#include <tuple>

namespace Platform
{
// The signs are checked first, because the extents below make sense only for positive sizes and
// strides.
bool RealFftLayout::isValid() const noexcept
{
    if (size < 1 || count < 1 || realStride < 1 || complexStride < 1 || realDistance < 0 || complexDistance < 0)
        return false;
    // Extents must stay addressable with the planner's int arguments.
    constexpr long limit = 1L << 30;
    return realExtent() < limit && complexExtent() < limit;
}

long RealFftLayout::realExtent() const noexcept
{
    // Index of the last sample touched, plus one. Three interleaved transforms of size 4 (stride
    // 3, distance 1) give 2 + 9 + 1 = 12.
    return static_cast<long>(count - 1) * realDistance + static_cast<long>(size - 1) * realStride + 1;
}

long RealFftLayout::complexExtent() const noexcept
{
    return static_cast<long>(count - 1) * complexDistance + static_cast<long>(bins() - 1) * complexStride + 1;
}

bool RealFftLayout::operator==(const RealFftLayout& other) const noexcept
{
    return std::tie(size, count, realStride, realDistance, complexStride, complexDistance)
           == std::tie(other.size, other.count, other.realStride, other.realDistance, other.complexStride,
                       other.complexDistance);
}


namespace
{
// Sole owner of one FFTW plan; a copy would destroy the same plan twice.
struct PlanHandle
{
    fftwf_plan plan = nullptr;

    PlanHandle() = default;
    PlanHandle(const PlanHandle&) = delete;
    PlanHandle& operator=(const PlanHandle&) = delete;
    ~PlanHandle()
    {
        if (plan != nullptr)
        {
            // FFTW lets only execution run concurrently, so destroying needs the planner lock.
            // That mutex is not recursive: the last owner of a set must not let go of it while
            // holding the lock.
            const std::lock_guard<std::mutex> lock(fftPlannerMutex());
            fftwf_destroy_plan(plan);
        }
    }
};
} // namespace

// Four plans per layout: both directions, for 16-byte aligned base pointers
// (the fast SIMD codelets) and for any others.
struct RealFftBatch::Plans
{
    PlanHandle forwardAligned, forwardUnaligned, backwardAligned, backwardUnaligned;
};

namespace
{
using LayoutKey = std::tuple<int, int, int, int, int, int>;

// The scale is not part of the key, since backward() applies it after the transform; objects that
// differ only in scale share plans.
LayoutKey keyOf(const RealFftLayout& l)
{
    return { l.size, l.count, l.realStride, l.realDistance, l.complexStride, l.complexDistance };
}

// Layouts already planned; guarded by fftPlannerMutex.
std::map<LayoutKey, std::weak_ptr<const RealFftBatch::Plans>>& planCache()
{
    // Never deleted, so it stays usable while other static objects are being destroyed.
    static auto* cache = new std::map<LayoutKey, std::weak_ptr<const RealFftBatch::Plans>>;
    return *cache;
}

bool isSimdAligned(const void* pointer) noexcept
{
    return fftwf_alignment_of(const_cast<float*>(static_cast<const float*>(pointer))) == 0;
}
} // namespace

RealFftBatch::RealFftBatch() noexcept = default;
RealFftBatch::~RealFftBatch() = default;
RealFftBatch::RealFftBatch(RealFftBatch&&) noexcept = default;
RealFftBatch& RealFftBatch::operator=(RealFftBatch&&) noexcept = default;

bool RealFftBatch::prepare(const RealFftLayout& newLayout, float backwardScale)
{
    if (! newLayout.isValid())
    {
        release();
        return false;
    }
    // Stored before the shortcut below, so a new scale with an unchanged layout takes effect
    // without any planning.
    scale = backwardScale;
    if (plans != nullptr && newLayout == layout)
        return true;

    // Plans are destroyed under the planner lock by their handles, so a failed
    // set is released only after this scope has given the lock back.
    std::shared_ptr<Plans> made;
    std::shared_ptr<const Plans> found;
    {
        // Held from the lookup to the insertion, so two threads asking for the same layout cannot
        // both plan it.
        const std::lock_guard<std::mutex> lock(fftPlannerMutex());
        auto& cache = planCache();
        const auto key = keyOf(newLayout);
        // An entry can outlive its plans; lock() then gives null and the layout is planned again.
        if (auto it = cache.find(key); it != cache.end())
            found = it->second.lock();

        if (found == nullptr)
        {
            // The planner wants arrays of the right extent; estimate mode does
            // not touch them, so they are only scratch.
            auto real = makeAlignedArray<float>(static_cast<std::size_t>(newLayout.realExtent()) + 4);
            // Two floats per complex value; the four spare ones leave room for the one-element
            // shift of the unaligned plans.
            auto complexFloats = makeAlignedArray<float>(2 * static_cast<std::size_t>(newLayout.complexExtent()) + 4);
            auto* complex = reinterpret_cast<fftwf_complex*>(complexFloats.get());
            made = std::make_shared<Plans>();
            const int n[] = { newLayout.size };
            const auto& l = newLayout;
            const unsigned flags = FFTW_ESTIMATE;
            // Offsetting by one element gives a base that is not 16-byte aligned.
            made->forwardAligned.plan = fftwf_plan_many_dft_r2c(1, n, l.count, real.get(), nullptr, l.realStride,
                                                                l.realDistance, complex, nullptr,
                                                                l.complexStride, l.complexDistance, flags);
            // FFTW_UNALIGNED stops the planner from relying on alignment, so this plan suits any
            // pointers of the right layout.
            made->forwardUnaligned.plan = fftwf_plan_many_dft_r2c(
                1, n, l.count, real.get() + 1, nullptr, l.realStride, l.realDistance, complex + 1, nullptr,
                l.complexStride, l.complexDistance, flags | FFTW_UNALIGNED);
            made->backwardAligned.plan = fftwf_plan_many_dft_c2r(1, n, l.count, complex, nullptr,
                                                                 l.complexStride, l.complexDistance, real.get(),
                                                                 nullptr, l.realStride, l.realDistance, flags);
            made->backwardUnaligned.plan = fftwf_plan_many_dft_c2r(
                1, n, l.count, complex + 1, nullptr, l.complexStride, l.complexDistance, real.get() + 1,
                nullptr, l.realStride, l.realDistance, flags | FFTW_UNALIGNED);
            if (made->forwardAligned.plan != nullptr && made->forwardUnaligned.plan != nullptr
                && made->backwardAligned.plan != nullptr && made->backwardUnaligned.plan != nullptr)
            {
                // Drops the entries whose plans are gone before adding one, so layouts no longer
                // in use do not pile up. erase() supplies the next iterator, as the erased one is
                // invalid.
                for (auto it = cache.begin(); it != cache.end();)
                    it = it->second.expired() ? cache.erase(it) : std::next(it);
                cache[key] = made;
                found = made;
            }
        }
    }
    // Failure also gives up the plans of an earlier layout, so the object never runs with a layout
    // other than the one last asked for.
    if (found == nullptr)
    {
        release();
        return false;
    }
    plans = std::move(found);
    layout = newLayout;
    return true;
}

void RealFftBatch::release() noexcept
{
    plans.reset();
    layout = RealFftLayout();
}

bool RealFftBatch::isPrepared() const noexcept
{
    return plans != nullptr;
}

// The plans are made out of place, so input and spectra must be separate arrays. FFTW then leaves
// the input intact, which is why the const can be cast away.
void RealFftBatch::forward(const float* input, Complex* spectra) const noexcept
{
    if (plans == nullptr)
        return;
    auto* in = const_cast<float*>(input);
    auto* out = reinterpret_cast<fftwf_complex*>(spectra);
    // The aligned plan was made with both pointers aligned, so one misaligned pointer is enough to
    // need the other plan.
    const bool aligned = isSimdAligned(in) && isSimdAligned(out);
    fftwf_execute_dft_r2c(aligned ? plans->forwardAligned.plan : plans->forwardUnaligned.plan, in, out);
}

// FFTW's complex-to-real transform may overwrite its input, so a caller who still needs the
// spectra must keep a copy.
void RealFftBatch::backward(Complex* spectra, float* output) const noexcept
{
    if (plans == nullptr)
        return;
    auto* in = reinterpret_cast<fftwf_complex*>(spectra);
    const bool aligned = isSimdAligned(in) && isSimdAligned(output);
    fftwf_execute_dft_c2r(aligned ? plans->backwardAligned.plan : plans->backwardUnaligned.plan, in, output);
    // FFTW does not normalise: forward and backward together multiply by the size. With size 8 a
    // sample of 0.5 comes back as 4, and a scale of 0.125 restores it.
    if (scale == 1.0f)
        return;
    const auto& l = layout;
    // Transforms that tile one dense block (side by side, or interleaved
    // sample by sample) are scaled in memory order: striding through them
    // transform by transform thrashes the cache.
    if ((l.realStride == 1 && l.realDistance == l.size) || (l.realDistance == 1 && l.realStride == l.count))
    {
        // With size 4 and count 3, both stride 1 with distance 4 and stride 3 with distance 1 fill
        // exactly 12 floats.
        const long total = static_cast<long>(l.size) * l.count;
        for (long i = 0; i < total; ++i)
            output[i] *= scale;
        return;
    }
    // Any other layout may have gaps, and the floats in them are not part of a transform and must
    // stay as they are.
    for (int t = 0; t < layout.count; ++t)
    {
        float* transform = output + static_cast<long>(t) * layout.realDistance;
        if (layout.realStride == 1)
            for (int i = 0; i < layout.size; ++i)
                transform[i] *= scale;
        else
            for (int i = 0; i < layout.size; ++i)
                transform[static_cast<long>(i) * layout.realStride] *= scale;
    }
}
} // namespace Platform

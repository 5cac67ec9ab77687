/*
 * Equalises a stereo block in place, in one joint loop when the filters allow it and filter by
 * filter otherwise. process locks the ramp mutexes of all filters, checks that nothing is still
 * ramping and copies each pair's settled records into two-lane records. runShape and dispatch turn
 * the chain's layout into template arguments for run, which holds the sample loop; the advanced
 * states go back through keep before the mutexes are released. A failed check leaves the samples
 * untouched, so processByFilter can still start from the original block. State between calls lives
 * in the filters alone.
 */
#include "dsp/EqualiserChain.h"

#include <array>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DUVOKZ
{
namespace
{
// The two ears of one value: left in lane 0, right in lane 1. Plain lane-wise
// multiplies, adds and subtracts (never fused), as the scalar passes do.
#if defined(__SSE2__)
struct Ears
{
    // Lanes 2 and 3 are padding that nothing reads back.
    __m128 v;
};
inline Ears operator+(Ears a, Ears b) noexcept { return { _mm_add_ps(a.v, b.v) }; }
inline Ears operator-(Ears a, Ears b) noexcept { return { _mm_sub_ps(a.v, b.v) }; }
inline Ears operator*(Ears a, Ears b) noexcept { return { _mm_mul_ps(a.v, b.v) }; }
inline Ears ears(float left, float right) noexcept { return { _mm_setr_ps(left, right, 0.0f, 0.0f) }; }
inline Ears load(const float* left, const float* right) noexcept
{
    // Each load gives (sample, 0, 0, 0), and interleaving the low halves gives (left, right, 0,
    // 0), the layout ears() builds. One float is read per pointer, so the last sample of a block
    // is not overrun.
    return { _mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)) };
}
inline float leftOf(Ears a) noexcept { return _mm_cvtss_f32(a.v); }
// Lane 1 is copied over the others first, because the scalar extract reads lane 0 only.
inline float rightOf(Ears a) noexcept { return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(1, 1, 1, 1))); }
#else
// Scalar form with the same operators and helpers, so the templates below compile unchanged
// without SSE2.
struct Ears
{
    float l, r;
};
inline Ears operator+(Ears a, Ears b) noexcept { return { a.l + b.l, a.r + b.r }; }
inline Ears operator-(Ears a, Ears b) noexcept { return { a.l - b.l, a.r - b.r }; }
inline Ears operator*(Ears a, Ears b) noexcept { return { a.l * b.l, a.r * b.r }; }
inline Ears ears(float left, float right) noexcept { return { left, right }; }
inline Ears load(const float* left, const float* right) noexcept { return { *left, *right }; }
inline float leftOf(Ears a) noexcept { return a.l; }
inline float rightOf(Ears a) noexcept { return a.r; }
#endif

constexpr int maxBands = 4;
// Five ramps per shelf and two per band, for two ears: 10 + 2 * 2 * 4 = 26. add has no bound
// check, so locking a further ramp per filter needs a larger number here.
constexpr int maxMutexes = 5 * 2 + 2 * 2 * maxBands;

// Locks a list of mutexes in the order given (the same order on every call)
// and releases them in reverse.
class MutexList
{
public:
    // Keeps the address only. A mutex may be added once: locking a std::mutex twice on one thread
    // is undefined behaviour, so the two ears need separate filter objects.
    void add(std::mutex& m) noexcept { mutexes[static_cast<size_t>(count++)] = &m; }
    // Nothing unlocks on destruction, so every path after this call has to reach unlock.
    void lock() noexcept
    {
        for (int i = 0; i < count; ++i)
            mutexes[static_cast<size_t>(i)]->lock();
    }
    void unlock() noexcept
    {
        // With count 3 this visits 2, 1, 0.
        for (int i = count; i-- > 0;)
            mutexes[static_cast<size_t>(i)]->unlock();
    }

private:
    std::array<std::mutex*, maxMutexes> mutexes {};
    int count = 0;
};
} // namespace

// The settled records of both ears side by side; friends of the filters
// reach their records through here.
struct EqualiserChainLanes
{
    using Band = PeakingRecursion<Ears>;

    // One shelf per lane. The pass changes only states; the coefficients hold for the whole block.
    struct Shelf
    {
        Ears inverseKPlusOne, kMinusOne, k, stageGain, firstWeight, secondWeight;
        Ears states[4];

        template <bool LowShelf>
        Ears stage(int j, Ears u) noexcept
        {
            return shelfStage(states[j], u, kMinusOne, inverseKPlusOne, k, stageGain, LowShelf);
        }

        // Runs the four stages in series and blends the outputs of two neighbours. With First = 1
        // and weights 0.25 and 0.75 the result is 0.25 * o1 + 0.75 * o2. Stages whose output is
        // not picked run too, so their states keep following the signal.
        template <bool LowShelf, int First>
        Ears step(Ears x) noexcept
        {
            const Ears o0 = stage<LowShelf>(0, x), o1 = stage<LowShelf>(1, o0), o2 = stage<LowShelf>(2, o1),
                       o3 = stage<LowShelf>(3, o2);
            const Ears a = First == 0 ? o0 : First == 1 ? o1 : o2;
            const Ears b = First == 0 ? o1 : First == 1 ? o2 : o3;
            return firstWeight * a + secondWeight * b;
        }
    };

    // Takes each sample through Before bands, the shelf and After bands, in that order, and
    // overwrites it. bands must hold Before + After entries.
    template <int Before, int After, bool LowShelf, int First>
    static void run(Band* bands, Shelf& shelfLanes, float* left, float* right, int numSamples) noexcept
    {
        // Copies whose addresses never leave this function, so that the
        // stores to the samples cannot alias them.
        std::array<Band, static_cast<size_t>(Before + After)> b;
        for (int j = 0; j < Before + After; ++j)
            b[static_cast<size_t>(j)] = bands[j];
        Shelf shelf = shelfLanes;
        for (int i = 0; i < numSamples; ++i)
        {
            Ears x = load(left + i, right + i);
            for (int j = 0; j < Before; ++j)
                x = b[static_cast<size_t>(j)].step(x);
            x = shelf.step<LowShelf, First>(x);
            for (int j = Before; j < Before + After; ++j)
                x = b[static_cast<size_t>(j)].step(x);
            left[i] = leftOf(x);
            right[i] = rightOf(x);
        }
        // Without this copy back the next block would start from the states of the previous one's
        // beginning.
        for (int j = 0; j < Before + After; ++j)
            bands[j] = b[static_cast<size_t>(j)];
        shelfLanes = shelf;
    }

    // Chooses the instantiation once per block, which keeps the tests for shelf type and stage
    // pair out of the sample loop. A first other than 0 or 1 is taken as 2, the last pair of the
    // four stages. Every path returns true, so runShape can pass the result on.
    template <int Before, int After>
    static bool dispatch(Band* bands, Shelf& shelf, bool lowShelf, int first, float* left, float* right,
                         int numSamples) noexcept
    {
        if (lowShelf)
        {
            if (first == 0)
                run<Before, After, true, 0>(bands, shelf, left, right, numSamples);
            else if (first == 1)
                run<Before, After, true, 1>(bands, shelf, left, right, numSamples);
            else
                run<Before, After, true, 2>(bands, shelf, left, right, numSamples);
        }
        else
        {
            if (first == 0)
                run<Before, After, false, 0>(bands, shelf, left, right, numSamples);
            else if (first == 1)
                run<Before, After, false, 1>(bands, shelf, left, right, numSamples);
            else
                run<Before, After, false, 2>(bands, shelf, left, right, numSamples);
        }
        return true;
    }

    // False where no single pass is built for the shape: the caller takes the filters' own passes.
    static bool runShape(int before, int after, Band* bands, Shelf& shelf, bool lowShelf, int first, float* left,
                         float* right, int numSamples) noexcept
    {
        // Two bands before and two after the shelf take <2, 2>; one before and one after matches
        // nothing and returns false, with samples and records unchanged.
        if (before == 1 && after == 0)
            return dispatch<1, 0>(bands, shelf, lowShelf, first, left, right, numSamples);
        if (before == 2 && after == 0)
            return dispatch<2, 0>(bands, shelf, lowShelf, first, left, right, numSamples);
        if (before == 1 && after == 2)
            return dispatch<1, 2>(bands, shelf, lowShelf, first, left, right, numSamples);
        if (before == 2 && after == 2)
            return dispatch<2, 2>(bands, shelf, lowShelf, first, left, right, numSamples);
        return false;
    }
};

// Each filter pair finishes the whole block in place before the next starts, so each reads its
// predecessor's output. With bandsBeforeShelf equal to numBands the last loop is empty.
void EqualiserChain::processByFilter(const EarBands* bands, int numBands, int bandsBeforeShelf,
                                     ShelvingFilter& leftShelf, ShelvingFilter& rightShelf, float* left, float* right,
                                     int numSamples) noexcept
{
    for (int j = 0; j < bandsBeforeShelf; ++j)
        ParametricEQBand::processPair(*bands[j].left, left, *bands[j].right, right, numSamples);
    ShelvingFilter::processPair(leftShelf, left, rightShelf, right, numSamples);
    for (int j = bandsBeforeShelf; j < numBands; ++j)
        ParametricEQBand::processPair(*bands[j].left, left, *bands[j].right, right, numSamples);
}

bool EqualiserChain::process(const EarBands* bands, int numBands, int bandsBeforeShelf, ShelvingFilter& leftShelf,
                             ShelvingFilter& rightShelf, float* left, float* right, int numSamples) noexcept
{
    // More than four bands would overrun the fixed arrays and the mutex list, so this test comes
    // before any mutex is added.
    if (numBands > maxBands || numSamples <= 0)
    {
        processByFilter(bands, numBands, bandsBeforeShelf, leftShelf, rightShelf, left, right, numSamples);
        return false;
    }

    MutexList mutexes;
    // Bands come first, left before right, then the shelves. Other code that holds several of
    // these mutexes at once has to keep to this order, or two threads can deadlock.
    for (int j = 0; j < numBands; ++j)
        for (ParametricEQBand* band : { bands[j].left, bands[j].right })
        {
            mutexes.add(band->warpedFrequencyRamp.getMutex());
            mutexes.add(band->mixRamp.getMutex());
        }
    for (ShelvingFilter* shelf : { &leftShelf, &rightShelf })
    {
        mutexes.add(shelf->inverseKPlusOneRamp.getMutex());
        mutexes.add(shelf->kMinusOneRamp.getMutex());
        mutexes.add(shelf->kRamp.getMutex());
        mutexes.add(shelf->stageGainRamp.getMutex());
        mutexes.add(shelf->orderRamp.getMutex());
    }

    // The checks, the pass and the write-back share one hold of the locks, so code that takes
    // these mutexes cannot slip a change in between.
    mutexes.lock();
    bool settled = leftShelf.isSettledLocked() && rightShelf.isSettledLocked();
    for (int j = 0; j < numBands && settled; ++j)
        settled = bands[j].left->isSettledLocked() && bands[j].right->isSettledLocked();
    const bool lowShelf = leftShelf.params.type == ShelvingFilterParamType::lowShelf;
    // One LowShelf argument serves both lanes, so a low shelf on one ear and another type on the
    // other rule out the joint pass.
    settled = settled && lowShelf == (rightShelf.params.type == ShelvingFilterParamType::lowShelf);
    bool done = false;
    if (settled)
    {
        // A settled ramp's step leaves it as it is: settling a filter that then
        // takes its own pass changes nothing.
        const ShelvingFilter::Settled shelfL = leftShelf.settle(), shelfR = rightShelf.settle();
        // Both lanes blend the same two stages, so first = 0 on the left and 1 on the right need
        // separate passes. The weights may differ, as each ear has its own lane.
        if (shelfL.first == shelfR.first)
        {
            std::array<ParametricEQBand::Settled, maxBands> settledL {}, settledR {};
            std::array<EqualiserChainLanes::Band, maxBands> bandLanes {};
            for (int j = 0; j < numBands; ++j)
            {
                const auto& l = settledL[static_cast<size_t>(j)] = bands[j].left->settle();
                const auto& r = settledR[static_cast<size_t>(j)] = bands[j].right->settle();
                // Filled by position: the order must follow the fields of PeakingRecursion, and a
                // swap would still compile because every value is an Ears.
                bandLanes[static_cast<size_t>(j)] = { ears(l.k, r.k),   ears(l.norm, r.norm), ears(l.a1, r.a1),
                                                      ears(l.a2, r.a2), ears(l.mix, r.mix),   ears(l.x1, r.x1),
                                                      ears(l.x2, r.x2), ears(l.y1, r.y1),     ears(l.y2, r.y2) };
            }
            EqualiserChainLanes::Shelf shelfLanes {
                ears(shelfL.inverseKPlusOne, shelfR.inverseKPlusOne),
                ears(shelfL.kMinusOne, shelfR.kMinusOne),
                ears(shelfL.k, shelfR.k),
                ears(shelfL.stageGain, shelfR.stageGain),
                ears(shelfL.firstWeight, shelfR.firstWeight),
                ears(shelfL.secondWeight, shelfR.secondWeight),
                { ears(shelfL.states[0], shelfR.states[0]), ears(shelfL.states[1], shelfR.states[1]),
                  ears(shelfL.states[2], shelfR.states[2]), ears(shelfL.states[3], shelfR.states[3]) }
            };
            done = EqualiserChainLanes::runShape(bandsBeforeShelf, numBands - bandsBeforeShelf, bandLanes.data(),
                                                 shelfLanes, lowShelf, shelfL.first, left, right, numSamples);
            if (done)
            {
                // Starts from the settled records, so the coefficients go back as they came and
                // only the states are replaced.
                ShelvingFilter::Settled keptL = shelfL, keptR = shelfR;
                for (int s = 0; s < 4; ++s)
                {
                    keptL.states[s] = leftOf(shelfLanes.states[s]);
                    keptR.states[s] = rightOf(shelfLanes.states[s]);
                }
                leftShelf.keep(keptL);
                rightShelf.keep(keptR);
                for (int j = 0; j < numBands; ++j)
                {
                    const auto& lanes = bandLanes[static_cast<size_t>(j)];
                    // Each ear takes its own lane of the four fields below; the rest stays as
                    // settle returned it.
                    auto keptBandL = settledL[static_cast<size_t>(j)], keptBandR = settledR[static_cast<size_t>(j)];
                    keptBandL.x1 = leftOf(lanes.x1);
                    keptBandL.x2 = leftOf(lanes.x2);
                    keptBandL.y1 = leftOf(lanes.y1);
                    keptBandL.y2 = leftOf(lanes.y2);
                    keptBandR.x1 = rightOf(lanes.x1);
                    keptBandR.x2 = rightOf(lanes.x2);
                    keptBandR.y1 = rightOf(lanes.y1);
                    keptBandR.y2 = rightOf(lanes.y2);
                    bands[j].left->keep(keptBandL);
                    bands[j].right->keep(keptBandR);
                }
            }
        }
    }
    // Released before the fallback because std::mutex is not recursive: a filter pass that locks a
    // ramp still held here would deadlock.
    mutexes.unlock();
    if (! done)
        processByFilter(bands, numBands, bandsBeforeShelf, leftShelf, rightShelf, left, right, numSamples);
    return done;
}
} // namespace DUVOKZ

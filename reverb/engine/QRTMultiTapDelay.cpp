#include "reverb/engine/QRTMultiTapDelay.h"

#include "platform/CpuFeatures.h"
#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
// The shortest ring: one second at 48 kHz, so that small delay changes never
// reallocate.
constexpr long minimumRingLength = 48000;
// Room ahead of the longest delay for the blocks written at it.
constexpr int minimumBlockMargin = 4096;
// Rings beyond this (about six hours at 48 kHz) are a caller error.
constexpr long maximumRingLength = 1L << 30;
} // namespace

void QRTTapSet::resize(int count)
{
    delays.resize(static_cast<std::size_t>(std::max(0, count)), 0);
    gains.resize(static_cast<std::size_t>(std::max(0, count)), 0.0f);
}

QRTMultiTapDelay::QRTMultiTapDelay()
{
    current.delays = { 1 };
    current.gains = { 0.0f };
    previous = current;
    prepare(1, 1);
    previous = current;
}

long QRTMultiTapDelay::wrap(long index) const noexcept
{
    const long length = static_cast<long>(ring.size());
    const long r = index % length;
    return r < 0 ? r + length : r;
}

float QRTMultiTapDelay::fadeInAt(int index) const noexcept
{
    return index < static_cast<int>(fadeIn.size()) ? fadeIn[static_cast<std::size_t>(index)] : 1.0f;
}

float QRTMultiTapDelay::fadeOutAt(int index) const noexcept
{
    return index < static_cast<int>(fadeOut.size()) ? fadeOut[static_cast<std::size_t>(index)] : 0.0f;
}

int QRTMultiTapDelay::getWriteOffset(int tap) const noexcept
{
    return tap >= 0 && tap < static_cast<int>(writeOffset.size()) ? writeOffset[static_cast<std::size_t>(tap)] : 0;
}

double QRTMultiTapDelay::getSmoothedDelay(int tap) const noexcept
{
    return tap >= 0 && tap < static_cast<int>(smoothedDelay.size()) ? smoothedDelay[static_cast<std::size_t>(tap)]
                                                                     : 0.0;
}

void QRTMultiTapDelay::growRing(long length)
{
    const long oldLength = static_cast<long>(ring.size());
    if (length <= oldLength)
        return;
    if (oldLength == 0)
    {
        ring.assign(static_cast<std::size_t>(length), 0.0f);
        return;
    }
    // Everything in the ring is still to be read, the sample at offset d from
    // the current position being due in d samples. Unrolling it from the
    // current position keeps those times; samples that had wrapped round to the
    // ring's start would otherwise arrive a whole ring-length growth too late.
    const bool intoSpare = spareRing.capacity() >= static_cast<std::size_t>(length);
    std::vector<float> grown;
    if (intoSpare)
        grown.swap(spareRing);
    grown.assign(static_cast<std::size_t>(length), 0.0f);
    for (long d = 0; d < oldLength; ++d)
        grown[static_cast<std::size_t>((writePos + d) % length)] = ring[static_cast<std::size_t>((writePos + d) % oldLength)];
    ring.swap(grown);
    if (intoSpare)
        spareRing.swap(grown);
}

long QRTMultiTapDelay::ringLengthFor(int block, long longestDelay) noexcept
{
    const long margin = std::max(block, minimumBlockMargin);
    return std::max(minimumRingLength, margin + std::max(0L, longestDelay));
}

void QRTMultiTapDelay::ensureScratch()
{
    if (modeOfTap0 == 0 && modeOfOtherTaps == 0)
        return;
    const std::size_t resampled = static_cast<std::size_t>(maxResampleRatio * writePieceLength + 16);
    if (scratchA.size() < resampled)
        scratchA.assign(resampled, 0.0f);
    if (scratchB.size() < static_cast<std::size_t>(writePieceLength))
        scratchB.assign(static_cast<std::size_t>(writePieceLength), 0.0f);
}

void QRTMultiTapDelay::prepare(int block, int maxDelay, int numTaps, const int* delays, const float* gains)
{
    numTaps = std::max(0, numTaps);
    if (delays == nullptr || gains == nullptr)
        numTaps = 0;
    maxDelay = std::max(0, maxDelay);

    long longest = maxDelay;
    for (int j = 0; j < numTaps; ++j)
        longest = std::max(longest, static_cast<long>(std::max(0, delays[j])));
    const long needed = ringLengthFor(block, longest);
    if (needed > maximumRingLength)
        throw std::length_error("delay line longer than the ring can hold");
    growRing(needed);
    writePos = static_cast<int>(wrap(writePos));

    current.resize(numTaps + 1);
    previous.resize(numTaps + 1);
    previous = current;
    current.delays[0] = maxDelay;
    current.gains[0] = 1.0f;
    for (int j = 1; j <= numTaps; ++j)
    {
        current.delays[static_cast<std::size_t>(j)] = std::max(0, delays[j - 1]);
        current.gains[static_cast<std::size_t>(j)] = gains[j - 1];
    }

    const auto taps = static_cast<std::size_t>(numTaps + 1);
    const std::size_t existingTaps = written ? writeOffset.size() : 0;
    writeOffset.resize(taps, 0);
    lastInput.resize(taps, 0.0f);
    offsetChange.resize(taps, 0);
    writePhase.resize(taps, 0.0);
    smoothedDelay.resize(taps, 0.0);
    // A tap with no audio behind it has nothing to glide or fade from: it
    // starts at its delay. Otherwise a new line would sweep up from delay 0
    // for a second, and a feedback tap would meanwhile be shorter than the
    // chunk that reads it.
    for (std::size_t t = existingTaps; t < taps; ++t)
    {
        writeOffset[t] = current.delays[t];
        smoothedDelay[t] = static_cast<double>(current.delays[t]);
    }
    if (! written)
        previous = current;
    anyTapChanged = previous.delays != current.delays || previous.gains != current.gains;
    previousBehind = true;
    gatherChunk = 0;
    furthestReflection = 0;
    for (int t = 1; t < current.size(); ++t)
        furthestReflection = std::max(furthestReflection, current.delays[static_cast<std::size_t>(t)]);
    crossfadePosition = 0;
    ensureScratch();
}

void QRTMultiTapDelay::reserveTaps(int numTaps)
{
    const auto taps = static_cast<std::size_t>(std::max(0, numTaps) + 1);
    for (auto* set : { &current, &previous })
    {
        set->delays.reserve(taps);
        set->gains.reserve(taps);
    }
    writeOffset.reserve(taps);
    // A tap of a chunk reaches at most this many windows.
    constexpr int windowsPerTap = (QRTReflectionColumns::maxChunk - 1) / QRTReflectionColumns::window + 2;
    gatherTaps.reserve(taps * windowsPerTap);
    gatherWindows.reserve(taps * windowsPerTap);
    gatherTileBegin.reserve(taps / QRTReflectionColumns::tile + 2);
    gatherCursor.reserve(QRTReflectionColumns::maxWindows);
    lastInput.reserve(taps);
    offsetChange.reserve(taps);
    writePhase.reserve(taps);
    smoothedDelay.reserve(taps);
}

void QRTMultiTapDelay::setModes(int newModeOfTap0, int newModeOfOtherTaps, int length)
{
    length = std::max(0, length);
    if (length != crossfadeLength)
    {
        fadeIn.resize(static_cast<std::size_t>(length));
        fadeOut.resize(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i)
        {
            // i / (L - 1) would be 0 / 0 for L = 1; a single step is the new tap.
            fadeIn[static_cast<std::size_t>(i)] = length > 1 ? static_cast<float>(i) / static_cast<float>(length - 1) : 1.0f;
            fadeOut[static_cast<std::size_t>(i)] = 1.0f - fadeIn[static_cast<std::size_t>(i)];
        }
    }
    modeOfTap0 = newModeOfTap0;
    modeOfOtherTaps = newModeOfOtherTaps;
    crossfadeLength = length;
    ensureScratch();
}

void QRTMultiTapDelay::addScaled(const float* v, long start, float gain, int n) noexcept
{
    const long length = static_cast<long>(ring.size());
    long position = wrap(start);
    while (n > 0)
    {
        const int piece = static_cast<int>(std::min<long>(n, length - position));
        Platform::addScaled(v, gain, ring.data() + position, piece);
        v += piece;
        n -= piece;
        position = 0;
    }
}

void QRTMultiTapDelay::readAndClear(float* out, int n) noexcept
{
    const long length = static_cast<long>(ring.size());
    long position = writePos;
    while (n > 0)
    {
        const int piece = static_cast<int>(std::min<long>(n, length - position));
        Platform::moveOut(ring.data() + position, out, piece);
        out += piece;
        n -= piece;
        position = 0;
    }
}

void QRTMultiTapDelay::overlapAdd(const float* x, int len) noexcept
{
    addScaled(x, static_cast<long>(writePos) + current.delays[0], 1.0f, len);
}

void QRTMultiTapDelay::write(const float* x, int n, int tap) noexcept
{
    const Platform::ScopedFlushToZero flushToZero;
    writeInGuard(x, n, tap);
}

void QRTMultiTapDelay::writeInGuard(const float* x, int n, int tap) noexcept
{
    if (tap < 0 || tap >= current.size() || n < 1)
        return;
    const int mode = tap == 0 ? modeOfTap0 : modeOfOtherTaps;
    if (mode < 0 || mode > 3)
        return;
    written = true;
    offsetChange[static_cast<std::size_t>(tap)] = 0;
    for (int done = 0; done < n; done += writePieceLength)
        writePiece(x + done, std::min(writePieceLength, n - done), tap, done);
    if (mode < 2)
        writePhase[static_cast<std::size_t>(tap)] = 0.0;
}

void QRTMultiTapDelay::writeReflectionTapsInGuard(const float* x, int n, int taps, const unsigned char* silentColumn,
                                                  int stride) noexcept
{
    taps = std::min(taps, current.size() - 1);
    if (taps < 1 || n < 1)
        return;
    const auto step = static_cast<std::size_t>(stride > 0 ? stride : n);
    const int mode = modeOfOtherTaps;
    if ((mode != 0 && mode != 1) || n > writePieceLength)
    {
        for (int j = 1; j <= taps; ++j)
            writeInGuard(x + static_cast<std::size_t>(j - 1) * step, n, j);
        return;
    }
    // The jump write of every tap inlined: the engine writes thousands of
    // reflection taps per chunk, and the calls and index divisions around
    // each short accumulation cost nearly as much as the accumulation.
    written = true;
    // Most prepares change a few taps, or none: the others need no test.
    const bool fades = mode == 1 && anyTapChanged;
    const long length = static_cast<long>(ring.size());
    float* r = ring.data();
    for (int j = 1; j <= taps; ++j)
    {
        const auto t = static_cast<std::size_t>(j);
        const float* column = x + static_cast<std::size_t>(j - 1) * step;
        offsetChange[t] = 0;
        writePhase[t] = 0.0;
        if (fades && (current.delays[t] != previous.delays[t] || current.gains[t] != previous.gains[t]))
        {
            writeCrossfade(column, n, j, 0);
            continue;
        }
        if (silentColumn != nullptr && silentColumn[j - 1] != 0 && lastInput[t] == 0.0f)
            continue;
        const float gain = current.gains[t];
        // Delays stay below the ring's length and the position inside it.
        long p = static_cast<long>(current.delays[t]) + writePos;
        if (p >= length)
            p -= length;
        if (p + n <= length)
        {
            Platform::addScaledLagged(column, lastInput[t], gain, r + p, n);
            lastInput[t] = column[n - 1];
            continue;
        }
        r[p] += gain * lastInput[t];
        long q = p + 1 == length ? 0 : p + 1;
        const int first = static_cast<int>(std::min<long>(n - 1, length - q));
        Platform::addScaled(column, gain, r + q, first);
        Platform::addScaled(column + first, gain, r, n - 1 - first);
        lastInput[t] = column[n - 1];
    }
}

void QRTMultiTapDelay::planGather(int chunk, int columns)
{
    constexpr int window = QRTReflectionColumns::window;
    constexpr int tile = QRTReflectionColumns::tile;
    gatherChunk = 0;
    const int taps = current.size() - 1;
    if (chunk < 1 || chunk > QRTReflectionColumns::maxChunk || taps < 1 || taps > columns || ! Platform::hasAvx2())
        return;
    int lowest = std::numeric_limits<int>::max(), highest = 0;
    for (int t = 1; t <= taps; ++t)
    {
        // A gain that is not finite would make the zeros around its column
        // NaN in samples the tap does not reach.
        if (! std::isfinite(current.gains[static_cast<std::size_t>(t)]))
            return;
        lowest = std::min(lowest, current.delays[static_cast<std::size_t>(t)]);
        highest = std::max(highest, current.delays[static_cast<std::size_t>(t)]);
    }
    const int windows = (highest - lowest + chunk - 1) / window + 1;
    if (windows > QRTReflectionColumns::maxWindows)
        return;

    // Per tile of columns, each window the tile's taps reach with those taps
    // in tap order: tile after tile, every sample's sum stays in tap order.
    // The counts per window are kept over the tile's reach only.
    std::vector<int>& cursor = gatherCursor;
    cursor.assign(static_cast<std::size_t>(windows), 0);
    gatherTaps.clear();
    gatherWindows.clear();
    gatherTileBegin.clear();
    gatherNegative = false;
    for (int first = 1; first <= taps; first += tile)
    {
        const int last = std::min(taps, first + tile - 1);
        gatherTileBegin.push_back(static_cast<int>(gatherWindows.size()));
        int reachFrom = windows, reachTo = 0;
        for (int t = first; t <= last; ++t)
        {
            const int d = current.delays[static_cast<std::size_t>(t)] - lowest;
            reachFrom = std::min(reachFrom, d / window);
            reachTo = std::max(reachTo, (d + chunk - 1) / window);
            for (int k = d / window; k <= (d + chunk - 1) / window; ++k)
                ++cursor[static_cast<std::size_t>(k)];
        }
        int next = static_cast<int>(gatherTaps.size());
        for (int k = reachFrom; k <= reachTo; ++k)
        {
            const int count = cursor[static_cast<std::size_t>(k)];
            cursor[static_cast<std::size_t>(k)] = next;
            if (count > 0)
                gatherWindows.push_back({ lowest + k * window, next, next + count });
            next += count;
        }
        gatherTaps.resize(static_cast<std::size_t>(next));
        for (int t = first; t <= last; ++t)
        {
            const float gain = current.gains[static_cast<std::size_t>(t)];
            const int d = current.delays[static_cast<std::size_t>(t)] - lowest;
            const bool negative = std::signbit(gain);
            gatherNegative = gatherNegative || negative;
            const long column = QRTReflectionColumns::columnStart(chunk, columns, t - 1, negative);
            for (int k = d / window; k <= (d + chunk - 1) / window; ++k)
                gatherTaps[static_cast<std::size_t>(cursor[static_cast<std::size_t>(k)]++)] = {
                    static_cast<int>(column + k * window - d), gain, t - 1
                };
        }
        std::fill(cursor.begin() + reachFrom, cursor.begin() + reachTo + 1, 0);
    }
    gatherTileBegin.push_back(static_cast<int>(gatherWindows.size()));
    gatherTapCount = taps;
    gatherChunk = chunk;
}

namespace
{
#if defined(__x86_64__) && defined(__GNUC__)
// Products and sums rounded one by one (no fused multiply-add), as in the
// tap-by-tap writes.
template <bool skipping>
__attribute__((target("avx2"), always_inline)) inline void addWindowAvx2(float* destination, const QRTGatherTap* taps,
                                                                         int first, int end, const float* samples,
                                                                         const unsigned char* skip) noexcept
{
    __m256 a0 = _mm256_loadu_ps(destination), a1 = _mm256_loadu_ps(destination + 8),
           a2 = _mm256_loadu_ps(destination + 16), a3 = _mm256_loadu_ps(destination + 24),
           a4 = _mm256_loadu_ps(destination + 32), a5 = _mm256_loadu_ps(destination + 40),
           a6 = _mm256_loadu_ps(destination + 48), a7 = _mm256_loadu_ps(destination + 56);
    for (int i = first; i < end; ++i)
    {
        const QRTGatherTap& tap = taps[i];
        if (skipping && skip[tap.column] != 0)
            continue;
        const __m256 g = _mm256_set1_ps(tap.gain);
        const float* s = samples + tap.source;
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(g, _mm256_loadu_ps(s)));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(g, _mm256_loadu_ps(s + 8)));
        a2 = _mm256_add_ps(a2, _mm256_mul_ps(g, _mm256_loadu_ps(s + 16)));
        a3 = _mm256_add_ps(a3, _mm256_mul_ps(g, _mm256_loadu_ps(s + 24)));
        a4 = _mm256_add_ps(a4, _mm256_mul_ps(g, _mm256_loadu_ps(s + 32)));
        a5 = _mm256_add_ps(a5, _mm256_mul_ps(g, _mm256_loadu_ps(s + 40)));
        a6 = _mm256_add_ps(a6, _mm256_mul_ps(g, _mm256_loadu_ps(s + 48)));
        a7 = _mm256_add_ps(a7, _mm256_mul_ps(g, _mm256_loadu_ps(s + 56)));
    }
    _mm256_storeu_ps(destination, a0);
    _mm256_storeu_ps(destination + 8, a1);
    _mm256_storeu_ps(destination + 16, a2);
    _mm256_storeu_ps(destination + 24, a3);
    _mm256_storeu_ps(destination + 32, a4);
    _mm256_storeu_ps(destination + 40, a5);
    _mm256_storeu_ps(destination + 48, a6);
    _mm256_storeu_ps(destination + 56, a7);
}

// The windows [firstWindow, endWindow) of one line's ring; a window across
// the ring's end is gathered in a copy.
template <bool skipping>
__attribute__((target("avx2"))) void gatherWindowsAvx2(float* ring, long length, long writePos,
                                                       const QRTGatherWindow* windows, int firstWindow, int endWindow,
                                                       const QRTGatherTap* taps, const float* samples,
                                                       const unsigned char* skip) noexcept
{
    constexpr int window = QRTReflectionColumns::window;
    static_assert(window == 64, "a window is eight vectors of eight");
    for (int w = firstWindow; w < endWindow; ++w)
    {
        const QRTGatherWindow& g = windows[w];
        // Offsets stay below the ring's length (see ringLengthFor).
        long p = writePos + g.offset;
        if (p >= length)
            p -= length;
        if (p + window <= length)
        {
            addWindowAvx2<skipping>(ring + p, taps, g.first, g.end, samples, skip);
            continue;
        }
        float wrapped[window];
        const int piece = static_cast<int>(length - p);
        std::memcpy(wrapped, ring + p, static_cast<std::size_t>(piece) * sizeof(float));
        std::memcpy(wrapped + piece, ring, static_cast<std::size_t>(window - piece) * sizeof(float));
        addWindowAvx2<skipping>(wrapped, taps, g.first, g.end, samples, skip);
        std::memcpy(ring + p, wrapped, static_cast<std::size_t>(piece) * sizeof(float));
        std::memcpy(ring, wrapped + piece, static_cast<std::size_t>(window - piece) * sizeof(float));
    }
}
#endif
} // namespace

bool QRTMultiTapDelay::beginGather(const QRTReflectionColumns& columns) noexcept
{
    gathering = false;
    const int taps = gatherTapCount;
    if (gatherChunk == 0 || columns.chunk != gatherChunk || columns.samples == nullptr || taps != current.size() - 1)
        return false;
    // Changed taps crossfade in their own writes; gliding taps resample.
    if (modeOfOtherTaps != 0 && (modeOfOtherTaps != 1 || anyTapChanged))
        return false;
    // The layout holds one sample in front of each column; a line that holds
    // back another (cleared, or new to these taps) writes tap by tap.
    if (std::memcmp(lastInput.data() + 1, columns.held, static_cast<std::size_t>(taps) * sizeof(float)) != 0)
        return false;
    gathering = true;
    return true;
}

void QRTMultiTapDelay::gatherTile(int tile, const QRTReflectionColumns& columns) noexcept
{
    if (! gathering || tile < 0 || tile + 1 >= static_cast<int>(gatherTileBegin.size()))
        return;
#if defined(__x86_64__) && defined(__GNUC__)
    const int first = gatherTileBegin[static_cast<std::size_t>(tile)];
    const int end = gatherTileBegin[static_cast<std::size_t>(tile + 1)];
    const auto length = static_cast<long>(ring.size());
    if (columns.anySkipped)
        gatherWindowsAvx2<true>(ring.data(), length, writePos, gatherWindows.data(), first, end, gatherTaps.data(),
                                columns.samples, columns.skip);
    else
        gatherWindowsAvx2<false>(ring.data(), length, writePos, gatherWindows.data(), first, end, gatherTaps.data(),
                                 columns.samples, columns.skip);
#else
    (void) columns;
#endif
}

void QRTMultiTapDelay::endGather(const QRTReflectionColumns& columns) noexcept
{
    if (! gathering)
        return;
    gathering = false;
    written = true;
    const auto taps = static_cast<std::size_t>(gatherTapCount);
    std::fill_n(offsetChange.begin() + 1, taps, 0);
    std::fill_n(writePhase.begin() + 1, taps, 0.0);
    std::memcpy(lastInput.data() + 1, columns.next, taps * sizeof(float));
}

void QRTMultiTapDelay::writePiece(const float* x, int n, int tap, int sampleOffset) noexcept
{
    switch (tap == 0 ? modeOfTap0 : modeOfOtherTaps)
    {
        case 0: writeJump(x, n, tap, sampleOffset); break;
        case 1: writeCrossfade(x, n, tap, sampleOffset); break;
        default: writeGlide(x, n, tap, sampleOffset); break;
    }
}

void QRTMultiTapDelay::writeJump(const float* x, int n, int tap, int sampleOffset) noexcept
{
    const auto t = static_cast<std::size_t>(tap);
    const float gain = current.gains[t];
    // One sample of lag: the block's last sample is added at the next write.
    const long p = static_cast<long>(current.delays[t]) + writePos + sampleOffset;
    ring[static_cast<std::size_t>(wrap(p))] += gain * lastInput[t];
    addScaled(x, p + 1, gain, n - 1);
    lastInput[t] = x[n - 1];
}

void QRTMultiTapDelay::writeCrossfade(const float* x, int n, int tap, int sampleOffset) noexcept
{
    const auto t = static_cast<std::size_t>(tap);
    // Between equal taps the two halves of the crossfade add up to the plain
    // write; the engine restarts a crossfade at every apply, so most taps are
    // in this state and would otherwise cost twice.
    if (current.delays[t] == previous.delays[t] && current.gains[t] == previous.gains[t])
    {
        writeJump(x, n, tap, sampleOffset);
        return;
    }
    const int pos = crossfadePosition + sampleOffset;
    // Samples 1..m are inside the crossfade, the rest past its end.
    const int m = std::max(0, std::min(crossfadeLength - pos, n) - 1);
    float* v = scratchA.data();
    const long base = static_cast<long>(writePos) + sampleOffset;

    v[0] = lastInput[t] * fadeInAt(pos);
    for (int k = 1; k <= m; ++k)
        v[k] = x[k - 1] * fadeIn[static_cast<std::size_t>(pos + k)];
    Platform::copy(x + m, v + m + 1, n - 1 - m);
    addScaled(v, base + current.delays[t], current.gains[t], n);

    v[0] = lastInput[t] * fadeOutAt(pos);
    for (int k = 1; k <= m; ++k)
        v[k] = x[k - 1] * fadeOut[static_cast<std::size_t>(pos + k)];
    Platform::fill(0.0f, v + m + 1, n - 1 - m);
    addScaled(v, base + previous.delays[t], previous.gains[t], n);

    lastInput[t] = x[n - 1];
}

void QRTMultiTapDelay::writeGlide(const float* x, int n, int tap, int sampleOffset) noexcept
{
    const auto t = static_cast<std::size_t>(tap);
    const int pos = crossfadePosition + sampleOffset;
    const float gainFrom = previous.gains[t];
    const float gainTo = current.gains[t];
    const float gainStep = gainTo - gainFrom;
    const long q = static_cast<long>(writePos) + writeOffset[t] + sampleOffset + offsetChange[t];

    // A settled glide at a steady gain writes x * gain unresampled: one
    // accumulation instead of a scaling, a copy and an accumulation (the
    // same values, since the resampler would pass the block through as is).
    if ((gainStep == 0.0f || crossfadeLength - pos - 1 <= 0)
        && isSettled(static_cast<double>(current.delays[t]), smoothedDelay[t]))
    {
        addScaled(x, q, gainTo, n);
        lastInput[t] = x[n - 1];
        return;
    }

    // Sample k of the block sits at crossfade position pos + 1 + k (the
    // previous block's last sample at pos); past the crossfade's end the new
    // gain holds.
    lastInput[t] *= gainFrom + gainStep * fadeInAt(pos);
    float* u = scratchB.data();
    const int inFade = std::max(0, std::min(crossfadeLength - pos - 1, n));
    for (int k = 0; k < inFade; ++k)
        u[k] = x[k] * (gainFrom + gainStep * fadeIn[static_cast<std::size_t>(pos + 1 + k)]);
    Platform::scale(x + inFade, gainTo, u + inFade, n - inFade);

    float* r = scratchA.data();
    const int c = resampleToDelay(u, n, static_cast<double>(current.delays[t]), smoothedDelay[t], writePhase[t],
                                  lastInput[t], r);
    offsetChange[t] += c - n;
    offsetsPending = true;
    addScaled(r, q, 1.0f, c);
    lastInput[t] = x[n - 1];
}

bool QRTMultiTapDelay::isSettled(double target, double delay) noexcept
{
    // The resampler's own test at its first sample.
    constexpr double twoPi = 6.283185307179586;
    const double cutoffHz = std::max(25.0 / (std::abs(target - delay) + 1.0), 1.0);
    const double alpha = 1.0 - static_cast<double>(std::exp(static_cast<float>(-twoPi * cutoffHz / 44100.0)));
    constexpr double maxStep = maxResampleRatio - 1;
    const double step = std::fmax(std::fmin((target - delay) * alpha, maxStep), -maxStep);
    return std::abs(step) <= 1e-7;
}

int QRTMultiTapDelay::resampleToDelay(const float* u, int n, double target, double& delay, double& phase,
                                      float previousSample, float* output) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    // The glide's cutoff: 1 Hz while far away, up to 25 Hz close to the target.
    // 44100 is the rate these constants were tuned at, not the engine's rate.
    const double cutoffHz = std::max(25.0 / (std::abs(target - delay) + 1.0), 1.0);
    const double alpha = 1.0 - static_cast<double>(std::exp(static_cast<float>(-twoPi * cutoffHz / 44100.0)));
    constexpr double maxStep = maxResampleRatio - 1;

    int count = 0;
    for (int j = 0; j < n; ++j)
    {
        const double step = std::fmax(std::fmin((target - delay) * alpha, maxStep), -maxStep);
        if (j == 0 && std::abs(step) <= 1e-7)
        {
            Platform::copy(u, output, n);
            return n;
        }
        double rate;
        if (step < 0.0)
        {
            rate = 1.0 / (1.0 - step);
            delay -= 1.0 - rate;
        }
        else
        {
            delay += step;
            rate = 1.0 + step;
        }
        const double a = phase + rate;
        const double before = j == 0 ? previousSample : u[j - 1];
        const double now = u[j];
        // Output points fall at input times (1 - phase + k) / rate after the
        // previous sample, up to and including the current one.
        for (int k = 0; k <= a - 1.0; ++k)
        {
            const double w = (1.0 - phase + k) / rate;
            output[count++] = static_cast<float>((1.0 - w) * before + w * now);
        }
        phase = a - std::trunc(a);
    }
    return count;
}

void QRTMultiTapDelay::advance(int n) noexcept
{
    if (n < 0)
        return;
    writePos = static_cast<int>(wrap(static_cast<long>(writePos) + n));
    // Only a resampling write moves a tap's offset.
    if (offsetsPending)
        for (std::size_t t = 0; t < writeOffset.size(); ++t)
        {
            writeOffset[t] = std::max(0, writeOffset[t] + offsetChange[t]);
            offsetChange[t] = 0;
        }
    offsetsPending = false;
    crossfadePosition += n;
    if (crossfadePosition >= crossfadeLength)
    {
        endCrossfade();
    }
    // The next chunk's furthest writes land on samples nothing has touched
    // since the ring last came round; asked for now, they are in the cache
    // by then.
    const int tap0 = modeOfTap0 >= 2 && ! writeOffset.empty() ? writeOffset[0] : current.delays[0];
    prefetchAhead(tap0, n);
    if (furthestReflection > tap0 + n || furthestReflection + n < tap0)
        prefetchAhead(furthestReflection, n);
}

void QRTMultiTapDelay::prefetchAhead(long offset, int n) const noexcept
{
    const long length = static_cast<long>(ring.size());
    if (offset < 0 || offset >= length || n > length)
        return;
    long p = writePos + offset;
    if (p >= length)
        p -= length;
    constexpr int floatsPerLine = 16;
    for (int i = 0; i < n; i += floatsPerLine)
    {
        long q = p + i;
        if (q >= length)
            q -= length;
        __builtin_prefetch(ring.data() + q, 1, 3);
    }
}

void QRTMultiTapDelay::endCrossfade() noexcept
{
    crossfadePosition = 0;
    // After the first crossfade's end previous is current, to the bit.
    if (previousBehind)
        previous = current;
    previousBehind = false;
    anyTapChanged = false;
}

void QRTMultiTapDelay::skipSilence(long samples) noexcept
{
    if (samples <= 0)
        return;
    const long position = crossfadePosition + samples;
    if (position >= crossfadeLength)
    {
        endCrossfade();
    }
    else
        crossfadePosition = static_cast<int>(position);
    // A glide far from its target moves on for seconds; the silence has
    // covered it. Settled taps keep their offsets to the sample.
    for (std::size_t t = 0; t < smoothedDelay.size(); ++t)
    {
        const double target = static_cast<double>(current.delays[t]);
        if (smoothedDelay[t] == target)
            continue;
        const long shift = std::lround(target - smoothedDelay[t]);
        writeOffset[t] = static_cast<int>(std::max(0L, static_cast<long>(writeOffset[t]) + shift));
        smoothedDelay[t] = target;
        writePhase[t] = 0.0;
    }
}

void QRTMultiTapDelay::restart() noexcept
{
    clear();
    // Same sizes: the copy allocates nothing.
    previous = current;
    for (std::size_t t = 0; t < writeOffset.size(); ++t)
    {
        writeOffset[t] = current.delays[t];
        smoothedDelay[t] = static_cast<double>(current.delays[t]);
        writePhase[t] = 0.0;
        offsetChange[t] = 0;
    }
    offsetsPending = false;
    writePos = 0;
    crossfadePosition = 0;
    written = false;
    anyTapChanged = false;
    previousBehind = true;
}

void QRTMultiTapDelay::clear() noexcept
{
    std::fill(ring.begin(), ring.end(), 0.0f);
    // The sample each tap holds back for its one-sample lag is audio too: left
    // in place it would restart a cleared feedback loop.
    std::fill(lastInput.begin(), lastInput.end(), 0.0f);
}

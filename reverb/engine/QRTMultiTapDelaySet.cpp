/*
 * Runs a bank of multi-tap delay lines in lockstep, each getting its own tap 0 input while all
 * share one set of reflection columns. For a block, the writes add into the rings, readAll takes
 * the samples due now, and advance then moves every line on. When the chunk and tap count match
 * the layout built by prepareWithTaps, writeReflectionTaps lays the columns out once and lets all
 * lines gather from it; otherwise each line writes tap by tap. Both routes keep heldSamples in
 * step with what the lines hold back, since gathering depends on that match.
 */
#include "reverb/engine/QRTMultiTapDelaySet.h"

#include "platform/CpuFeatures.h"
#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>

QRTMultiTapDelaySet::QRTMultiTapDelaySet() : lines(1)
{
}

void QRTMultiTapDelaySet::resize(int numLines)
{
    lines.resize(static_cast<std::size_t>(std::max(0, numLines)));
}

void QRTMultiTapDelaySet::resize(int numLines, std::vector<QRTMultiTapDelay>& fresh,
                                 std::vector<QRTMultiTapDelay>& retired)
{
    const auto count = static_cast<std::size_t>(std::max(0, numLines));
    while (lines.size() > count)
    {
        retired.push_back(std::move(lines.back()));
        lines.pop_back();
    }
    while (lines.size() < count)
    {
        if (fresh.empty())
            lines.emplace_back();
        else
        {
            lines.push_back(std::move(fresh.back()));
            fresh.pop_back();
        }
    }
}

// Pairs rings with lines by index and ignores any surplus on either side. Called before a prepare
// it hands storage in; called again afterwards it takes the replaced rings out.
void QRTMultiTapDelaySet::exchangeSpareRings(std::vector<std::vector<float>>& rings) noexcept
{
    const std::size_t count = std::min(lines.size(), rings.size());
    for (std::size_t i = 0; i < count; ++i)
        lines[i].exchangeSpareRing(rings[i]);
}

// Reserves taps only for lines that exist now, so resize comes first.
void QRTMultiTapDelaySet::reserve(int numLines, int numTaps)
{
    lines.reserve(static_cast<std::size_t>(std::max(0, numLines)));
    for (auto& line : lines)
        line.reserveTaps(numTaps);
    const auto columns = static_cast<std::size_t>(std::max(0, numTaps));
    silentColumns.reserve(columns);
    heldSamples.reserve(columns);
    nextHeldSamples.reserve(columns);
    skippedColumns.reserve(columns);
    // Room for both sign copies at the longest chunk: 8 taps need 2 * (8 * (256 + 64) + 64) = 5248
    // floats.
    if (numTaps > 0)
        reflectionLayout.reserve(
            static_cast<std::size_t>(2 * QRTReflectionColumns::copyLengthFor(QRTReflectionColumns::maxChunk, numTaps)));
}

void QRTMultiTapDelaySet::prepareAll(int block, int maxDelay)
{
    for (auto& line : lines)
        line.prepare(block, maxDelay);
}

void QRTMultiTapDelaySet::prepareEach(int block, const std::vector<int>& maxDelays)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].prepare(block, i < maxDelays.size() ? maxDelays[i] : 0);
}

// The delays and gains hold one row of numTaps entries per line. A chunk of 0 means the block
// length. Lines are prepared before they are planned, because a plan holds for one set of taps
// only.
void QRTMultiTapDelaySet::prepareWithTaps(int block, const std::vector<int>& maxDelays, int numTaps,
                                          const std::vector<int>& delays, const std::vector<float>& gains, int chunk)
{
    numTaps = std::max(0, numTaps);
    const auto perLine = static_cast<std::size_t>(numTaps);
    // Rows that the vectors hold in full are read in place (no allocation at
    // control rate); short ones are completed with delay 0 and gain 0.
    std::vector<int> rowDelays;
    std::vector<float> rowGains;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::size_t end = (i + 1) * perLine;
        const int* lineDelays = delays.data() + i * perLine;
        const float* lineGains = gains.data() + i * perLine;
        if (end > delays.size() || end > gains.size())
        {
            rowDelays.assign(perLine, 0);
            rowGains.assign(perLine, 0.0f);
            for (std::size_t j = 0; j < perLine; ++j)
            {
                const std::size_t index = i * perLine + j;
                rowDelays[j] = index < delays.size() ? delays[index] : 0;
                rowGains[j] = index < gains.size() ? gains[index] : 0.0f;
            }
            lineDelays = rowDelays.data();
            lineGains = rowGains.data();
        }
        lines[i].prepare(block, i < maxDelays.size() ? maxDelays[i] : 0, numTaps, lineDelays, lineGains);
    }
    // The per-column buffers grow here and never in the noexcept write, which relies on their
    // size.
    if (silentColumns.size() < perLine)
        silentColumns.resize(perLine);
    // A held sample the lines do not hold only sends them to the tap-by-tap
    // writes for one chunk.
    if (heldSamples.size() < perLine)
        heldSamples.resize(perLine, 0.0f);
    if (nextHeldSamples.size() < perLine)
        nextHeldSamples.resize(perLine, 0.0f);
    if (skippedColumns.size() < perLine)
        skippedColumns.resize(perLine, 0);

    if (chunk == 0)
        chunk = block;
    // Cleared before the early return, so that a stale layout is never matched: a write has n of
    // at least 1 and cannot equal a chunk of 0.
    layoutChunk = 0;
    layoutColumns = 0;
    layoutNegative = false;
    if (chunk < 1 || chunk > QRTReflectionColumns::maxChunk || numTaps < 1 || ! Platform::hasAvx2())
        return;
    // Zeros whose products are -0, which leaves every sum as it is: -0 where
    // gains are positive, +0 where they are negative.
    const auto copy = static_cast<std::size_t>(QRTReflectionColumns::copyLengthFor(chunk, numTaps));
    // The sign of zero matters because adding +0 to a stored -0 gives +0, which would change the
    // bits of the sum.
    reflectionLayout.assign(2 * copy, 0.0f);
    std::fill_n(reflectionLayout.begin(), copy, -0.0f);
    for (auto& line : lines)
    {
        line.planGather(chunk, numTaps);
        layoutNegative = layoutNegative || line.gatherReadsNegativeCopies();
    }
    layoutChunk = chunk;
    layoutColumns = numTaps;
}

void QRTMultiTapDelaySet::setModes(int modeOfTap0, int modeOfOtherTaps, int crossfadeLength)
{
    for (auto& line : lines)
        line.setModes(modeOfTap0, modeOfOtherTaps, crossfadeLength);
}

void QRTMultiTapDelaySet::writeTap0(const float* x, int n, int stride) noexcept
{
    const Platform::ScopedFlushToZero flushToZero;
    const auto step = static_cast<std::size_t>(std::max(0, stride > 0 ? stride : n));
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].writeInGuard(x + i * step, n, 0);
}

void QRTMultiTapDelaySet::writeReflectionTaps(const float* x, int n, int numColumns, const float* columnPeaks,
                                              int stride) noexcept
{
    if (lines.empty() || n < 1)
        return;
    const auto step = static_cast<std::size_t>(stride > 0 ? stride : n);
    // The first line's tap count stands for the whole set; tap 0 is not a reflection tap, hence
    // the 1 taken off.
    const int taps = std::min(lines.front().getNumTaps() - 1, numColumns);
    const Platform::ScopedFlushToZero flushToZero;
    // Silent sources (common: not every track plays) cost one scan here
    // instead of a write per line.
    const unsigned char* silent = nullptr;
    // A peak of NaN compares unequal to 0, so such a column is written and not treated as silent.
    if (taps > 0 && static_cast<int>(silentColumns.size()) >= taps)
    {
        for (int j = 0; j < taps; ++j)
            silentColumns[static_cast<std::size_t>(j)] =
                (columnPeaks != nullptr ? columnPeaks[j]
                                        : Platform::maximumAbsoluteOrNaN(x + static_cast<std::size_t>(j) * step, n))
                == 0.0f;
        silent = silentColumns.data();
    }
    const auto columns = static_cast<std::size_t>(std::max(0, taps));
    // A shorter last chunk or fewer columns than planned takes the tap-by-tap route below.
    if (n == layoutChunk && taps == layoutColumns)
    {
        float* layout = reflectionLayout.data();
        bool anySkipped = false;
        for (std::size_t j = 0; j < columns; ++j)
        {
            // Only these n samples are overwritten, so the zeros between columns last from prepare
            // on. For n = 128 and 10 columns the stride is 192: column 0 starts at 64, column 1 at
            // 256.
            float* plain = layout + QRTReflectionColumns::columnStart(n, taps, static_cast<int>(j), false);
            plain[0] = heldSamples[j];
            // The last sample is left out because it is held back for the next chunk, just as
            // plain[0] came from the previous one.
            Platform::copy(x + j * step, plain + 1, n - 1);
            if (layoutNegative)
                Platform::copy(plain, layout + QRTReflectionColumns::columnStart(n, taps, static_cast<int>(j), true),
                               n);
            // Silence now is not enough to skip a column: a nonzero sample held from the last
            // chunk still has to be written.
            skippedColumns[j] = silent != nullptr && silent[j] != 0 && heldSamples[j] == 0.0f;
            anySkipped = anySkipped || skippedColumns[j] != 0;
            // A tap passed over keeps the sample it held.
            nextHeldSamples[j] = skippedColumns[j] != 0 ? heldSamples[j] : x[j * step + static_cast<std::size_t>(n - 1)];
        }
        QRTReflectionColumns input;
        input.samples = layout;
        // The lines see heldSamples itself, not a copy, so it must stay unchanged until they have
        // all finished with this input.
        input.held = heldSamples.data();
        input.skip = skippedColumns.data();
        input.next = nextHeldSamples.data();
        input.anySkipped = anySkipped;
        input.chunk = n;
        int tiles = 0;
        for (auto& line : lines)
        {
            // A line that declines is written at once from x. The loops below still call it, and
            // also call lines with fewer tiles than the largest count.
            if (line.beginGather(input))
                tiles = std::max(tiles, line.getGatherTiles());
            else
                line.writeReflectionTapsInGuard(x, n, std::min(taps, line.getNumTaps() - 1), silent,
                                                static_cast<int>(step));
        }
        // Tile by tile over all lines: each tile's copies stay in the cache
        // while every line reads them.
        for (int tile = 0; tile < tiles; ++tile)
            for (auto& line : lines)
                line.gatherTile(tile, input);
        for (auto& line : lines)
            line.endGather(input);
        // What every line that wrote these columns holds back now.
        std::copy_n(nextHeldSamples.begin(), columns, heldSamples.begin());
        return;
    }
    for (auto& line : lines)
        line.writeReflectionTapsInGuard(x, n, std::min(taps, line.getNumTaps() - 1), silent, static_cast<int>(step));
    // Same rule as in the gathered route: a silent column whose held sample is already 0 is passed
    // over and keeps it, so a later chunk can gather again.
    for (std::size_t j = 0; j < std::min(columns, heldSamples.size()); ++j)
        if (silent == nullptr || silent[j] == 0 || heldSamples[j] != 0.0f)
            heldSamples[j] = x[j * step + static_cast<std::size_t>(n - 1)];
}

// Inputs are packed len apart, one per line.
void QRTMultiTapDelaySet::overlapAdd(const float* x, int len) noexcept
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].overlapAdd(x + i * static_cast<std::size_t>(std::max(0, len)), len);
}

// Leaves the position where it is; without an advance afterwards the next read would find the
// samples just cleared.
void QRTMultiTapDelaySet::readAll(float* out, int n) noexcept
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].readAndClear(out + i * static_cast<std::size_t>(std::max(0, n)), n);
}

void QRTMultiTapDelaySet::advance(int n) noexcept
{
    for (auto& line : lines)
        line.advance(n);
}

void QRTMultiTapDelaySet::skipSilence(long samples) noexcept
{
    for (auto& line : lines)
        line.skipSilence(samples);
}

void QRTMultiTapDelaySet::restart() noexcept
{
    for (auto& line : lines)
        line.restart();
    // The lines now hold back silence, so the shared record must say the same, or the next
    // matching chunk could not be gathered.
    std::fill(heldSamples.begin(), heldSamples.end(), 0.0f);
}

void QRTMultiTapDelaySet::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
    std::fill(heldSamples.begin(), heldSamples.end(), 0.0f);
}

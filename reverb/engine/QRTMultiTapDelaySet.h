#pragma once

#include "reverb/engine/QRTMultiTapDelay.h"

#include <vector>

// The delay lines of one role (direct paths, feedback lines, overlap-add
// accumulators), one per channel. Column c of a block means channel c of a
// planar block with channel stride n. A new set holds one default line.
class QRTMultiTapDelaySet
{
public:
    QRTMultiTapDelaySet();

    // New lines are default lines; the others keep their rings and state.
    void resize(int numLines);
    // As resize, with new lines taken from the back of fresh (default lines
    // made elsewhere) and removed ones moved to the back of retired, so that
    // neither is allocated nor freed here while both have the room. Without
    // a fresh line left a new one is made here.
    void resize(int numLines, std::vector<QRTMultiTapDelay>& fresh, std::vector<QRTMultiTapDelay>& retired);
    // Line i swaps its spare ring with rings[i] (see QRTMultiTapDelay).
    void exchangeSpareRings(std::vector<std::vector<float>>& rings) noexcept;
    // Room for this many lines of numTaps reflection taps each.
    void reserve(int numLines, int numTaps);
    int size() const noexcept { return static_cast<int>(lines.size()); }

    void prepareAll(int block, int maxDelay);
    // Line i: tap 0 delay maxDelays[i] (0 where the vector is short).
    void prepareEach(int block, const std::vector<int>& maxDelays);
    // Line i: tap 0 delay maxDelays[i] and numTaps reflection taps from row i
    // of delays and gains (line-major, numTaps per line; missing values are
    // delay 0 and gain 0).
    // writeReflectionTaps is fastest for chunks of `chunk` samples (0: block;
    // negative: none).
    void prepareWithTaps(int block, const std::vector<int>& maxDelays, int numTaps, const std::vector<int>& delays,
                         const std::vector<float>& gains, int chunk = 0);

    void setModes(int modeOfTap0, int modeOfOtherTaps, int crossfadeLength);

    // Line i <- column i of x through tap 0. Columns lie stride samples
    // apart (0: n, a matrix of the chunk's own).
    void writeTap0(const float* x, int n, int stride = 0) noexcept;
    // Line i <- column j - 1 of x through tap j, for the taps every line has
    // and the numColumns columns x holds. columnPeaks, when given, holds
    // maximumAbsoluteOrNaN of each column, which spares the scan for silence;
    // stride as for writeTap0.
    void writeReflectionTaps(const float* x, int n, int numColumns, const float* columnPeaks = nullptr,
                             int stride = 0) noexcept;
    // Line i += column i of x (len samples, column stride len) at its tap 0.
    void overlapAdd(const float* x, int len) noexcept;
    // Column i of out <- the next n samples of line i, cleared in the line.
    void readAll(float* out, int n) noexcept;
    void advance(int n) noexcept;
    void clear() noexcept;
    // Every line restarted (QRTMultiTapDelay::restart).
    void restart() noexcept;
    void skipSilence(long samples) noexcept;

    QRTMultiTapDelay& operator[](int i) noexcept { return lines[static_cast<std::size_t>(i)]; }
    const QRTMultiTapDelay& operator[](int i) const noexcept { return lines[static_cast<std::size_t>(i)]; }

private:
    std::vector<QRTMultiTapDelay> lines;
    // Per input column of writeReflectionTaps: all zeros this chunk (sized at
    // prepare, so the audio thread only writes it).
    std::vector<unsigned char> silentColumns;
    // The gathered writes' input (see QRTReflectionColumns), the sample each
    // column's taps hold back (now and after the chunk), the columns that
    // add nothing this chunk.
    std::vector<float> reflectionLayout;
    std::vector<float> heldSamples;
    std::vector<float> nextHeldSamples;
    std::vector<unsigned char> skippedColumns;
    int layoutChunk = 0;
    int layoutColumns = 0;
    bool layoutNegative = false;
};

/*
 * Rotates the spectrum taken across the feedback lines, one spectrum per sample. process lays out
 * the tables for the chunk length, brings the phasor rows up to date by the chosen law, sends the
 * chunk through one of two transform paths and then moves the rows on by one chunk. The rows hold
 * the phases of a whole chunk, while binPhase and binPhasor keep one value per bin from which rows
 * of another length can be laid out. setup has to run first with at least one line, and a
 * blockLength of -1 marks rows that must be laid out again.
 */
#include "reverb/engine/QRTPhaseModulator.h"

#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
// 2 * 2 * acos(0) in float, the modulator's full turn.
const float twoPi = 4.0f * std::acos(0.0f);
constexpr float pi = 3.14159265358979f;
// Law 1 renormalises its recursive phasors to unit magnitude this often.
constexpr int renormaliseEveryBlocks = 1000;

// Smallest exponent whose power of two holds n, used as the slot of a stride in the transform
// arrays: 48 gives 6 (64), and 1 or less gives 0.
int strideLog2For(int n) noexcept
{
    int log2 = 0;
    while ((1 << log2) < n)
        ++log2;
    return log2;
}

// destination (columns x rows) <- source (rows x columns), both row-major, in
// small tiles of 4 x 4 blocks: the modulator turns line-major chunks into
// sample-major ones and back, and element by element the strided side would
// cost most of its time.
void transpose(const float* source, int rows, int columns, float* destination) noexcept
{
    constexpr int tile = 16;
    const auto rowCount = static_cast<std::size_t>(rows);
    const auto columnCount = static_cast<std::size_t>(columns);
    auto at = [](auto* base, int row, int column, std::size_t rowLength) noexcept
    { return base + static_cast<std::size_t>(row) * rowLength + static_cast<std::size_t>(column); };
    // Element (r, c) of the source lands at c * rows + r. A tile at the edge may be smaller than
    // 16 x 16, so the vector loops leave remainders: with 6 rows and 18 columns, rows 0 to 3 go in
    // 4 x 4 blocks up to column 15 and singly for columns 16 and 17, and rows 4 and 5 go through
    // the last loop. Without SSE that loop does the whole tile.
    for (int r0 = 0; r0 < rows; r0 += tile)
        for (int c0 = 0; c0 < columns; c0 += tile)
        {
            const int r1 = std::min(rows, r0 + tile), c1 = std::min(columns, c0 + tile);
            int r = r0;
#if defined(__SSE__)
            for (; r + 4 <= r1; r += 4)
            {
                int c = c0;
                for (; c + 4 <= c1; c += 4)
                {
                    __m128 a = _mm_loadu_ps(at(source, r, c, columnCount));
                    __m128 b = _mm_loadu_ps(at(source, r + 1, c, columnCount));
                    __m128 e = _mm_loadu_ps(at(source, r + 2, c, columnCount));
                    __m128 d = _mm_loadu_ps(at(source, r + 3, c, columnCount));
                    _MM_TRANSPOSE4_PS(a, b, e, d);
                    _mm_storeu_ps(at(destination, c, r, rowCount), a);
                    _mm_storeu_ps(at(destination, c + 1, r, rowCount), b);
                    _mm_storeu_ps(at(destination, c + 2, r, rowCount), e);
                    _mm_storeu_ps(at(destination, c + 3, r, rowCount), d);
                }
                for (; c < c1; ++c)
                    for (int k = r; k < r + 4; ++k)
                        destination[static_cast<std::size_t>(c) * rowCount + k] = *at(source, k, c, columnCount);
            }
#endif
            for (; r < r1; ++r)
                for (int c = c0; c < c1; ++c)
                    destination[static_cast<std::size_t>(c) * rowCount + r] = *at(source, r, c, columnCount);
        }
}

// Phases already within one turn come back unchanged, the full turn itself included. Others lose
// whole turns, rounded down, so negative ones work too: -1 gives floor(-0.16) = -1 and thus about
// 5.28.
float wrapPhase(float phase) noexcept
{
    if (phase >= 0.0f && phase <= twoPi)
        return phase;
    return phase - twoPi * std::floor(phase / twoPi);
}
} // namespace

QRTPhaseModulator::QRTPhaseModulator()
{
    phasors.assign(1, Platform::Complex(1.0f, 0.0f));
    phases.assign(1, 0.0f);
}

// Bin 0 and the Nyquist bin report 0 as well, since setup gives them no rate.
float QRTPhaseModulator::getBinRate(int bin) const noexcept
{
    return bin >= 0 && bin < static_cast<int>(binRate.size()) ? binRate[static_cast<std::size_t>(bin)] : 0.0f;
}

// Fails without lines or for a stride above 2^24, the last slot of the transform arrays. Buffers
// only grow here. phasors and phases get capacity alone, because setBlockLength fills them by
// assign, which then need not allocate.
bool QRTPhaseModulator::prepareStride(int newStride)
{
    const int log2 = strideLog2For(newStride);
    if (log2 > maxStrideLog2 || numLines < 1)
        return false;
    const auto cells = static_cast<std::size_t>(numBins) * static_cast<std::size_t>(newStride);
    const auto frameCells = static_cast<std::size_t>(numLines) * static_cast<std::size_t>(newStride);
    if (phasors.capacity() < cells)
        phasors.reserve(cells);
    if (phases.capacity() < cells)
        phases.reserve(cells);
    if (usesLanes())
    {
        // The lanes need no plans: every stride is ready once the rows hold it.
        for (auto* buffer : { &binReal, &binImag })
            if (buffer->size() < cells)
                buffer->resize(cells);
        return true;
    }
    if (frame.size() < frameCells)
        frame.resize(frameCells);
    if (sampleSpectra.size() < cells)
        sampleSpectra.resize(cells);

    // One batch holds a transform per sample of the stride: each reads numLines adjacent floats
    // and its spectrum takes numBins adjacent cells. The scale of 1 / D offsets the gain of D that
    // an unnormalised DFT followed by its inverse has.
    Platform::RealFftLayout layout;
    layout.size = numLines;
    layout.count = newStride;
    layout.realStride = 1;
    layout.realDistance = numLines;
    layout.complexStride = 1;
    layout.complexDistance = numBins;
    const float scale = 1.0f / static_cast<float>(numLines);
    return forwardTransforms[static_cast<std::size_t>(log2)].prepare(layout, scale)
           && backwardTransforms[static_cast<std::size_t>(log2)].prepare(layout, scale);
}

void QRTPhaseModulator::reserve(int maxLines)
{
    // A real DFT of D values has D / 2 + 1 bins, so 64 lines need 33 bins and 33 * 256 = 8448
    // cells.
    const auto bins = static_cast<std::size_t>(std::max(0, maxLines) / 2 + 1);
    const auto cells = bins * static_cast<std::size_t>(expectedMaxBlock);
    for (auto* buffer : { &phasors, &sampleSpectra })
        buffer->reserve(cells);
    for (auto* buffer : { &phases, &binReal, &binImag })
        buffer->reserve(cells);
    frame.reserve(static_cast<std::size_t>(std::max(0, maxLines)) * static_cast<std::size_t>(expectedMaxBlock));
    for (auto* table : { &binStep, &blockStep, &binPhasor, &exponents })
        table->reserve(bins);
    for (auto* table : { &binRate, &blockPhaseStep, &binPhase })
        table->reserve(bins);
}

// plannedLines travels with the transforms, which is how setup knows not to release them. numLines
// stays as it was, so setup for the adopted line count must come before the next process; until
// then tables and transforms can differ in length.
void QRTPhaseModulator::adoptTransforms(QRTPhaseModulator& made) noexcept
{
    std::swap(forwardTransforms, made.forwardTransforms);
    std::swap(backwardTransforms, made.backwardTransforms);
    std::swap(plannedLines, made.plannedLines);
    std::swap(laneTransform, made.laneTransform);
}

void QRTPhaseModulator::setup(int newNumLines, float newRate, float newDepth, int newLaw)
{
    depth = newDepth;
    law = newLaw;
    newNumLines = std::max(0, newNumLines);
    if (newNumLines != numLines)
    {
        blockLength = -1;
        // resetState below clears the steps and rates, so the rate has to be applied again even
        // when its value is unchanged.
        rateApplied = false;
        numLines = newNumLines;
        numBins = numLines / 2 + 1;
        // Only bins 1 to numBins - nyquistFlag - 1 are turned. The DC and Nyquist bins of a real
        // signal are real, and a rotation would break that. D = 16 has 9 bins and turns 1 to 7; D
        // = 15 has 8 bins, no Nyquist bin, and also turns 1 to 7.
        nyquistFlag = numLines % 2 == 0 && numLines > 0 ? 1 : 0;
        const auto b = static_cast<std::size_t>(numBins);
        binStep.resize(b, Platform::Complex(1.0f, 0.0f));
        blockStep.resize(b, Platform::Complex(1.0f, 0.0f));
        binRate.resize(b, 0.0f);
        blockPhaseStep.resize(b, 0.0f);
        // resize leaves the bins that both line counts share at their phase; only added bins start
        // at 0. The same holds for binPhasor.
        binPhase.resize(b, 0.0f);
        binPhasor.resize(b, Platform::Complex(1.0f, 0.0f));
        exponents.resize(b, Platform::Complex(0.0f, 0.0f));
        blockCounter = 0;
        if (plannedLines != numLines)
        {
            for (auto& transform : forwardTransforms)
                transform.release();
            for (auto& transform : backwardTransforms)
                transform.release();
            plannedLines = numLines;
        }
        stride = 0;
        frame.clear();
        sampleSpectra.clear();
        binReal.clear();
        binImag.clear();
        // Has to come before the strides are prepared, because prepareStride asks usesLanes which
        // buffers and plans are needed.
        laneTransform.prepare(numLines);
        // Every chunk length the engine uses is planned here, off the steady state.
        for (int s = 1; s <= expectedMaxBlock; s *= 2)
            prepareStride(s);
        resetState();
    }
    if (! rateApplied || newRate != rate)
    {
        rate = newRate;
        rateApplied = true;
        // The rows were laid out with the old steps. Laying them out again from binPhase and
        // binPhasor lets the new rate go on from the present phase without a jump.
        blockLength = -1;
        const int k0 = numBins - nyquistFlag;
        for (int k = 1; k < k0; ++k)
        {
            // The factor is sqrt(0.5 + k / k0), which spreads the bins around the set rate so that
            // they do not turn in step. With k0 = 8, bin 1 runs at 0.79, bin 4 at 1 and bin 7 at
            // 1.17 times the rate.
            const float w = 6.283f * rate
                            * std::sqrt(1.0f + (static_cast<float>(k) - 0.5f * static_cast<float>(k0)) / static_cast<float>(k0));
            binStep[static_cast<std::size_t>(k)] = Platform::Complex(std::cos(w), std::sin(w));
            binRate[static_cast<std::size_t>(k)] = w;
        }
    }
}

// Afterwards no bin turns until rates are filled in, which setup does right after this call.
// binPhase and binPhasor are left alone.
void QRTPhaseModulator::resetState() noexcept
{
    std::fill(phasors.begin(), phasors.end(), Platform::Complex(1.0f, 0.0f));
    std::fill(binStep.begin(), binStep.end(), Platform::Complex(1.0f, 0.0f));
    std::fill(blockStep.begin(), blockStep.end(), Platform::Complex(1.0f, 0.0f));
    std::fill(binRate.begin(), binRate.end(), 0.0f);
}

void QRTPhaseModulator::restartPhase() noexcept
{
    std::fill(binPhase.begin(), binPhase.end(), 0.0f);
    std::fill(binPhasor.begin(), binPhasor.end(), Platform::Complex(1.0f, 0.0f));
    blockCounter = 0;
    // The next chunk lays its rows out again from the bins' phases.
    blockLength = -1;
}

void QRTPhaseModulator::skipSilence(long samples) noexcept
{
    if (samples <= 0 || numBins < 1)
        return;
    const int k0 = numBins - nyquistFlag;
    // Rows not laid out yet need no turning: only the per-bin state moves, and the next
    // setBlockLength starts from it.
    const int rowLength = blockLength > 0 ? blockLength : 0;
    for (int k = 1; k < k0; ++k)
    {
        const auto kk = static_cast<std::size_t>(k);
        // In double and wrapped before the float: hours of silence must not
        // lose the phase's precision.
        const double turn = std::fmod(static_cast<double>(binRate[kk]) * static_cast<double>(samples),
                                      static_cast<double>(twoPi));
        if (law == 1)
        {
            const Platform::Complex step(static_cast<float>(std::cos(turn)), static_cast<float>(std::sin(turn)));
            if (rowLength > 0)
                Platform::scaleComplexStrided(step, phasors.data() + kk * stride, rowLength, 1);
            Platform::multiplyComplex(&binPhasor[kk], &step, &binPhasor[kk], 1);
        }
        else
        {
            float* phaseRow = phases.data() + kk * stride;
            for (int t = 0; t < rowLength; ++t)
                phaseRow[t] = wrapPhase(phaseRow[t] + static_cast<float>(turn));
            binPhase[kk] = wrapPhase(binPhase[kk] + static_cast<float>(turn));
        }
    }
}

void QRTPhaseModulator::setBlockLength(int n) noexcept
{
    if (n == blockLength)
        return;
    int newStride = 1;
    while (newStride < n)
        newStride *= 2;
    const int log2 = strideLog2For(newStride);
    // On the lane path the row size alone decides; otherwise the slot for this stride must hold a
    // plan.
    const bool ready = usesLanes() ? binReal.size() >= static_cast<std::size_t>(numBins) * static_cast<std::size_t>(newStride)
                                   : forwardTransforms[static_cast<std::size_t>(log2)].isPrepared();
    if (! ready)
    {
        // Longer chunks than the engine's: planned once, on first use.
        bool prepared = false;
        // This method is noexcept, so an allocation failure that escaped would end the program.
        // After a failure blockLength keeps its old value, by which process notices and returns
        // without writing out.
        try
        {
            prepared = prepareStride(newStride);
        }
        catch (...)
        {
        }
        if (! prepared)
            return;
    }
    stride = newStride;

    const auto cells = static_cast<std::size_t>(numBins) * static_cast<std::size_t>(stride);
    // Cells that the loop below does not reach keep phasor 1 and phase 0: the DC and Nyquist rows,
    // and the columns from n up to the stride. They pass their bins through unturned.
    phasors.assign(cells, Platform::Complex(1.0f, 0.0f));
    phases.assign(cells, 0.0f);

    const int k0 = numBins - nyquistFlag;
    for (int k = 1; k < k0; ++k)
    {
        const auto kk = static_cast<std::size_t>(k);
        Platform::Complex* phasorRow = phasors.data() + kk * stride;
        float* phaseRow = phases.data() + kk * stride;
        phasorRow[0] = binPhasor[kk];
        phaseRow[0] = binPhase[kk];
        for (int t = 1; t < n; ++t)
        {
            Platform::multiplyComplex(phasorRow + t - 1, &binStep[kk], phasorRow + t, 1);
            phaseRow[t] = phaseRow[t - 1] + binRate[kk];
        }
    }
    // A whole chunk's turn is the step to the power n, or n times the rate: 0.01 radians per
    // sample and n = 64 give 0.64 radians.
    std::fill(exponents.begin(), exponents.end(), Platform::Complex(static_cast<float>(n), 0.0f));
    Platform::powerComplex(binStep.data(), exponents.data(), blockStep.data(), numBins);
    Platform::scale(binRate.data(), static_cast<float>(n), blockPhaseStep.data(), numBins);
    blockLength = n;
}

// Rounding in the repeated multiplications moves the magnitudes away from 1, which would slowly
// raise or lower the loop's energy. A phasor of magnitude 0 stays 0 instead of being divided by 0.
void QRTPhaseModulator::renormalisePhasors() noexcept
{
    const int cells = numBins * stride;
    // Each phasor scaled by the inverse of its magnitude: a pass the
    // compiler vectorises, where a magnitude and a complex division per cell
    // made this chunk cost as much as a whole block.
    auto* v = reinterpret_cast<float*>(phasors.data());
    for (int i = 0; i < cells; ++i)
    {
        const float re = v[2 * i], im = v[2 * i + 1];
        const float norm = std::sqrt(re * re + im * im);
        const float inverse = norm > 0.0f ? 1.0f / norm : 1.0f;
        v[2 * i] = re * inverse;
        v[2 * i + 1] = im * inverse;
    }
}

void QRTPhaseModulator::process(const float* in, float* out, int n) noexcept
{
    if (n < 1 || numLines < 1)
        return;
    const Platform::ScopedFlushToZero flushToZero;
    setBlockLength(n);
    if (blockLength != n)
        return;

    const int k0 = numBins - nyquistFlag;
    if (law == 1)
    {
        // Counts chunks, whatever their length: the 1001st since the last reset is renormalised
        // before it is used.
        if (++blockCounter > renormaliseEveryBlocks)
        {
            blockCounter = 0;
            renormalisePhasors();
        }
    }
    else
    {
        for (int k = 0; k < numBins; ++k)
        {
            Platform::Complex* phasorRow = phasors.data() + static_cast<std::size_t>(k) * stride;
            float* phaseRow = phases.data() + static_cast<std::size_t>(k) * stride;
            for (int t = 0; t < n; ++t)
            {
                // The wrapped phase is stored back, since a phase that kept growing would lose
                // float precision.
                const float phase = wrapPhase(phaseRow[t]);
                phaseRow[t] = phase;
                // Any law other than 1 and 2 takes the swing: at depth 0.5 and a phase of a
                // quarter turn the angle is pi / 2, about 1.57.
                const float angle = law == 2 ? phase : pi * depth * std::sin(phase);
                phasorRow[t] = Platform::Complex(std::cos(angle), std::sin(angle));
            }
        }
    }

    // Both paths read all of in before they write out, which is what allows the two to be the same
    // array.
    if (usesLanes())
        turnAcrossLanes(in, out, n);
    else
        turnSampleBySample(in, out, n);

    // The rows move on to the next chunk; the per-bin state keeps the first
    // sample of that chunk, so that a change of chunk length continues the
    // modulation where it is.
    for (int k = 1; k < k0; ++k)
    {
        const auto kk = static_cast<std::size_t>(k);
        if (law == 1)
        {
            Platform::Complex* phasorRow = phasors.data() + kk * stride;
            // Turning sample t by the whole chunk's step gives the phasor of sample t + n, so the
            // first cell is where the next chunk starts.
            Platform::scaleComplexStrided(blockStep[kk], phasorRow, n, 1);
            binPhasor[kk] = phasorRow[0];
        }
        else
        {
            float* phaseRow = phases.data() + kk * stride;
            for (int t = 0; t < n; ++t)
                phaseRow[t] += blockPhaseStep[kk];
            binPhase[kk] = wrapPhase(phaseRow[0]);
        }
    }
}

// Reads and writes the planar chunk without transposing it. Only the n samples in use are
// transformed and turned; the rest of each row up to the stride is left as it is.
void QRTPhaseModulator::turnAcrossLanes(const float* in, float* out, int n) noexcept
{
    // Transform t takes the D line values of sample t, straight from the
    // line-major chunk (line l of sample t at l * n + t).
    const auto rowStride = static_cast<std::size_t>(stride);
    float* re = binReal.data();
    float* im = binImag.data();
    laneTransform.forward(in, n, re, im, stride, n);
    // Each bin turned in place by its phasor (the products multiplyComplex forms).
    const Platform::Complex* phasorRows = phasors.data();
    for (int k = 0; k < numBins; ++k)
    {
        float* zr = re + static_cast<std::size_t>(k) * rowStride;
        float* zi = im + static_cast<std::size_t>(k) * rowStride;
        const float* y = reinterpret_cast<const float*>(phasorRows + static_cast<std::size_t>(k) * rowStride);
        for (int t = 0; t < n; ++t)
        {
            const float xr = zr[t], xi = zi[t];
            const float yr = y[2 * t], yi = y[2 * t + 1];
            zr[t] = xr * yr - xi * yi;
            zi[t] = xr * yi + xi * yr;
        }
    }
    laneTransform.backward(re, im, stride, out, n, n, 1.0f / static_cast<float>(numLines));
}

void QRTPhaseModulator::turnSampleBySample(const float* in, float* out, int n) noexcept
{
    // Transform t takes the D line values of sample t.
    const int lines = numLines, bins = numBins;
    float* f = frame.data();
    transpose(in, lines, n, f);
    // The plan always transforms stride vectors, so those behind the chunk are zeroed lest old
    // samples be transformed. With 12 lines, n = 48 and stride 64 that is 16 * 12 = 192 floats.
    Platform::fill(0.0f, f + static_cast<std::size_t>(n) * lines, (stride - n) * lines);
    const auto log2 = static_cast<std::size_t>(strideLog2For(stride));
    Platform::Complex* bySample = sampleSpectra.data();
    forwardTransforms[log2].forward(f, bySample);
    // Each bin turned in place by its phasor (the products multiplyComplex
    // forms): past the chunk the spectra are 0 and the phasors 1.
    const Platform::Complex* phasorRows = phasors.data();
    const auto rowStride = static_cast<std::size_t>(stride);
    for (int t = 0; t < stride; ++t)
    {
        float* z = reinterpret_cast<float*>(bySample + static_cast<std::size_t>(t) * bins);
        // The spectra lie sample by sample but the phasors bin by bin, so y steps a whole row from
        // one bin to the next.
        const Platform::Complex* y = phasorRows + t;
        for (int k = 0; k < bins; ++k)
        {
            const float xr = z[2 * k], xi = z[2 * k + 1];
            const Platform::Complex w = y[static_cast<std::size_t>(k) * rowStride];
            const float yr = w.real(), yi = w.imag();
            z[2 * k] = xr * yr - xi * yi;
            z[2 * k + 1] = xr * yi + xi * yr;
        }
    }
    backwardTransforms[log2].backward(bySample, f);
    // Only the first n vectors go back to line-major order; the padding stays in frame.
    transpose(f, n, lines, out);
}

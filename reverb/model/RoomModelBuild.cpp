#include "reverb/model/RoomModel.h"

#include "reverb/model/FirBankDesign.h"
#include "reverb/model/LayoutTriangulation.h"
#include "reverb/model/SourcePanning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Index = ReverbParameterIndex;

namespace
{
// The engine's smallest chunk: no feedback delay shorter than this sizes it.
constexpr double shortestChunkSamples = 16.0;

// Dry and wet level over the dry/wet ratio: silent at 0, -30 dB just above,
// full from the middle on.
constexpr double levelBreakpoints[4] = { 0.0, 0.01, 0.5, 1.0 };
constexpr double levelValuesDb[4] = { -100.0, -30.0, 0.0, 0.0 };
constexpr double silentLevel = 0.001;

double msToSamples(double ms, double fs) noexcept
{
    return roundHalfAway(fs * ms / 1000.0);
}

double levelOf(double x) noexcept
{
    double level = std::pow(10.0, interpolateLinear4(levelBreakpoints, levelValuesDb, x) / 20.0);
    if (level < silentLevel)
        level = 0.0;
    return level;
}

// A column-major matrix into a block stored column by column.
template <int Capacity>
void storeColumnMajor(const RoomArray<double>& m, RoomBlock<Capacity>& block) noexcept
{
    const std::int32_t n = std::min<std::int32_t>(m.size(), Capacity);
    std::copy(m.data(), m.data() + n, block.values);
    block.counts[0] = m.rows();
    block.counts[1] = n == m.size() ? m.cols() : (m.rows() > 0 ? n / m.rows() : 0);
}

// A column-major matrix into a block stored row by row: counts (columns, rows).
template <int Capacity>
void storeRowByRow(const RoomArray<double>& m, RoomBlock<Capacity>& block, double scale = 1.0,
                   bool toSamples = false, double fs = 0.0) noexcept
{
    std::int32_t rows = m.rows();
    const std::int32_t cols = m.cols();
    if (std::int64_t(rows) * cols > Capacity)
        rows = cols > 0 ? Capacity / cols : 0;
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < cols; ++c)
        {
            const double v = m(r, c) * scale;
            block.values[r * cols + c] = toSamples ? msToSamples(v, fs) : v;
        }
    block.counts[0] = cols;
    block.counts[1] = rows;
}

// A mixing matrix feeds the audio path directly: a layout that cannot pan a
// direction must make it silent, never NaN or infinite.
void zeroNonFinite(RoomArray<double>& m) noexcept
{
    for (double& v : m)
        if (! std::isfinite(v))
            v = 0.0;
}

// The lists of the input record are sized from the stored counts by
// truncation, the validated counts by rounding; a fractional or too small
// count would leave the two apart (and the engine reading lists shorter than
// its channel counts). Such a store is rebuilt with the validated counts.
bool listsMatchCounts(const RoomModelInputs& in) noexcept
{
    return in.sourcePositions.counts[0] == static_cast<std::int32_t>(in.numberOfSources)
           && in.speakerAngles.counts[0] == static_cast<std::int32_t>(in.numberOfSpeakers);
}

void assembleValidInputs(const double* parameters, RoomModelInputs& in)
{
    RoomModel::assembleInputs(parameters, in);
    RoomModel::validateInputs(in);
    if (listsMatchCounts(in))
        return;
    std::unique_ptr<double[]> copy(new double[Index::storeSize]);
    std::memcpy(copy.get(), parameters, sizeof(double) * Index::storeSize);
    copy[Index::numberOfSources] = in.numberOfSources;
    copy[Index::numberOfSpeakers] = in.numberOfSpeakers;
    RoomModel::assembleInputs(copy.get(), in);
    RoomModel::validateInputs(in);
}

void storeSpectralInputs(RoomModelPersistentState& state, const RoomModelInputs& in,
                         const RoomArray<double>& fdnDelaysMs, const RoomArray<double>& lineDirections)
{
    std::copy(in.spectralBands, in.spectralBands + 72, state.cachedSpectralInputs);
    state.cachedSpectralInputs[72] = in.spectralFilterLengthMs;
    state.cachedSampleRate = in.samplingFrequency;
    state.cachedDirections = lineDirections;
    state.cachedFdnDelaysMs = fdnDelaysMs;
}

void designSpectralFilters(RoomModelWorkspace& workspace, const RoomModelInputs& in,
                           const RoomArray<double>& lineDirections, RoomArray<double>& bank)
{
    const double fs = in.samplingFrequency;
    double table[RoomModel::spectralTableSize];
    RoomModel::spectralBandTable(in.spectralBands, table);

    const std::int32_t lines = lineDirections.rows();
    RoomArray<double> magnitudes;
    magnitudes.setSize2D(firBreakpointCount, lines);
    for (std::int32_t r = 0; r < lines; ++r)
    {
        double v[RoomModel::spectralBandCount];
        RoomModel::spectralBandsAt(workspace, lineDirections(r, 0), lineDirections(r, 1), table, v);
        double g[RoomModel::spectralBandCount];
        for (int b = 0; b < RoomModel::spectralBandCount; ++b)
            g[b] = std::pow(10.0, v[b] / 20.0);
        magnitudes(0, r) = g[0];
        for (int b = 0; b < RoomModel::spectralBandCount; ++b)
            magnitudes(b + 1, r) = g[b];
        magnitudes(firBreakpointCount - 1, r) = g[RoomModel::spectralBandCount - 1];
    }

    double breakpoints[firBreakpointCount];
    octaveBandBreakpoints(fs, breakpoints);
    designFirBank(roomFilterLength(fs), breakpoints, magnitudes, bank);
}

// Wet panning: every line's direction, seen from the listener, panned over
// the hull points and spread onto the speakers; rows of unit norm.
void buildWetPanning(const RoomModelInputs& in, const RoomArray<double>& lineDirections,
                     const RoomArray<double>& triangles, const RoomArray<double>& spread,
                     const RoomArray<Matrix3x3>& inverses, RoomArray<double>& wet)
{
    const std::int32_t lines = lineDirections.rows();
    const std::int32_t speakers = spread.rows();
    const std::int32_t points = spread.cols();

    RoomArray<double> azimuths, elevations;
    azimuths.setSize1D(lines);
    elevations.setSize1D(lines);
    for (std::int32_t l = 0; l < lines; ++l)
    {
        azimuths[l] = lineDirections(l, 0);
        elevations[l] = lineDirections(l, 1);
    }
    rotateDirections(azimuths, elevations, in.listenerOrientation[0], in.listenerOrientation[1],
                     in.listenerOrientation[2]);

    RoomArray<double> G, g;
    G.setSize2D(points, lines);
    G.fill(0.0);
    for (std::int32_t l = 0; l < lines; ++l)
    {
        panningGains(azimuths[l], elevations[l], triangles, spread, inverses, g);
        const double norm = vectorNorm(g);
        for (std::int32_t q = 0; q < points && q < g.size(); ++q)
            G(q, l) = norm != 0.0 ? g[q] / norm : g[q];
    }

    // W = (S G)^T: lines x speakers. A line feeds at most one triangle, so
    // only three gains of each column of G are nonzero; a non-finite one
    // cannot hide behind the skipping, since W is cleaned of those below.
    wet.setSize2D(lines, speakers);
    wet.fill(0.0);
    for (std::int32_t l = 0; l < lines; ++l)
        for (std::int32_t q = 0; q < points; ++q)
        {
            const double g = G(q, l);
            if (g == 0.0)
                continue;
            for (std::int32_t m = 0; m < speakers; ++m)
                wet(l, m) += spread(m, q) * g;
        }
    zeroNonFinite(wet);
    normaliseRowsPNorm(wet, 2.0);
}

// Overall scale of the late field, so that its level does not follow the
// reverberation times, the spectra, the line lengths or the line count.
double wetNormalisation(const RoomModelInputs& in, const RoomArray<double>& fdnDelaysMs) noexcept
{
    double A[RoomModel::spectralBandCount];
    for (int b = 0; b < RoomModel::spectralBandCount; ++b)
    {
        double mean = 0.0;
        for (int d = 0; d < RoomModel::spectralDirectionCount; ++d)
            mean += std::pow(10.0, in.spectralBands[b + RoomModel::spectralBandCount * d] / 20.0);
        mean /= RoomModel::spectralDirectionCount;
        A[b] = mean * in.reverbTimes[b] * 0.5;
    }
    double E = 0.0;
    for (int b = 0; b + 1 < RoomModel::spectralBandCount; ++b)
        E += A[b] + A[b + 1] + std::sqrt(A[b] * A[b + 1]);

    double meanDelayMs = 0.0;
    for (double d : fdnDelaysMs)
        meanDelayMs += d;
    meanDelayMs /= fdnDelaysMs.size() > 0 ? fdnDelaysMs.size() : 1;

    return std::sqrt(meanDelayMs) / (std::sqrt(E) * std::sqrt(in.numberOfFdnLines));
}
} // namespace

bool RoomModel::spectralInputsUnchanged(const RoomModelPersistentState& cache, const RoomModelInputs& in,
                                        const RoomArray<double>& fdnDelaysMs,
                                        const RoomArray<double>& lineDirections) noexcept
{
    for (int j = 0; j < spectralTableSize; ++j)
        if (! (cache.cachedSpectralInputs[j] == in.spectralBands[j]))
            return false;
    if (! (cache.cachedSampleRate == in.samplingFrequency))
        return false;
    if (! cache.cachedFdnDelaysMs.sameValuesAs(fdnDelaysMs))
        return false;
    return cache.cachedDirections.sameValuesAs(lineDirections);
}

void RoomModel::build(RoomModelWorkspace& workspace, const double* parameters, RoomModelOutputs& out)
{
    RoomModelPersistentState& state = *workspace.persistentState;

    // 1, 2: the validated inputs.
    RoomModelInputs in;
    assembleValidInputs(parameters, in);
    const double fs = in.samplingFrequency;
    const std::int32_t sources = static_cast<std::int32_t>(in.numberOfSources);
    const std::int32_t speakers = static_cast<std::int32_t>(in.numberOfSpeakers);

    // 3: line directions and lengths.
    DelayLineGeometry geometry;
    buildLineDirections(workspace, in.roomSize, in.numberOfFdnLines, in.roomModes, in.spatialGrid, geometry);

    // 4: early reflections.
    ReflectionTaps taps;
    buildReflections(workspace, in, geometry, taps);
    RoomArray<double> reflectionDelaysMs;
    scaleRows(taps.reflectionDelayRatios, geometry.fdnDelaysMs, reflectionDelaysMs);

    // 5: direct paths.
    DirectPaths paths;
    buildDirectPaths(in, paths);

    // 6: line lengths in samples.
    RoomArray<double> fdnDelays;
    fdnDelays.setSizeRow(geometry.fdnDelaysMs.size());
    for (std::int32_t i = 0; i < fdnDelays.size(); ++i)
        fdnDelays[i] = msToSamples(geometry.fdnDelaysMs[i], fs);

    // 7: feedback matrix.
    RoomArray<double> fdnMatrix;
    buildFeedbackMatrix(workspace, in.numberOfFdnLines, in.matrixSeed, in.density, in.enableLateReverberation,
                        fdnMatrix);

    // 8, 9: spectral filters, redesigned only when their inputs changed.
    bool changed = true;
    if (state.spectralCacheValid)
        changed = ! spectralInputsUnchanged(state, in, geometry.fdnDelaysMs, geometry.lineDirections);
    else
    {
        storeSpectralInputs(state, in, geometry.fdnDelaysMs, geometry.lineDirections);
        state.spectralCacheValid = true;
    }
    if (changed || ! state.hasDirectionalFirBank)
    {
        storeSpectralInputs(state, in, geometry.fdnDelaysMs, geometry.lineDirections);
        designSpectralFilters(workspace, in, geometry.lineDirections, state.directionalFirBank);
        ++state.spectralFiltersVersion;
        state.hasDirectionalFirBank = state.directionalFirBank.cols() >= 1 && state.directionalFirBank.size() > 0;
    }

    // 10: decay filters.
    RoomArray<double> decayFilters;
    buildDecayFilters(workspace, in.reverbTimes, in.decayFilterLengthMs, fs, geometry.lineDirections,
                      geometry.fdnDelaysMs, decayFilters);

    // 11: panning.
    RoomArray<double> dryPanning, wetPanning;
    if (in.usePanning != 0.0)
    {
        RoomArray<double> speakerPairs;
        speakerPairs.setSize2D(2, speakers);
        for (std::int32_t k = 0; k < speakers; ++k)
        {
            speakerPairs(0, k) = in.speakerAngles.values[k];
            speakerPairs(1, k) = in.speakerAngles.values[k + speakers];
        }
        RoomArray<double> triangles, spread;
        RoomArray<Matrix3x3> inverses;
        updateSpeakerPanning(workspace, speakerPairs, triangles, spread, inverses);

        // One moving source pans only its own row again.
        RoomArray<double> rows;
        cachedSourcePanning(workspace, in.listenerOrientation, paths.directions, paths.effectiveSpreads, triangles,
                            spread, inverses, in.sourcePanningGainNormalization, rows);
        dryPanning.setSize2D(sources, speakers);
        dryPanning.fill(0.0);
        for (std::int32_t m = 0; m < speakers && m < rows.cols(); ++m)
            for (std::int32_t s = 0; s < sources && s < rows.rows(); ++s)
                dryPanning(s, m) = rows(s, m);

        buildWetPanning(in, geometry.lineDirections, triangles, spread, inverses, wetPanning);
        out.wetOutputCount = in.numberOfSpeakers;
        out.dryOutputCount = in.numberOfSpeakers;
    }
    else
    {
        identityMatrix(in.numberOfSources, dryPanning);
        identityMatrix(in.numberOfFdnLines, wetPanning);
        out.wetOutputCount = in.numberOfFdnLines;
        out.dryOutputCount = in.numberOfSources;
    }

    // 12: dry and wet gains.
    const double dryGain = levelOf(1.0 - in.dryWetRatio) * in.dryToggle;
    const double wetGain = std::pow(10.0, in.volume / 20.0) * levelOf(in.dryWetRatio) * in.wetToggle;

    // 13: late-field normalisation.
    const double norm = wetNormalisation(in, geometry.fdnDelaysMs);

    // 14: the outputs.
    out.fdnLineCount = in.numberOfFdnLines;
    out.sourceCount = in.numberOfSources;
    out.dryInputCount = in.numberOfSources;
    out.decayFilterLength = decayFilters.rows();
    out.enhancementMode = in.reverberationEnhancementMode;
    out.randomizeEarlyReflections = in.randomizeEarlyReflections;
    out.spectralFilterLength = state.directionalFirBank.rows();

    storeRowByRow(fdnMatrix, out.fdnMatrix);
    storeColumnMajor(fdnDelays, out.fdnDelays);

    const std::int32_t directCount = std::min<std::int32_t>(paths.directDelaysMs.size(), 256);
    for (std::int32_t s = 0; s < directCount; ++s)
        out.directDelays.values[s] = msToSamples(paths.directDelaysMs[s], fs);
    out.directDelays.counts[0] = directCount;

    RoomArray<double> dryScales;
    dryScales.setSize1D(paths.dryGains.size());
    for (std::int32_t s = 0; s < dryScales.size(); ++s)
        dryScales[s] = dryGain * paths.dryGains[s];
    RoomArray<double> dryMatrix;
    scaleRowsVectorFirst(dryScales, dryPanning, dryMatrix);
    zeroNonFinite(dryMatrix);
    storeColumnMajor(dryMatrix, out.dryMatrix);

    storeRowByRow(reflectionDelaysMs, out.reflectionDelays, 1.0, true, fs);

    const double wetScale = wetGain * norm;
    for (double& v : wetPanning)
        v *= wetScale;
    zeroNonFinite(wetPanning);
    storeColumnMajor(wetPanning, out.wetMatrix);

    storeRowByRow(taps.reflectionTapGains, out.reflectionGains);
    storeColumnMajor(geometry.lineDirections, out.lineDirections);
    storeColumnMajor(state.directionalFirBank, out.spectralFilters);
    storeColumnMajor(decayFilters, out.decayFilters);

    out.spectralFiltersVersion = state.spectralFiltersVersion;
    out.decayFiltersVersion = state.decayFiltersVersion;
    out.fdnMatrixVersion = state.fdnMatrixVersion;

    out.modulationRate = in.modulationFrequency / fs;
    out.modulationAmplitude = in.modulationAmplitude;
    out.modulationType = in.modulationType;

    const double shortest = fdnDelays.size() > 0 ? minIgnoringNaN(fdnDelays) : shortestChunkSamples;
    out.shortestFdnDelay = shortest > shortestChunkSamples ? shortest : shortestChunkSamples;
}

#include "reverb/model/RoomModel.h"

#include "reverb/model/FirBankDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
// A band may decay at most this much faster (dB per pass) than the slowest,
// and no band's reverberation time falls below this share of the longest.
constexpr double widestAttenuationRangeDb = 40.0;
constexpr double shortestTimeShare = 0.1;

bool decayInputsUnchanged(const RoomModelPersistentState& state, const double reverbTimes[9], double fs,
                          const RoomArray<double>& lineDirections, const RoomArray<double>& fdnDelaysMs) noexcept
{
    for (int b = 0; b < 9; ++b)
        if (! (state.cachedReverbTimes[b] == reverbTimes[b]))
            return false;
    if (! (state.cachedDecaySampleRate == fs))
        return false;
    if (! state.cachedDecayDelaysMs.sameValuesAs(fdnDelaysMs))
        return false;
    return state.cachedDecayDirections.sameValuesAs(lineDirections);
}

void storeDecayInputs(RoomModelPersistentState& state, const double reverbTimes[9], double lengthMs, double fs,
                      const RoomArray<double>& lineDirections, const RoomArray<double>& fdnDelaysMs)
{
    std::copy(reverbTimes, reverbTimes + 9, state.cachedReverbTimes);
    state.cachedDecayFilterLengthMs = lengthMs;
    state.cachedDecaySampleRate = fs;
    state.cachedDecayDirections = lineDirections;
    state.cachedDecayDelaysMs = fdnDelaysMs;
}
} // namespace

void RoomModel::buildDecayFilters(RoomModelWorkspace& workspace, const double reverbTimes[spectralBandCount],
                                  double decayFilterLengthMs, double fs, const RoomArray<double>& lineDirections,
                                  const RoomArray<double>& fdnDelaysMs, RoomArray<double>& result)
{
    RoomModelPersistentState& state = *workspace.persistentState;

    bool changed = true;
    if (state.decayCacheValid)
        changed = ! decayInputsUnchanged(state, reverbTimes, fs, lineDirections, fdnDelaysMs);
    else
    {
        storeDecayInputs(state, reverbTimes, decayFilterLengthMs, fs, lineDirections, fdnDelaysMs);
        state.decayCacheValid = true;
    }
    if (! changed && state.decayFiltersValid)
    {
        result = state.decayFiltersCached;
        return;
    }

    storeDecayInputs(state, reverbTimes, decayFilterLengthMs, fs, lineDirections, fdnDelaysMs);

    const double length = roomFilterLength(fs);
    // The delay of a linear-phase filter of that length.
    const double filterDelay = std::ceil(length / 2.0);

    double table[spectralTableSize];
    for (std::int32_t b = 0; b < spectralBandCount; ++b)
        for (std::int32_t d = 0; d < spectralDirectionCount; ++d)
            table[spectralDirectionCount * b + d] = reverbTimes[b];

    const std::int32_t lines = std::min(lineDirections.cols() >= 2 ? lineDirections.rows() : 0, fdnDelaysMs.size());
    RoomArray<double> H;
    H.setSize2D(firBreakpointCount, lines);
    for (std::int32_t l = 0; l < lines; ++l)
    {
        double rt[spectralBandCount];
        spectralBandsAt(workspace, lineDirections(l, 0), lineDirections(l, 1), table, rt);

        const double top = maxIgnoringNaN9(rt);
        for (double& t : rt)
            t = std::min(std::max(t, shortestTimeShare * top), top);

        const double passSamples = roundHalfAway(fs * fdnDelaysMs[l] / 1000.0) + filterDelay;
        double attenuationDb[spectralBandCount];
        for (std::int32_t b = 0; b < spectralBandCount; ++b)
            attenuationDb[b] = -60.0 / (rt[b] * fs) * passSamples;

        const double least = maxIgnoringNaN9(attenuationDb);
        double g[spectralBandCount];
        for (std::int32_t b = 0; b < spectralBandCount; ++b)
        {
            const double a = std::min(std::max(attenuationDb[b], least - widestAttenuationRangeDb), least);
            g[b] = std::pow(10.0, a / 20.0);
        }
        H(0, l) = g[0];
        for (std::int32_t b = 0; b < spectralBandCount; ++b)
            H(b + 1, l) = g[b];
        H(firBreakpointCount - 1, l) = g[spectralBandCount - 1];
    }

    double breakpoints[firBreakpointCount];
    octaveBandBreakpoints(fs, breakpoints);
    designFirBank(length, breakpoints, H, result);

    state.decayFiltersCached = result;
    state.decayFiltersValid = result.cols() > 0;
    ++state.decayFiltersVersion;
}

/*
 * Keeps the speaker triangulation in step with the speaker directions. updateSpeakerPanning
 * compares the incoming pairs with the copy in the persistent state; if they match it hands back
 * the stored triangles, spread and inverse bases, otherwise it triangulates again and stores the
 * new ones. A rebuild raises speakerLayoutVersion, which tells cachedSourcePanning that its rows
 * are out of date.
 */
#include "reverb/model/RoomModel.h"

#include "reverb/model/LayoutTriangulation.h"

#include <algorithm>
#include <vector>

namespace
{
// The cache block holds 256 (azimuth, elevation) pairs: numberOfSpeakers' range.
constexpr std::int32_t maxSpeakers = RoomBlock<512>::capacity / 2;

void storePairs(RoomModelPersistentState& state, const RoomArray<double>& pairs, std::int32_t count) noexcept
{
    std::copy(pairs.data(), pairs.data() + 2 * count, state.speakerPairsCache.values);
    state.speakerPairsCache.counts[0] = 2;
    state.speakerPairsCache.counts[1] = count;
    // An empty list is not marked as cached, so it counts as changed on the next call too.
    state.speakerPairsCached = count != 0;
}

bool samePairs(const RoomModelPersistentState& state, const RoomArray<double>& pairs, std::int32_t count) noexcept
{
    if (state.speakerPairsCache.counts[1] != count)
        return false;
    // Exact comparison: NaN never matches, so it always rebuilds.
    for (std::int32_t k = 0; k < 2 * count; ++k)
        if (! (state.speakerPairsCache.values[k] == pairs[k]))
            return false;
    return true;
}
} // namespace

void RoomModel::updateSpeakerPanning(RoomModelWorkspace& workspace, const RoomArray<double>& speakerPairs,
                                     RoomArray<double>& triangles, RoomArray<double>& spread,
                                     RoomArray<Matrix3x3>& inverseBases)
{
    RoomModelPersistentState& state = *workspace.persistentState;
    // Speaker k has its azimuth at 2k and its elevation at 2k + 1. Fewer than two rows count as no
    // speakers, and pairs past maxSpeakers are ignored.
    const std::int32_t count = speakerPairs.rows() >= 2 ? std::min(speakerPairs.size() / 2, maxSpeakers) : 0;

    bool changed = false;
    if (! state.speakerPairsCached)
    {
        storePairs(state, speakerPairs, count);
        changed = true;
    }
    else
        changed = ! samePairs(state, speakerPairs, count);

    // Pairs are recorded before the triangulation runs, so matching pairs alone do not prove that
    // the stored arrays were filled.
    if (state.speakerPanningReady && ! changed)
    {
        triangles = state.speakerTriangles;
        spread = state.speakerSpread;
        inverseBases = state.speakerInverses;
        return;
    }

    storePairs(state, speakerPairs, count);
    std::vector<double> azimuths(static_cast<std::size_t>(count)), elevations(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k)
    {
        azimuths[static_cast<std::size_t>(k)] = speakerPairs[2 * k];
        elevations[static_cast<std::size_t>(k)] = speakerPairs[2 * k + 1];
    }
    PanningLayout layout;
    makePanningLayout(azimuths.data(), elevations.data(), count, layout);
    triangulateLayout(layout, triangles, spread, inverseBases);

    state.speakerTriangles = triangles;
    state.speakerSpread = spread;
    state.speakerInverses = inverseBases;
    state.speakerPanningReady = true;
    ++state.speakerLayoutVersion;
}

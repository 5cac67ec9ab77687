/*
 * Sets up a room model's parameter store and persistent record, and triggers the builds that turn
 * the store into outputs. The constructor creates the record, resets its flags and generator,
 * fills the store and builds once; after that applyParameters swaps in a whole new store and
 * builds again. The record has to exist before initPersistentState, which dereferences it.
 */
#include "reverb/model/RoomModel.h"

#include <cstring>

namespace Index = ReverbParameterIndex;

RoomModel::RoomModel()
    : outputs {}
{
    clearPersistentState(workspace);
    initPersistentState(workspace);
    initParameters(parameters);
    // These must follow initParameters, which writes 4 sources and 22 speakers, and precede build,
    // which reads them.
    parameters[Index::numberOfFdnLines] = 8.0;
    parameters[Index::numberOfSources] = 1.0;
    parameters[Index::numberOfSpeakers] = 2.0;
    build(workspace, parameters, outputs);
}

RoomModel::~RoomModel()
{
    releasePersistentState(workspace);
}

void RoomModel::copyParametersTo(double* destination) const noexcept
{
    // The size is that of the member array, so destination needs room for all 4096 doubles,
    // meaningless tail included.
    std::memcpy(destination, parameters, sizeof(parameters));
}

void RoomModel::applyParameters(const double* values)
{
    // memcpy needs separate ranges, so values must not point into this model's own store.
    std::memcpy(parameters, values, sizeof(parameters));
    build(workspace, parameters, outputs);
}

void RoomModel::clearPersistentState(RoomModelWorkspace& space)
{
    // The new record is complete before the old one is destroyed, so a failed allocation leaves
    // the old one in place.
    space.persistentState = std::make_unique<RoomModelPersistentState>();
}

void RoomModel::releasePersistentState(RoomModelWorkspace& space) noexcept
{
    // Resetting an empty pointer does nothing, so a repeated release is harmless.
    space.persistentState.reset();
}

void RoomModel::initPersistentState(RoomModelWorkspace& space) noexcept
{
    RoomModelPersistentState& state = *space.persistentState;
    state.fdnMatrixCacheValid = false;
    state.latticeCacheValid = false;
    state.latticeResultValid = false;
    state.fdnMatrixResultValid = false;

    // Standard MT19937 seeding with its default seed.
    std::memset(&state.twisterState, 0, sizeof(state.twisterState));
    std::uint32_t* words = state.twisterState.words;
    words[0] = 5489u;
    // The recurrence relies on unsigned 32-bit products wrapping modulo 2^32.
    for (std::uint32_t i = 1; i < 624; ++i)
        words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
    // In the standard generator 624 means that all words are used up, so the first draw generates
    // a new block.
    state.twisterState.index = 624;

    state.hasDirectionalFirBank = false;
    state.spectralCacheValid = false;
    state.spectralLayoutReady = false;
    state.decayFiltersValid = false;
    state.decayCacheValid = false;
    state.speakerPanningReady = false;
    state.speakerPairsCached = false;
    state.sourcePanningValid = false;
}

void RoomModel::initParameters(double* p) noexcept
{
    for (int i = 0; i < parameterCount; ++i)
        p[i] = 0.0;

    // k counts from 1 and the sources form two runs of 128. X climbs from 0.1 to 0.9 in each,
    // restarting at k = 129, except that the first two sources sit at 0.9. Y climbs from 0.3 to
    // 0.8, then from 0.4 to 0.9.
    for (int k = 1; k <= 256; ++k)
    {
        const int s = k - 1;
        if (k <= 2)
            p[Index::sourceX + s] = 0.9;
        else if (k <= 128)
            p[Index::sourceX + s] = 0.1 + (k - 1) * 0.8 / 127.0;
        else
            p[Index::sourceX + s] = 0.1 + (k - 129) * 0.8 / 127.0;

        p[Index::sourceY + s] = k <= 128 ? 0.3 + (k - 1) * 0.5 / 127.0 : 0.4 + (k - 129) * 0.5 / 127.0;
        p[Index::sourceZ + s] = k <= 128 ? 0.2 : 0.4;
        p[Index::sourceDryWet + s] = 0.5;
        p[Index::sourceSpread + s] = 0.0;
    }

    // A 22-speaker default layout; the rest of the 256 sit at (0, 0).
    static constexpr double azimuths[22] = { 0, 135, -135, 30, -30, 180, 90, -90, 45, -45, 0,
                                             0, 135, -135, 90, -90, 180, 0, 45, -45, 60, -60 };
    static constexpr double elevations[22] = { 0, 0, 0, 0, 0, 0, 0, 0, 39, 39, 39,
                                               90, 39, 39, 39, 39, 39, -15, -15, -15, 0, 0 };
    // Entry s of both tables describes one speaker: s = 11 is azimuth 0, elevation 90, straight
    // overhead.
    for (int s = 0; s < 22; ++s)
    {
        p[Index::speakerAzimuth + s] = azimuths[s];
        p[Index::speakerElevation + s] = elevations[s];
    }

    for (int b = 1; b <= 9; ++b)
        p[Index::reverbTimeBand + b - 1] = 1.0 + (b - 1) * 0.125;
    // The ramp runs through all bands of one direction before the next: j = 9 is band 0 of
    // direction 1, at -18 / 71, about -0.25.
    for (int j = 0; j < 72; ++j)
        p[Index::spectralBand + j] = -2.0 * j / 71.0;

    p[Index::listenerX] = 0.5;
    p[Index::listenerY] = 0.2;
    p[Index::listenerZ] = 0.2;
    p[Index::listenerOrientationYaw] = 0.0;
    p[Index::listenerOrientationPitch] = 0.0;
    p[Index::listenerOrientationRoll] = 0.0;
    p[Index::roomSizeX] = 12.0;
    p[Index::roomSizeY] = 7.42;
    p[Index::roomSizeZ] = 4.58;
    p[Index::diffusion] = 1.0;
    p[Index::density] = 1.0;
    p[Index::preDelay] = 0.0;
    p[Index::dryWetRatio] = 0.5;
    p[Index::dryToggle] = 1.0;
    p[Index::wetToggle] = 1.0;
    p[Index::roomModes] = 1.0;
    p[Index::directDelay] = 1.0;
    p[Index::volume] = 1.0;
    p[Index::fallOffDry] = -6.0;
    p[Index::fallOffWet] = 0.0;
    p[Index::numberOfFdnLines] = 8.0;
    p[Index::directionFocus] = 0.0;
    p[Index::modulationFrequency] = 1.0;
    p[Index::modulationAmplitude] = 1.0;
    p[Index::modulationType] = 1.0;
    p[Index::randomizeEarlyReflections] = 0.0;
    p[Index::reverberationEnhancementMode] = 0.0;
    p[Index::spatialGrid] = 0.0;
    p[Index::matrixSeed] = 0.0;
    p[Index::enableLateReverberation] = 1.0;
    p[Index::ratioOfMovingEarlyReflections] = 1.0;
    p[Index::usePanning] = 1.0;
    p[Index::nearFieldRadius] = 0.2;
    p[Index::nearFieldCurve] = 1.2;
    p[Index::sourcePanningGainNormalization] = 2.0;
    p[Index::numberOfSources] = 4.0;
    p[Index::numberOfSpeakers] = 22.0;
    p[Index::samplingFrequency] = 48000.0;
}

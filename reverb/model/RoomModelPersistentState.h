#pragma once

#include "reverb/model/PanningLayout.h"
#include "reverb/model/RoomArray.h"
#include "reverb/model/RoomBlock.h"
#include "reverb/model/VectorHelpers.h"

#include <cstdint>

// MT19937 state: 624 words and the count of words already used from the
// current block (624: the next draw regenerates it).
struct TwisterState
{
    std::uint32_t words[624];
    std::int32_t index;
};

// What survives from one build to the next: one section per caching builder.
// Each cache holds a copy of its last inputs with a flag that the copy is
// complete, and its last result with a flag that the result is usable. Inputs
// are compared exactly, so a NaN input always counts as changed. All arrays
// start empty and own what they hold; the record frees them when destroyed.
struct RoomModelPersistentState
{
    // Lattice directions of the delay lines.
    double latticeCacheInputs[2] {};      // numberOfFdnLines, spatialGrid
    bool latticeCacheValid = false;
    RoomArray<double> latticeDirectionsCached; // n x 3
    bool latticeResultValid = false;

    // Feedback matrix.
    double fdnMatrixCacheInputs[4] {};    // numberOfFdnLines, matrixSeed, density, enableLateReverberation
    bool fdnMatrixCacheValid = false;
    RoomArray<double> fdnMatrixCached;    // n x n
    bool fdnMatrixResultValid = false;

    TwisterState twisterState {};

    // Spectral filter bank.
    double cachedSpectralInputs[73] {};   // 72 band values, filter length in ms
    double cachedSampleRate = 0.0;
    RoomArray<double> cachedDirections;   // n x 3
    RoomArray<double> cachedFdnDelaysMs;
    bool spectralCacheValid = false;
    RoomArray<double> directionalFirBank;
    bool hasDirectionalFirBank = false;

    // Advance whenever the filter banks or the feedback matrix are computed
    // anew, so that a reader can skip taking over an unchanged one.
    std::uint64_t spectralFiltersVersion = 0;
    std::uint64_t decayFiltersVersion = 0;
    std::uint64_t fdnMatrixVersion = 0;

    // Direction interpolation layout of the spectral bands.
    PanningLayout spectralLayout;
    bool spectralLayoutReady = false;
    RoomArray<double> spectralTriangles;  // T x 3, 1-based point indices
    RoomArray<double> spectralSpread;
    RoomArray<Matrix3x3> spectralInverses;

    // Decay filters.
    double cachedReverbTimes[9] {};
    double cachedDecayFilterLengthMs = 0.0;
    double cachedDecaySampleRate = 0.0;
    RoomArray<double> cachedDecayDirections; // n x 3
    RoomArray<double> cachedDecayDelaysMs;
    bool decayCacheValid = false;
    RoomArray<double> decayFiltersCached;
    bool decayFiltersValid = false;

    // Loudspeaker triangulation.
    RoomBlock<512> speakerPairsCache {};  // interleaved (azimuth, elevation), counts (2, speakers)
    bool speakerPairsCached = false;
    RoomArray<double> speakerTriangles;   // T x 3, 1-based speaker indices
    RoomArray<double> speakerSpread;
    RoomArray<Matrix3x3> speakerInverses;
    bool speakerPanningReady = false;
    std::uint64_t speakerLayoutVersion = 0; // advances with every new triangulation

    // Dry panning rows, one per source, each valid for the direction and
    // spread in its key row; all of them for one orientation, p and layout.
    RoomArray<double> sourcePanningKeys;  // N x 3: azimuth, elevation, effective spread
    RoomArray<double> sourcePanningRows;  // N x M, row = source
    double sourcePanningContext[4] {};    // yaw, pitch, roll, p
    std::uint64_t sourcePanningLayoutVersion = 0;
    bool sourcePanningValid = false;
};

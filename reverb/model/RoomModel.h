#pragma once

#include "reverb/model/DelayLineGeometry.h"
#include "reverb/model/DirectPaths.h"
#include "reverb/model/ReflectionTaps.h"
#include "reverb/model/ReverbParameterIndex.h"
#include "reverb/model/RoomModelInputs.h"
#include "reverb/model/RoomModelOutputs.h"
#include "reverb/model/RoomModelPersistentState.h"

#include <cstdint>
#include <memory>

// Working space of the builders: large intermediates go to scratch instead of
// the heap, and the caches that survive between builds live in the
// persistent record.
struct RoomModelWorkspace
{
    static constexpr int scratchSize = 65536;

    double scratch[scratchSize];
    std::unique_ptr<RoomModelPersistentState> persistentState;
};

// The data side of the 3D reverb engine: the parameter store, the results the
// engine core reads, and the builders' workspace. It takes no lock; the
// engine runs builds and reads outputs under its own. About 4 MB: allocate it
// on the heap.
class RoomModel
{
public:
    static constexpr int parameterCount = ReverbParameterIndex::storeSize;

    // The spectral equaliser and the reverberation times have nine octave
    // bands (62.5 Hz .. 16 kHz); the equaliser has them for eight directions.
    static constexpr int spectralBandCount = 9;
    static constexpr int spectralDirectionCount = 8;
    static constexpr int spectralTableSize = spectralBandCount * spectralDirectionCount;

    // Rows and columns of a matrix a builder leaves in the scratch region.
    struct MatrixCounts
    {
        std::int32_t rows;
        std::int32_t cols;
    };

    // Creates the persistent record, writes the initial parameters and the
    // engine's three overrides (8 lines, 1 source, 2 speakers), and builds
    // the outputs once.
    RoomModel();
    ~RoomModel();
    RoomModel(const RoomModel&) = delete;
    RoomModel& operator=(const RoomModel&) = delete;

    RoomModelOutputs outputs;
    double parameters[parameterCount];
    RoomModelWorkspace workspace;

    void copyParametersTo(double* destination) const noexcept;

    // Takes a whole store (parameterCount values) and rebuilds the outputs from it.
    void applyParameters(const double* values);

    // Rebuilds every field of outputs from the parameter store, in a fixed
    // order of builders; the caching builders skip their work when their
    // inputs compare equal to the last build's. Allocates its intermediates.
    static void build(RoomModelWorkspace& workspace, const double* parameters, RoomModelOutputs& outputs);

    // True when the spectral cache holds exactly these band values, rate,
    // line lengths and line directions (NaN counts as different).
    static bool spectralInputsUnchanged(const RoomModelPersistentState& cache, const RoomModelInputs& inputs,
                                        const RoomArray<double>& fdnDelaysMs,
                                        const RoomArray<double>& lineDirections) noexcept;

    // Set-up of a fresh record: every cache invalid, the twister seeded with 5489.
    static void initPersistentState(RoomModelWorkspace& workspace) noexcept;
    // A new record with every array empty (replacing any earlier one).
    static void clearPersistentState(RoomModelWorkspace& workspace);
    // Frees every owned array block and the record.
    static void releasePersistentState(RoomModelWorkspace& workspace) noexcept;

    // Writes the initial value of every index 0..1910; 1911..4095 become 0.
    static void initParameters(double* parameters) noexcept;

    // Copies what a build reads out of the store. Source and speaker lists hold
    // numberOfSources and numberOfSpeakers truncated entries, none for NaN or
    // values below 1 and at most 256.
    static void assembleInputs(const double* parameters, RoomModelInputs& inputs);

    // Clamps, rounds, wraps and snaps every field into the builders' ranges;
    // list counts stay as they are.
    static void validateInputs(RoomModelInputs& inputs) noexcept;

    // Gain, delay, direction and near-field spread of every source's direct sound.
    static void buildDirectPaths(const RoomModelInputs& inputs, DirectPaths& paths);

    // The lineCount shortest distinct integer directions (n x 3, whole
    // numbers): line i's direction and the image-source index of its
    // reflection. With spatialGrid 0 none but the first, (0, 0, -1), points
    // downwards. Cached in the persistent state by exact inputs.
    static void latticeDirections(RoomModelWorkspace& workspace, double lineCount, double spatialGrid,
                                  RoomArray<double>& result);

    // A direction on the spatialGrid's direction set for every line, matched
    // to its lattice vector, and a length from the room's modes (roomModes
    // on) or spread around their geometric mean (off), dealt by how far the
    // room reaches along each line.
    static void buildLineDirections(RoomModelWorkspace& workspace, const double roomSize[3], double lineCount,
                                    double roomModes, double spatialGrid, DelayLineGeometry& geometry);

    // The early reflection of every source into every line from the image
    // source of the line's lattice vector: delay over line length and gain.
    static void buildReflections(RoomModelWorkspace& workspace, const RoomModelInputs& inputs,
                                 const DelayLineGeometry& geometry, ReflectionTaps& taps);

    // n x n feedback gains of the delay network (result(r, c): line c into
    // line r): the seeded random orthogonal matrix raised to density, columns
    // shifted by one place; every element 2^-23 with late reverberation off.
    // Cached on the four inputs; a recomputation reseeds the twister.
    static void buildFeedbackMatrix(RoomModelWorkspace& workspace, double numberOfFdnLines, double matrixSeed,
                                    double density, double enableLateReverberation, RoomArray<double>& result);

    // Triangulation of the output loudspeakers (see triangulateLayout):
    // speakerPairs is 2 x M, column k = (azimuth, elevation) of speaker k in
    // degrees, at most 256 speakers. Cached in the persistent state and only
    // redone when a pair differs exactly; otherwise the outputs are copies of
    // the stored ones. spread is M x P (P hull points).
    static void updateSpeakerPanning(RoomModelWorkspace& workspace, const RoomArray<double>& speakerPairs,
                                     RoomArray<double>& triangles, RoomArray<double>& spread,
                                     RoomArray<Matrix3x3>& inverseBases);

    // Dry panning of the sources: every direction (N x 2, degrees) turned into
    // the listener's frame (yaw, pitch, roll), panned with its effective
    // spread (degrees) over the hull points, spread onto the M speakers and
    // scaled to unit p-norm per source. The N x M result (row = source) is
    // left column by column at the start of workspace.scratch; its counts are
    // returned. A source no speaker can reproduce keeps a row of zeros.
    static MatrixCounts buildSourcePanning(const double listenerOrientation[3],
                                           const RoomArray<double>& sourceDirections,
                                           const RoomArray<double>& effectiveSpreads,
                                           const RoomArray<double>& triangles, const RoomArray<double>& spread,
                                           const RoomArray<Matrix3x3>& inverseBases, double p,
                                           RoomModelWorkspace& workspace);

    // buildSourcePanning with the rows kept in the persistent state: only the
    // rows of sources whose direction or spread changed are panned again,
    // unless the listener's orientation, p or the layout of the last
    // updateSpeakerPanning changed (then all are). The same numbers as
    // buildSourcePanning, as an N x M array (row = source).
    static void cachedSourcePanning(RoomModelWorkspace& workspace, const double listenerOrientation[3],
                                    const RoomArray<double>& sourceDirections,
                                    const RoomArray<double>& effectiveSpreads, const RoomArray<double>& triangles,
                                    const RoomArray<double>& spread, const RoomArray<Matrix3x3>& inverseBases,
                                    double p, RoomArray<double>& result);

    // The nine band values of a band table at any direction (degrees), by
    // panning it over the table's eight directions (front, back, +-60,
    // +-120, top, bottom). bandTable is band-major: band b, direction d at
    // 8 * b + d. The eight directions are triangulated on the first call and
    // kept for the life of the model.
    static void spectralBandsAt(RoomModelWorkspace& workspace, double azimuth, double elevation,
                                const double bandTable[spectralTableSize], double result[spectralBandCount]);

    // The spectral band parameters (band b, direction d at b + 9 * d) in the
    // band-major order spectralBandsAt reads.
    static void spectralBandTable(const double spectralBands[spectralTableSize],
                                  double bandTable[spectralTableSize]) noexcept;

    // The linear-phase filter inside every delay line's feedback loop: per
    // band the attenuation a 60 dB decay over the band's reverberation time
    // (seconds) gives over the line's delay plus the filter's own, at most
    // 40 dB below the least attenuated band. Result: L x n, L the 5 ms length
    // at fs. lineDirections is n x 3 (azimuth, elevation, third value),
    // fdnDelaysMs n lengths. Cached by exact inputs; decayFilterLengthMs is
    // stored but the length is always that of 5 ms.
    static void buildDecayFilters(RoomModelWorkspace& workspace, const double reverbTimes[spectralBandCount],
                                  double decayFilterLengthMs, double fs, const RoomArray<double>& lineDirections,
                                  const RoomArray<double>& fdnDelaysMs, RoomArray<double>& result);
};

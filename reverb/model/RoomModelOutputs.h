#pragma once

#include "reverb/model/RoomBlock.h"

#include <cstdint>

// What one build of the room model hands to the engine core. Counts are
// stored as doubles as the engine reads them. Blocks marked "row by row" keep
// element (r, c) at r * columns + c with counts (columns, rows); all other
// matrix blocks are column by column with counts (rows, columns).
struct RoomModelOutputs
{
    double fdnLineCount;
    double sourceCount;
    double wetOutputCount;
    double dryOutputCount;
    double dryInputCount;
    double decayFilterLength;
    double enhancementMode;
    double randomizeEarlyReflections;
    double spectralFilterLength;

    RoomBlock<4096> fdnMatrix;          // row by row, up to 64 x 64
    RoomBlock<64> fdnDelays;            // 1 x n samples
    RoomBlock<256, 1> directDelays;     // samples, one per source
    RoomBlock<65536> dryMatrix;         // sources x outputs
    RoomBlock<16384> reflectionDelays;  // row by row, lines x sources, samples
    RoomBlock<16384> wetMatrix;         // lines x wet outputs
    RoomBlock<16384> reflectionGains;   // row by row, lines x sources
    RoomBlock<768> lineDirections;      // n x 3: azimuth, elevation (degrees), third value
    RoomBlock<131072> spectralFilters;  // column l: taps of line l's output filter (2048 taps x 64 lines)
    RoomBlock<131072> decayFilters;     // column l: taps of line l's feedback filter

    // Versions of spectralFilters, decayFilters and fdnMatrix (see
    // RoomModelPersistentState): equal versions from one model mean equal
    // contents; 0 means unknown.
    std::uint64_t spectralFiltersVersion;
    std::uint64_t decayFiltersVersion;
    std::uint64_t fdnMatrixVersion;

    double modulationRate;              // cycles per sample
    double modulationAmplitude;
    double modulationType;
    double shortestFdnDelay;            // samples, never below 16
};

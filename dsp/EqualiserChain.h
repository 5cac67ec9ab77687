#pragma once

#include "dsp/ParametricEQBand.h"
#include "dsp/ShelvingFilter.h"

namespace DUVOKZ
{
// The output equaliser of a pair of ears: per ear a series of peaking bands,
// a shelf and more peaking bands, each ear with its own filters. Once every
// filter's ramps have settled, both ears go through the whole series in one
// pass, each ear in its own vector lane, with the same float operations in
// the same order as the filters' own passes: the output is the same bit for
// bit. While a ramp moves, each filter pair takes its own pass.
struct EqualiserChain
{
    struct EarBands
    {
        ParametricEQBand* left;
        ParametricEQBand* right;
    };

    // bands[0, bandsBeforeShelf) run before the shelf, the rest after it.
    // Returns whether the block took the single pass.
    static bool process(const EarBands* bands, int numBands, int bandsBeforeShelf, ShelvingFilter& leftShelf,
                        ShelvingFilter& rightShelf, float* left, float* right, int numSamples) noexcept;

    // The filters' own passes, pair by pair (the reference the single pass matches).
    static void processByFilter(const EarBands* bands, int numBands, int bandsBeforeShelf, ShelvingFilter& leftShelf,
                                ShelvingFilter& rightShelf, float* left, float* right, int numSamples) noexcept;
};
} // namespace DUVOKZ

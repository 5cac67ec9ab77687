/*
 * Finds a block of equaliser data linked into the program by its set number and sample rate. The
 * symbols below mark where each block starts and ends, a constant table arranges them by set and
 * rate, and find turns the matching pair into a pointer and a size without copying any bytes.
 */
#include "plugin/processor/BinauralEqResources.h"

extern "C" {
// C linkage keeps these names unmangled, so they must match the linked symbols exactly. An end
// symbol serves only as an address, one past the last byte.
extern const unsigned char tessaril_binaural_eq1_44100[], tessaril_binaural_eq1_44100_end[];
extern const unsigned char tessaril_binaural_eq1_48000[], tessaril_binaural_eq1_48000_end[];
extern const unsigned char tessaril_binaural_eq1_88200[], tessaril_binaural_eq1_88200_end[];
extern const unsigned char tessaril_binaural_eq1_96000[], tessaril_binaural_eq1_96000_end[];
extern const unsigned char tessaril_binaural_eq1_176400[], tessaril_binaural_eq1_176400_end[];
extern const unsigned char tessaril_binaural_eq1_192000[], tessaril_binaural_eq1_192000_end[];
extern const unsigned char tessaril_binaural_eq2_44100[], tessaril_binaural_eq2_44100_end[];
extern const unsigned char tessaril_binaural_eq2_48000[], tessaril_binaural_eq2_48000_end[];
extern const unsigned char tessaril_binaural_eq2_88200[], tessaril_binaural_eq2_88200_end[];
extern const unsigned char tessaril_binaural_eq2_96000[], tessaril_binaural_eq2_96000_end[];
extern const unsigned char tessaril_binaural_eq2_176400[], tessaril_binaural_eq2_176400_end[];
extern const unsigned char tessaril_binaural_eq2_192000[], tessaril_binaural_eq2_192000_end[];
}

namespace BinauralEqResources
{
namespace
{
// Keeps two addresses rather than a size: the distance between separate symbols is no constant
// expression, so it could not stand in a constexpr table.
struct Entry
{
    const unsigned char* begin;
    const unsigned char* end;
};

// The columns must follow the order of rates, because find uses one index for both.
constexpr Entry entries[2][numRates] = {
    { { tessaril_binaural_eq1_44100, tessaril_binaural_eq1_44100_end }, { tessaril_binaural_eq1_48000, tessaril_binaural_eq1_48000_end }, { tessaril_binaural_eq1_88200, tessaril_binaural_eq1_88200_end }, { tessaril_binaural_eq1_96000, tessaril_binaural_eq1_96000_end }, { tessaril_binaural_eq1_176400, tessaril_binaural_eq1_176400_end }, { tessaril_binaural_eq1_192000, tessaril_binaural_eq1_192000_end } },
    { { tessaril_binaural_eq2_44100, tessaril_binaural_eq2_44100_end }, { tessaril_binaural_eq2_48000, tessaril_binaural_eq2_48000_end }, { tessaril_binaural_eq2_88200, tessaril_binaural_eq2_88200_end }, { tessaril_binaural_eq2_96000, tessaril_binaural_eq2_96000_end }, { tessaril_binaural_eq2_176400, tessaril_binaural_eq2_176400_end }, { tessaril_binaural_eq2_192000, tessaril_binaural_eq2_192000_end } },
};
} // namespace

Resource find(int set, int sampleRate) noexcept
{
    // Sets count from 1 and rows from 0, so set 2 reads entries[1].
    if (set < 1 || set > 2)
        return {};
    // Only an exact rate matches; there is no nearest choice, and an unlisted rate ends in the
    // empty result.
    for (int r = 0; r < numRates; ++r)
        if (rates[r] == sampleRate)
        {
            const auto& e = entries[set - 1][r];
            return { e.begin, static_cast<std::size_t>(e.end - e.begin) };
        }
    return {};
}
} // namespace BinauralEqResources

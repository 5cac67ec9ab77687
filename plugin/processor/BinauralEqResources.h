#pragma once

#include <cstddef>

// The embedded binaural equalisation responses (resources/binaural-eq, made by
// tools/MakeBinauralEq): stereo 24-bit WAV files, left ear first, two sets at
// six sample rates.
namespace BinauralEqResources
{
struct Resource
{
    const void* data = nullptr;
    std::size_t size = 0;
};

constexpr int numRates = 6;
constexpr int rates[numRates] = { 44100, 48000, 88200, 96000, 176400, 192000 };
// Frames of each file, set 1 and set 2.
constexpr int frames[2][numRates] = { { 869, 946, 1738, 1892, 3477, 3784 }, { 801, 872, 1602, 1744, 3205, 3488 } };

// set 1 or 2; an empty resource for any other set or rate.
Resource find(int set, int sampleRate) noexcept;
} // namespace BinauralEqResources

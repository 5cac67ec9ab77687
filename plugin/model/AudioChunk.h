#pragma once

#include <cstdint>

// What the stages of the audio road need to know of one chunk besides their
// own state. The kernel fills it once per chunk on the audio thread and hands
// it down the road.
struct AudioChunk
{
    int numSamples = 0;
    // The host's play position at the chunk's start; 0 where the plug-in
    // format gives none that the sends could line up by (AAX).
    std::int64_t hostTimeSamples = 0;
    // The MPEG-H render level whose separated sources leave on their own
    // (1..3, anything else none), and whether the hand-over takes them.
    int renderLevel = 0;
    bool handOverActive = false;
    // Every plug-in input channel of the chunk is exactly zero.
    bool inputSilent = false;
};

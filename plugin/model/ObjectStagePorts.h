#pragma once

#include <cstdint>

// Where the object stage reads the audio of a send plug-in. Audio thread,
// the link's mutex held: n samples of the send's channel into destination,
// silence when the send or the channel is unknown.
class SendAudioSource
{
public:
    virtual ~SendAudioSource() = default;
    virtual void readSendAudio(std::int64_t sendId, int channel, float* destination, int n) noexcept = 0;
};

// Where the object stage hands the dry signal of a separated source's object,
// with its listener-relative position (degrees, metres). Audio thread, the
// kernel lock and the hand-over's mutex held.
class SeparatedObjectSink
{
public:
    virtual ~SeparatedObjectSink() = default;
    virtual void writeObjectBlock(int source, int object, const float* samples, float azimuth, float elevation,
                                  float distance, int n) noexcept = 0;
};

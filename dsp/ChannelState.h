#pragma once

#include "dsp/InputChannel.h"

#include <cstddef>
#include <vector>

namespace Duvo
{
class DirectionSet;

// The panner's state of one input channel: its direction per control tick
// (16 samples), the triangle of the direction set that holds it and three
// amplitude panning gains onto the triangle's directions. Audio thread only;
// only the constructor allocates.
class ChannelState
{
public:
    static constexpr int samplesPerTick = 16;
    static constexpr int maxBlockSamples = 4096;

    // Reserves the tick arrays for the longest block, so that a host changing
    // its block size never makes prepare allocate on the audio thread.
    ChannelState();

    // Sizes the tick arrays for blocks of n samples and fills the positions
    // with the given ones; the previous (glide) position is kept. Throws
    // std::runtime_error("block size too big (> 4096 samples)") above 4096.
    void prepare(float azimuthDegrees, float elevationDegrees, float distanceMetres, int n);

    // Fills the tick positions from the record (see InputChannel::mode).
    void updatePositions(const InputChannel& record) noexcept;

    void computeDirections() noexcept;
    void findTriangles(const DirectionSet& set) noexcept;
    void computeGains(const DirectionSet& set) noexcept;

    // Adds the input, weighted per tick, to the three buses of each tick's
    // triangle. Bus d starts at buses + d x busStride.
    void render(const float* input, const DirectionSet& set, float* buses, int busStride) const noexcept;

    // Every tick of the block has the first tick's triangle and gains (equal bits).
    bool isPanSteady() const noexcept;

    int getNumTicks() const noexcept { return numTicks; }
    int getNumSamples() const noexcept { return numSamples; }

    // Per tick, for the panner's callers and tests.
    float getAzimuthRadians(int tick) const noexcept { return azimuth[static_cast<std::size_t>(tick)]; }
    float getElevationRadians(int tick) const noexcept { return elevation[static_cast<std::size_t>(tick)]; }
    float getDistance(int tick) const noexcept { return distance[static_cast<std::size_t>(tick)]; }
    float getAzimuthDegrees(int tick) const noexcept { return azimuthDegrees[static_cast<std::size_t>(tick)]; }
    float getElevationDegrees(int tick) const noexcept { return elevationDegrees[static_cast<std::size_t>(tick)]; }
    int getTriangle(int tick) const noexcept { return triangle[static_cast<std::size_t>(tick)]; }
    float getGain(int tick, int vertex) const noexcept { return gains[static_cast<std::size_t>(vertex)][static_cast<std::size_t>(tick)]; }

    float getPreviousAzimuth() const noexcept { return previousAzimuth; }

private:
    // The last direction computeDirections worked out, from which angles:
    // a source at rest costs no trigonometry from block to block.
    struct CachedDirection
    {
        bool valid = false;
        float azimuth = 0.0f, elevation = 0.0f;
        float x = 0.0f, y = 0.0f, z = 0.0f, azimuthDegrees = 0.0f, elevationDegrees = 0.0f;
    };

    float previousAzimuth = 0.0f, previousElevation = 0.0f, previousDistance = 1.5f;
    CachedDirection cachedDirection;
    int numSamples = 0;
    int numTicks = 0;
    std::vector<float> azimuth, elevation, distance; // radians, radians, metres
    std::vector<float> x, y, z;
    std::vector<float> azimuthDegrees, elevationDegrees;
    std::vector<int> triangle;
    std::vector<float> gains[3];
};
} // namespace Duvo

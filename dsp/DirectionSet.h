#pragma once

#include "dsp/HeadResponseTables.h"
#include "platform/AlignedRingBuffer.h"

#include <cstdint>
#include <cstddef>
#include <vector>

namespace Duvo
{
// The 32 fixed directions of the binaural renderer with their head tables and
// per-direction adjustments, the 60 triangles tiling the sphere between them,
// the 10 x 7 grid that finds a direction's triangle in constant time, and the
// 64 ear slots the convolver reads (slot 2d: direction d's left ear, 2d + 1:
// its right ear). Loading allocates: message thread or the first block after
// a rate or table change only.
class DirectionSet
{
public:
    static constexpr int numDirections = numHeadDirections;
    static constexpr int numTriangles = 60;
    static constexpr int numSectors = 10;
    static constexpr int numBands = 7;
    static constexpr int slotSize = 8192;
    static constexpr float radius = 1.5f;

    struct Direction
    {
        float azimuth;   // degrees, positive to the left
        float elevation; // degrees, positive upward
        const float* tables[2 * numHeadResponseRates]; // per rate: left, right
        float leftGain, rightGain;                     // dB
        float leftHighPass, leftLowPass;               // Hz, 0 = none
        float rightHighPass, rightLowPass;             // Hz, 0 = none
        float width;                                   // percent, mid/side width of the pair
        float stageWidth;                              // percent
        float pan;                                     // -1 to +1
        float point[3];
    };

    struct Triangle
    {
        int32_t vertices[3];
        float matrix[3][3]; // inverse of the matrix whose rows are the vertices' points
    };

    // For one sector and band: the two triangles covering it and the edge they share.
    struct Cell
    {
        float upperTriangle;
        float lowerTriangle;
        float edgeStart[3];
        float edgeVector[3];
    };

    // Builds everything and loads every direction's own tables for 44100 Hz.
    DirectionSet();

    // Fills direction target's ear slots from direction source's tables for
    // the rate, with source's adjustments; target != source exchanges the ears.
    // A rate without tables leaves the slots silent.
    void loadDirectionFilters(int target, int source, int sampleRate);

    // The triangle containing the direction (degrees) whose point has x and y.
    int findTriangle(float azimuthDegrees, float elevationDegrees, float x, float y) const noexcept;

    // The direction with the negated azimuth and the same elevation, or -1.
    int findMirror(int direction) const noexcept;

    const Direction& getDirection(int d) const noexcept { return directions[static_cast<std::size_t>(d)]; }
    const Triangle& getTriangle(int t) const noexcept { return triangles[static_cast<std::size_t>(t)]; }
    const Cell& getCell(int sector, int band) const noexcept { return cells[static_cast<std::size_t>(numBands * sector + band)]; }

    static int sectorOf(float azimuthDegrees) noexcept;
    static int bandOf(float elevationDegrees) noexcept;

    int getNumEarSlots() const noexcept { return static_cast<int>(earSlots.size()); }
    const float* getEarSlot(int slot) const noexcept { return earSlots[static_cast<std::size_t>(slot)].data(); }

private:
    std::vector<Direction> directions;
    std::vector<Triangle> triangles;
    int32_t grid[numSectors][numBands][2];
    std::vector<Cell> cells;
    std::vector<AlignedRingBuffer> earSlots;
};
} // namespace Duvo

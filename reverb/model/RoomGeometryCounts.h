#pragma once

#include <cmath>
#include <cstdint>

// Shared by the lattice, room-mode and line-direction builders.
namespace RoomGeometry
{
constexpr double speedOfSoundMetresPerSecond = 343.0;

// A line count as a length: truncated, 0 below 1 or for NaN, saturating at
// the int32 range.
inline std::int32_t lineCountOf(double x) noexcept
{
    if (! (x >= 1.0))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    return static_cast<std::int32_t>(x);
}

// Largest index along each axis of the integer grid the lattice and the room
// modes are drawn from: the cube root of the line count rounded up, computed
// through exp and log, whose rounding makes 27 lines give 4 rather than 3;
// the lattice directions and the room-mode periods both take this bound.
// NaN when the count is NaN or not positive.
inline double gridBound(double lineCount) noexcept
{
    return std::ceil(std::exp(std::log(lineCount) / 3.0));
}
} // namespace RoomGeometry

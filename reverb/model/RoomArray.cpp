/*
 * Works out block sizes for RoomArray::ensureCapacity by doubling in 64-bit arithmetic: 100
 * elements wanted from a capacity of 20 give 40, 80, then 160.
 */
#include "reverb/model/RoomArray.h"

std::int32_t roomArrayGrownCapacity(std::int32_t capacity, std::int64_t needed)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    if (needed > largest)
        throw std::bad_alloc();
    if (capacity >= needed)
        return capacity;

    std::int64_t grown = capacity > 16 ? capacity : 16;
    while (grown < needed)
        grown = grown >= (std::int64_t(1) << 30) ? largest : grown * 2;
    return static_cast<std::int32_t>(grown);
}

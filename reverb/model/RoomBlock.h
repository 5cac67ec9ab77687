#pragma once

#include <cstdint>

// A fixed-capacity block of doubles with its dimension counts: the room
// model's results live in such blocks so the engine reads them without
// allocating. Only the leading elements given by the counts are meaningful;
// what the counts mean (rows then columns, or columns then rows for blocks
// stored row by row) is the owning field's.
template <int Capacity, int Counts = 2>
struct RoomBlock
{
    static constexpr int capacity = Capacity;

    double values[Capacity];
    std::int32_t counts[Counts];

    std::int32_t elementCount() const noexcept
    {
        std::int64_t n = 1;
        for (int d = 0; d < Counts; ++d)
            n *= counts[d] < 0 ? 0 : counts[d];
        return n > Capacity ? Capacity : static_cast<std::int32_t>(n);
    }
};

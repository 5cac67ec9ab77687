#pragma once

#include "reverb/model/RoomNumerics.h"

#include <cstdint>
#include <limits>

// The smallest or largest element with its 1-based index, skipping NaN
// (all NaN gives the first element). Two elements compare directly, and a
// NaN first element loses to a number.
template <typename Better>
ValueWithIndex extremeWithIndex(const double* v, std::int32_t n, Better better) noexcept
{
    if (n <= 0)
        return { std::numeric_limits<double>::quiet_NaN(), 1 };
    if (n == 1)
        return { v[0], 1 };
    if (n == 2)
    {
        if (better(v[1], v[0]) || (isNaN(v[0]) && ! isNaN(v[1])))
            return { v[1], 2 };
        return { v[0], 1 };
    }

    std::int32_t first = 0;
    while (first < n && isNaN(v[first]))
        ++first;
    if (first == n)
        return { v[0], 1 };
    ValueWithIndex best { v[first], first + 1 };
    for (std::int32_t k = first + 1; k < n; ++k)
        if (better(v[k], best.value))
            best = { v[k], k + 1 };
    return best;
}

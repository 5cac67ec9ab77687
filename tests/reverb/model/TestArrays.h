/*
 * Turns plain value lists into RoomArray<double> inputs and checks results against such lists. All
 * of it uses the array's linear index, so matrix data runs down the columns.
 */
#pragma once

#include "reverb/model/RoomArray.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

// Small builders and comparisons for the room-model tests.
inline RoomArray<double> makeMatrix(std::int32_t rows, std::int32_t cols, std::vector<double> columnMajor)
{
    RoomArray<double> a;
    a.setSize2D(rows, cols);
    // The loop runs to rows * cols, so the list must hold at least that many values.
    for (std::int32_t i = 0; i < a.size(); ++i)
        a[i] = columnMajor[static_cast<std::size_t>(i)];
    return a;
}

inline RoomArray<double> makeVector(std::vector<double> values)
{
    RoomArray<double> a;
    a.setSize1D(static_cast<std::int32_t>(values.size()));
    for (std::int32_t i = 0; i < a.size(); ++i)
        a[i] = values[static_cast<std::size_t>(i)];
    return a;
}

// Element by element within tolerance; NaN matches NaN.
inline ::testing::AssertionResult sameElements(const RoomArray<double>& actual, std::vector<double> expected,
                                               double tolerance = 0.0)
{
    // Only the count is compared, not the shape: six elements match whether the array is 2x3 or
    // 3x2.
    if (actual.size() != static_cast<std::int32_t>(expected.size()))
        return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    for (std::int32_t i = 0; i < actual.size(); ++i)
    {
        const double e = expected[static_cast<std::size_t>(i)];
        const double a = actual[i];
        // Infinities are compared with ==, because inf - inf is NaN and would fail the tolerance
        // test.
        const bool same = std::isnan(e) ? std::isnan(a) : (std::isinf(e) ? a == e : std::fabs(a - e) <= tolerance);
        if (! same)
            return ::testing::AssertionFailure() << "element " << i << " is " << a << ", expected " << e;
    }
    return ::testing::AssertionSuccess();
}

/*
 * Covers the basic Platform helpers: aligned memory, the arithmetic on float arrays, and the guard
 * that switches the processor's handling of denormals. The array functions are compared with
 * scalar results at lengths that leave a remainder after whole vectors, and with NaN, infinity and
 * empty input. Where a function works in place, the test runs it on a copy, so the original values
 * stay available for the expected result.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(AlignedMemory, AllocationsSitOnCacheLinesAndZeroBytesGiveNull)
{
    // Sizes such as 3, 65 and 4096 * 4 + 7 = 16391 are not multiples of a cache line, so the
    // allocation must accept a byte count that its alignment does not divide.
    for (std::size_t bytes : { 1u, 3u, 64u, 65u, 4096u * 4u + 7u })
    {
        void* p = Platform::alignedAlloc(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Platform::isAligned(p)) << bytes;
        Platform::alignedFree(p);
    }
    EXPECT_EQ(Platform::alignedAlloc(0), nullptr);

    auto array = Platform::makeAlignedArray<float>(100);
    EXPECT_TRUE(Platform::isAligned(array.get()));
    // The array comes zeroed; reading the last element shows that this reaches the end.
    EXPECT_EQ(array[99], 0.0f);
}

TEST(VectorMath, ProductsAndSumsMatchScalarLoopsForOddLengthsAndInPlace)
{
    // Length 0 passes the data pointers of empty vectors, which may be null. Lengths 7 and 1031
    // are odd, so some elements fall outside whole vectors.
    for (int n : { 0, 1, 7, 64, 1031 })
    {
        std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n)), out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            a[static_cast<size_t>(i)] = 0.5f * static_cast<float>(i) - 3.0f;
            b[static_cast<size_t>(i)] = 1.0f / static_cast<float>(i + 1);
        }
        Platform::multiply(a.data(), b.data(), out.data(), n);
        // A single multiplication or addition rounds the same way in a vector as in a scalar, so
        // the results can be compared for equality.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], a[static_cast<size_t>(i)] * b[static_cast<size_t>(i)]);

        Platform::add(a.data(), b.data(), out.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], a[static_cast<size_t>(i)] + b[static_cast<size_t>(i)]);

        auto acc = a;
        Platform::addInPlace(b.data(), acc.data(), n);
        // Works on the sums the line above left in acc, hence (a + b) * b with a rounding after
        // each step.
        Platform::multiplyInPlace(b.data(), acc.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(acc[static_cast<size_t>(i)],
                      (a[static_cast<size_t>(i)] + b[static_cast<size_t>(i)]) * b[static_cast<size_t>(i)]);
    }
}

TEST(VectorMath, MaximumAbsoluteFindsTheLargestMagnitudeAndSkipsNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values { 0.25f, -0.75f, nan, 0.5f, -0.125f };
    EXPECT_EQ(Platform::maximumAbsolute(values.data(), 5), 0.75f);
    // The one sample seen here is the NaN at index 2, and skipping it leaves the starting peak of
    // 0.
    EXPECT_EQ(Platform::maximumAbsolute(values.data() + 2, 1), 0.0f);
    EXPECT_EQ(Platform::maximumAbsolute(values.data(), 0), 0.0f);

    // Long enough for the vector loop, with NaNs of both signs and the peak last.
    std::vector<float> longer(1029, -0.0f);
    // The negated NaN differs in its sign bit, so it must be skipped whatever the sign is.
    longer[3] = -nan;
    longer[700] = nan;
    // 1029 is 8 * 128 + 5, so the last element lies outside whole vectors of four or eight and the
    // peak is missed if the remainder is dropped.
    longer[1028] = -0.5f;
    EXPECT_EQ(Platform::maximumAbsolute(longer.data(), 1029), 0.5f);
    longer[9] = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(Platform::maximumAbsolute(longer.data(), 1029), std::numeric_limits<float>::infinity());
}

TEST(VectorMath, MaximumAbsoluteOrNaNFindsThePeakAndReportsAnyNonFiniteSampleAsNaN)
{
    std::vector<float> x(1031, 0.25f);
    x[517] = -0.75f;
    EXPECT_EQ(Platform::maximumAbsoluteOrNaN(x.data(), 1031), 0.75f);
    EXPECT_EQ(Platform::maximumAbsoluteOrNaN(x.data(), 0), 0.0f);
    // An infinity gives NaN here, whereas maximumAbsolute above returns it as the peak. The
    // positions are the first sample, one in the middle and the last, so a bad value may not be
    // lost at either end or overwritten by later finite samples.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
        for (size_t at : { size_t(0), size_t(518), size_t(1030) })
        {
            auto y = x;
            y[at] = bad;
            EXPECT_TRUE(std::isnan(Platform::maximumAbsoluteOrNaN(y.data(), 1031))) << bad << " at " << at;
        }
}

TEST(FlushToZero, GuardFlushesDenormalsAndRestoresTheModeOnExit)
{
    const bool before = Platform::isFlushToZeroEnabled();
    // The smallest normal float, volatile so that the products below are computed at run time
    // under the current processor mode and not folded by the compiler.
    volatile float tiny = std::numeric_limits<float>::min();
    {
        const Platform::ScopedFlushToZero guard;
        EXPECT_TRUE(Platform::isFlushToZeroEnabled());
        volatile float result = tiny * 0.5f; // would be a denormal
        EXPECT_EQ(result, 0.0f);
    }
    EXPECT_EQ(Platform::isFlushToZeroEnabled(), before);
    // The product survives as a denormal only if the mode was off at the start; if it was on,
    // restoring it rightly flushes the result again.
    if (! before)
    {
        volatile float result = tiny * 0.5f;
        EXPECT_GT(result, 0.0f);
    }
}

TEST(VectorMath, SpectrumStepsThresholdShiftAndTakeLogarithmsInPlace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> v { -5.0f, 0.0f, 0.5f, 1.0f, 2.0f, nan, 100.0f };
    auto floorTo = v;
    Platform::thresholdBelow(0.5f, 0.5f, floorTo.data(), static_cast<int>(floorTo.size()));
    const std::vector<float> floored { 0.5f, 0.5f, 0.5f, 1.0f, 2.0f, nan, 100.0f };
    auto gated = v;
    // A gate: everything below the level drops to another value.
    Platform::thresholdBelow(1.0f, -60.0f, gated.data(), static_cast<int>(gated.size()));
    const std::vector<float> gatedExpected { -60.0f, -60.0f, -60.0f, 1.0f, 2.0f, nan, 100.0f };
    auto ceiling = v;
    Platform::thresholdAbove(1.0f, 1.0f, ceiling.data(), static_cast<int>(ceiling.size()));
    const std::vector<float> ceiled { -5.0f, 0.0f, 0.5f, 1.0f, 1.0f, nan, 1.0f };
    auto shifted = v;
    Platform::addConstant(2.0f, shifted.data(), static_cast<int>(shifted.size()));
    for (size_t i = 0; i < v.size(); ++i)
    {
        SCOPED_TRACE(i);
        // NaN compares false with any level, so the thresholds let it through, and adding a
        // constant keeps it NaN. It needs its own branch because NaN is not equal to itself.
        if (std::isnan(v[i]))
        {
            EXPECT_TRUE(std::isnan(floorTo[i]) && std::isnan(gated[i]) && std::isnan(ceiling[i]) && std::isnan(shifted[i]));
            continue;
        }
        EXPECT_EQ(floorTo[i], floored[i]);
        EXPECT_EQ(gated[i], gatedExpected[i]);
        EXPECT_EQ(ceiling[i], ceiled[i]);
        EXPECT_EQ(shifted[i], v[i] + 2.0f);
    }

    std::vector<float> logs { 1.0f, 10.0f, 1000.0f, 0.001f, 0.0f };
    // Source and destination are the same array, which log10 must allow. The final 0 has to become
    // minus infinity and not a large finite number.
    Platform::log10(logs.data(), logs.data(), static_cast<int>(logs.size()));
    EXPECT_FLOAT_EQ(logs[0], 0.0f);
    EXPECT_FLOAT_EQ(logs[1], 1.0f);
    EXPECT_FLOAT_EQ(logs[2], 3.0f);
    EXPECT_FLOAT_EQ(logs[3], -3.0f);
    EXPECT_TRUE(std::isinf(logs[4]) && logs[4] < 0.0f);
    // n <= 0 touches nothing.
    float untouched = 3.0f;
    Platform::thresholdBelow(10.0f, 0.0f, &untouched, 0);
    Platform::log10(&untouched, &untouched, -1);
    EXPECT_EQ(untouched, 3.0f);
}

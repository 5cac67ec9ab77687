/*
 * Checks the convolver's zero-latency output against a direct convolution, and its segment layout
 * and schedule against fixed expectations. Test signals come from seeded generators, so a failure
 * repeats with the same data. Inputs are fed through a helper that cuts them into calls of chosen
 * sizes, while the slow reference sees the whole signal at once. An impulse response is set before
 * audio is processed, except in one zero-length call on a fresh object.
 */
#include "plugin/processor/PartitionedConvolver.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// A long response with few taps keeps the reference convolution cheap while
// every segment of the partition still carries some of them.
std::vector<float> sparseResponse(int length, int taps, unsigned seed)
{
    std::mt19937 rng(seed);
    // Positions may repeat, so taps add up and there can be fewer distinct ones than requested.
    std::uniform_int_distribution<int> where(0, length - 1);
    std::vector<float> h(static_cast<size_t>(length), 0.0f);
    for (int i = 0; i < taps; ++i)
        h[static_cast<size_t>(where(rng))] += 0.5f;
    // Written after the random taps so both ends are certain to be non-zero: a lost first sample
    // or a dropped final segment then shows in the output.
    h[0] = 1.0f;
    h[static_cast<size_t>(length - 1)] = -0.75f;
    return h;
}

std::vector<double> reference(const std::vector<float>& x, const std::vector<float>& h)
{
    // The result stops at the input's length, like the streamed output, so the convolution tail is
    // not compared.
    std::vector<double> y(x.size(), 0.0);
    for (size_t j = 0; j < h.size(); ++j)
    {
        // Skipping zeros makes the cost follow the tap count instead of the response length.
        if (h[j] == 0.0f)
            continue;
        for (size_t i = j; i < x.size(); ++i)
            y[i] += static_cast<double>(h[j]) * x[i - j];
    }
    return y;
}

std::vector<float> run(PartitionedConvolver& c, const std::vector<float>& x, const std::vector<int>& calls)
{
    std::vector<float> y(x.size());
    size_t pos = 0;
    for (size_t k = 0; pos < x.size(); ++k)
    {
        // The pattern repeats until the input runs out, and the last call is clipped. With 14192
        // samples and sizes 7, 1500, 333, 4096, 1, two rounds take 11874, and the third round's
        // 4096 shrinks to 478. The pattern needs a positive size, or the position would never
        // advance.
        const int n = std::min<int>(calls[k % calls.size()], static_cast<int>(x.size() - pos));
        c.process(x.data() + pos, y.data() + pos, n);
        pos += static_cast<size_t>(n);
    }
    return y;
}
} // namespace

TEST(PartitionedConvolver, ShortResponsesAreOneSegmentAndLongOnesFollowTheLayout)
{
    PartitionedConvolver c;
    for (int length : { 1024, 2048 })
    {
        c.setImpulseResponse(randomSignal(length, 1).data(), length);
        EXPECT_TRUE(c.isDirect()) << length;
        EXPECT_EQ(c.getNumSegments(), 1);
    }

    c.setImpulseResponse(randomSignal(4096, 1).data(), 4096);
    EXPECT_FALSE(c.isDirect());
    EXPECT_EQ(c.getSlotCount(), 2);
    EXPECT_EQ(c.getSegmentRanges(), (std::vector<std::pair<int, int>> { { 0, 2048 }, { 2048, 2048 } }));
    // Asserted rather than expected, because the next line indexes the second entry.
    ASSERT_EQ(c.getSchedule()[1].size(), 2u);
    EXPECT_EQ(c.getSchedule()[1][1].segment, 1);
    EXPECT_EQ(c.getSchedule()[0].size(), 1u);

    c.setImpulseResponse(randomSignal(8192, 1).data(), 8192);
    EXPECT_EQ(c.getSlotCount(), 4);
    EXPECT_EQ(c.getSegmentRanges(),
              (std::vector<std::pair<int, int>> { { 0, 2048 }, { 2048, 2048 }, { 4096, 4096 } }));
    // Slot 2 computes the 2048-sample segment (every other block) and the uniform one.
    const auto& slot2 = c.getSchedule()[2];
    ASSERT_EQ(slot2.size(), 3u);
    EXPECT_EQ(slot2[1].segment, 1);
    EXPECT_EQ(slot2[2].segment, 2);
    EXPECT_EQ(slot2[2].offsetBlocks, 4);
    EXPECT_EQ(slot2[2].lengthBlocks, 4);
    // The last segment must not appear among the later entries of the other slots, so its work
    // falls once in four slots.
    for (int i : { 0, 1, 3 })
        for (size_t e = 1; e < c.getSchedule()[static_cast<size_t>(i)].size(); ++e)
            EXPECT_NE(c.getSchedule()[static_cast<size_t>(i)][e].segment, 2) << i;
}

TEST(PartitionedConvolver, OutputIsTheLinearConvolutionWhateverTheCallSizes)
{
    struct Case
    {
        int length;
        bool sparse;
    };
    const Case cases[] = { { 2048, false }, { 4096, false }, { 8192, false }, { 65536, true }, { 131072, true } };
    const std::vector<std::vector<int>> callPatterns = { { 1 }, { 512 }, { 1024 }, { 4096 }, { 7, 1500, 333, 4096, 1 } };
    for (const auto& c : cases)
    {
        const auto h = c.sparse ? sparseResponse(c.length, 40, 3) : randomSignal(c.length, 3);
        // The input outlasts the response, so the final outputs depend on every tap.
        const int inputLength = c.sparse ? c.length + 9000 : c.length + 6000;
        auto x = randomSignal(inputLength, 4);
        const auto expected = reference(x, h);
        for (const auto& calls : callPatterns)
        {
            if (calls.size() == 1 && calls[0] == 1 && c.length > 8192)
                continue; // one sample at a time over a long stream adds nothing the others miss
            // A fresh object for each pattern keeps history from the previous run out of the
            // comparison.
            PartitionedConvolver conv;
            conv.setImpulseResponse(h.data(), c.length);
            const auto y = run(conv, x, calls);
            double worst = 0.0;
            for (size_t i = 0; i < y.size(); ++i)
                worst = std::max(worst, std::abs(y[i] - expected[i]));
            EXPECT_LT(worst, 2e-3) << "length " << c.length << ", first call " << calls[0];
        }
    }
}

TEST(PartitionedConvolver, ImpulseGivesTheResponseAndOddInputsStaySafe)
{
    const int length = 16384;
    const auto h = randomSignal(length, 9);
    PartitionedConvolver c;
    c.setImpulseResponse(h.data(), length);
    // The extra 2048 samples show that the output returns to silence after the response ends.
    std::vector<float> x(length + 2048, 0.0f);
    x[0] = 1.0f;
    std::vector<float> y(x.size());
    c.process(x.data(), x.data(), static_cast<int>(x.size())); // in place
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR(x[static_cast<size_t>(i)], h[static_cast<size_t>(i)], 1e-4f) << i;
    for (size_t i = length; i < x.size(); ++i)
        ASSERT_NEAR(x[i], 0.0f, 1e-4f);

    // A length that is no power of two is padded; none at all is silence.
    PartitionedConvolver odd;
    const auto h5000 = randomSignal(5000, 2);
    odd.setImpulseResponse(h5000.data(), 5000);
    std::vector<float> impulse(6000, 0.0f);
    impulse[0] = 1.0f;
    odd.process(impulse.data(), impulse.data(), 6000);
    // Index 4999 is the last real tap, while 5500 lies beyond it and must stay silent.
    EXPECT_NEAR(impulse[4999], h5000[4999], 1e-4f);
    EXPECT_NEAR(impulse[5500], 0.0f, 1e-4f);

    PartitionedConvolver none;
    none.setImpulseResponse(nullptr, 0);
    std::vector<float> ones(100, 1.0f);
    none.process(ones.data(), ones.data(), 100);
    // The buffer held ones, so an exact zero proves that the call overwrote it.
    EXPECT_EQ(ones[50], 0.0f);
    PartitionedConvolver unset;
    unset.process(ones.data(), ones.data(), 0);
}

/*
 * Compares the FFT-based convolution with a plain time-domain sum and with pure delays. A segment
 * needs setup with a response before process produces output, and it keeps the tail of earlier
 * input between calls, so each independent run uses its own segment.
 */
#include "dsp/FftConvolutionSegment.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Computes y[i] as the sum of h[k] * x[i - k], with k <= i treating input before the start as
// silence. The output is as long as x, so the tail beyond it is dropped. Sums in double keep the
// reference more exact than the floats under test.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t k = 0; k < h.size() && k <= i; ++k)
            y[i] += double(h[k]) * x[i - k];
    return y;
}
} // namespace

TEST(FftConvolutionSegment, FftSizeIsTwiceThePowerOfTwoAboveTheResponse)
{
    // The length is rounded up to a power of two and doubled: 11 becomes 16, then 32. 1024 already
    // is one and gives 2048, while 1025 goes up to 2048 and gives 4096.
    const std::pair<int, int> cases[] = { { 1, 2 }, { 2, 4 }, { 11, 32 }, { 1000, 2048 }, { 1024, 2048 }, { 1025, 4096 } };
    for (const auto& [length, expected] : cases)
    {
        FftConvolutionSegment segment;
        std::vector<float> response(static_cast<size_t>(length), 0.0f);
        segment.setup(response.data(), length);
        EXPECT_EQ(segment.getFftSize(), expected) << length;
    }
}

TEST(FftConvolutionSegment, ImpulseResponsesGiveExactDelaysWithoutLatencyAcrossHops)
{
    const auto x = randomSignal(700, 3);
    for (int delay : { 0, 10 })
    {
        std::vector<float> response(static_cast<size_t>(delay + 1), 0.0f);
        // A single 1 at the end delays the input by response length minus one: a length of 1 must
        // return the input unchanged, a length of 11 shifts it by ten samples.
        response.back() = 1.0f;
        FftConvolutionSegment segment;
        segment.setup(response.data(), static_cast<int>(response.size()));
        std::vector<float> y(x.size());
        segment.process(x.data(), y.data(), static_cast<int>(x.size()));
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], i >= static_cast<size_t>(delay) ? x[i - static_cast<size_t>(delay)] : 0.0f, 1e-5)
                << "delay " << delay << " sample " << i;
    }
}

TEST(FftConvolutionSegment, SplitCallsEqualOneCallAndMatchDirectConvolution)
{
    const auto h = randomSignal(1000, 4);
    const auto x = randomSignal(600, 5);
    const auto expected = directConvolution(x, h);

    FftConvolutionSegment whole, split;
    whole.setup(h.data(), 1000);
    split.setup(h.data(), 1000);
    std::vector<float> one(600), two(600);
    whole.process(x.data(), one.data(), 600);
    // A response of 1000 gives an FFT size of 2048, so neither call fills even half of it. The
    // second call must continue a partly filled hop and still give the same samples.
    split.process(x.data(), two.data(), 300);
    split.process(x.data() + 300, two.data() + 300, 300);
    for (size_t i = 0; i < 600; ++i)
    {
        ASSERT_NEAR(one[i], two[i], 1e-5) << i;
        ASSERT_NEAR(one[i], expected[i], 1e-3) << i;
    }

    // Long runs in odd-sized blocks, in place: the tail of each hop lands in later blocks.
    const auto longInput = randomSignal(5000, 6);
    const auto longExpected = directConvolution(longInput, h);
    FftConvolutionSegment streaming;
    streaming.setup(h.data(), 1000);
    auto io = longInput;
    // 5000 is 15 * 333 + 5, so the last block has five samples, and the minimum keeps it from
    // running past the end.
    for (size_t s = 0; s < io.size(); s += 333)
        streaming.process(io.data() + s, io.data() + s, static_cast<int>(std::min<size_t>(333, io.size() - s)));
    for (size_t i = 0; i < io.size(); ++i)
        ASSERT_NEAR(io[i], longExpected[i], 2e-3) << i;
}

// Before setup, process leaves the output alone, so the 5s remain. An empty response counts as a
// setup and yields silence: eight samples then become 0, while a call for zero samples still
// writes nothing.
TEST(FftConvolutionSegment, EmptyCallsAndMissingSetupWriteNothing)
{
    FftConvolutionSegment segment;
    std::vector<float> in(8, 1.0f), out(8, 5.0f);
    segment.process(in.data(), out.data(), 8);
    EXPECT_EQ(out, std::vector<float>(8, 5.0f));

    segment.setup(nullptr, 0);
    segment.process(in.data(), out.data(), 0);
    EXPECT_EQ(out, std::vector<float>(8, 5.0f));
    segment.process(in.data(), out.data(), 8);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
}

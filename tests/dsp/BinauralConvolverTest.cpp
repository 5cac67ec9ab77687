#include "dsp/BinauralConvolver.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Duvo::BinauralConvolver;

namespace
{
constexpr int channels = 64;

std::vector<std::vector<float>> randomInputs(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<std::vector<float>> inputs(channels, std::vector<float>(static_cast<size_t>(n)));
    for (auto& input : inputs)
        for (auto& v : input)
            v = uniform(generator);
    return inputs;
}

// Streams the inputs through in calls of `callSize` samples.
void stream(BinauralConvolver& convolver, const std::vector<std::vector<float>>& inputs, std::vector<float>& left,
            std::vector<float>& right, int begin, int end, int callSize)
{
    std::vector<const float*> pointers(channels);
    for (int b = begin; b < end; b += callSize)
    {
        const int n = std::min(callSize, end - b);
        for (int c = 0; c < channels; ++c)
            pointers[static_cast<size_t>(c)] = inputs[static_cast<size_t>(c)].data() + b;
        convolver.process(pointers.data(), left.data() + b, right.data() + b, n);
    }
}
std::vector<int> sizesOf(const BinauralConvolver& convolver)
{
    std::vector<int> sizes;
    for (int i = 0; i < convolver.getNumFftSizes(); ++i)
        sizes.push_back(convolver.getFftSize(i));
    return sizes;
}
} // namespace

TEST(BinauralConvolver, UnitImpulsesRouteInputZeroLeftAndInputOneRightForAnyChunk)
{
    const int length = 2048;
    std::vector<std::vector<float>> filters(channels, std::vector<float>(length, 0.0f));
    filters[0][0] = 1.0f;
    filters[1][0] = 1.0f;
    std::vector<const float*> filterPointers;
    for (auto& f : filters)
        filterPointers.push_back(f.data());

    const auto inputs = randomInputs(5000, 1);
    for (int chunk : { 1, 100, 2048 })
    {
        BinauralConvolver convolver(channels);
        convolver.setup(filterPointers.data(), length, chunk);
        std::vector<float> left(5000), right(5000);
        const int total = chunk == 1 ? 700 : 5000; // one FFT pair per sample: keep it short
        stream(convolver, inputs, left, right, 0, total, 333);
        for (int i = 0; i < total; ++i)
        {
            ASSERT_NEAR(left[static_cast<size_t>(i)], inputs[0][static_cast<size_t>(i)], 1e-4) << "chunk " << chunk << " sample " << i;
            ASSERT_NEAR(right[static_cast<size_t>(i)], inputs[1][static_cast<size_t>(i)], 1e-4) << "chunk " << chunk << " sample " << i;
        }
    }
}

TEST(BinauralConvolver, SizesFollowFilterAndChunkLengths)
{
    BinauralConvolver convolver(channels);
    convolver.setup(nullptr, 2048, 2048);
    EXPECT_EQ(convolver.getFilterSize(), 2048);
    EXPECT_EQ(convolver.getLargestFftSize(), 4096);
    // Just longer than the filter, then by quarters and halves of a power of two.
    EXPECT_EQ(sizesOf(convolver), (std::vector<int> { 2560, 3072, 4096 }));

    convolver.setup(nullptr, 1852, 8192);
    EXPECT_EQ(convolver.getFilterSize(), 2048);
    EXPECT_EQ(convolver.getLargestFftSize(), 16384);
    EXPECT_EQ(sizesOf(convolver), (std::vector<int> { 2560, 3072, 4096, 5120, 6144, 8192, 10240, 12288, 16384 }));
}

// Every channel through its own filter, summed by ear parity, against the direct sums.
TEST(BinauralConvolver, MatchesDirectConvolutionAndContinuesAcrossReSetup)
{
    const int length = 300;
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    std::vector<std::vector<float>> filters(channels, std::vector<float>(length));
    for (auto& f : filters)
        for (auto& v : f)
            v = uniform(generator);
    std::vector<const float*> filterPointers;
    for (auto& f : filters)
        filterPointers.push_back(f.data());

    const int total = 3000;
    const auto inputs = randomInputs(total, 2);
    std::vector<double> expectedLeft(total, 0.0), expectedRight(total, 0.0);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < total; ++i)
        {
            double sum = 0.0;
            for (int k = 0; k < length && k <= i; ++k)
                sum += double(filters[static_cast<size_t>(c)][static_cast<size_t>(k)]) * inputs[static_cast<size_t>(c)][static_cast<size_t>(i - k)];
            (c % 2 == 0 ? expectedLeft : expectedRight)[static_cast<size_t>(i)] += sum;
        }

    // A new chunk length mid-stream, to a shorter one (the history is kept)
    // and to a longer one (the history grows): the tails carry over either way.
    for (const auto& [firstChunk, secondChunk] : { std::pair<int, int>{ 2048, 512 }, std::pair<int, int>{ 128, 2048 } })
    {
        BinauralConvolver convolver(channels);
        convolver.setup(filterPointers.data(), length, firstChunk);
        std::vector<float> left(total), right(total);
        stream(convolver, inputs, left, right, 0, 1500, std::min(256, firstChunk));
        convolver.setup(filterPointers.data(), length, secondChunk);
        stream(convolver, inputs, left, right, 1500, total, 700);
        for (int i = 0; i < total; ++i)
        {
            ASSERT_NEAR(left[static_cast<size_t>(i)], expectedLeft[static_cast<size_t>(i)], 2e-3) << firstChunk << " sample " << i;
            ASSERT_NEAR(right[static_cast<size_t>(i)], expectedRight[static_cast<size_t>(i)], 2e-3) << firstChunk << " sample " << i;
        }
    }
}

// Both ears of a direction from one pointer share a transform; a pair that
// stops sharing mid-stream must still convolve its own input exactly.
TEST(BinauralConvolver, SharedPointersGiveTheSameResultAsCopies)
{
    const int length = 200;
    std::mt19937 generator(9);
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    std::vector<std::vector<float>> filters(channels, std::vector<float>(length));
    for (auto& f : filters)
        for (auto& v : f)
            v = uniform(generator);
    std::vector<const float*> filterPointers;
    for (auto& f : filters)
        filterPointers.push_back(f.data());

    const int total = 2400;
    auto inputs = randomInputs(total, 3);
    // Copies: the odd channel equals the even one, except channel 1 from sample 1280 (a block start).
    for (int c = 1; c < channels; c += 2)
        for (int i = 0; i < (c == 1 ? 1280 : total); ++i)
            inputs[static_cast<size_t>(c)][static_cast<size_t>(i)] = inputs[static_cast<size_t>(c - 1)][static_cast<size_t>(i)];

    BinauralConvolver copies(channels), shared(channels);
    copies.setup(filterPointers.data(), length, 256);
    shared.setup(filterPointers.data(), length, 256);
    std::vector<float> l1(total), r1(total), l2(total), r2(total);
    stream(copies, inputs, l1, r1, 0, total, 256);

    std::vector<const float*> pointers(channels);
    for (int b = 0; b < total; b += 256)
    {
        for (int c = 0; c < channels; ++c)
        {
            const bool share = (c & 1) != 0 && (c != 1 || b < 1280);
            pointers[static_cast<size_t>(c)] = inputs[static_cast<size_t>(share ? c - 1 : c)].data() + b;
        }
        shared.process(pointers.data(), l2.data() + b, r2.data() + b, std::min(256, total - b));
    }
    for (int i = 0; i < total; ++i)
    {
        ASSERT_NEAR(l1[static_cast<size_t>(i)], l2[static_cast<size_t>(i)], 1e-5) << i;
        ASSERT_NEAR(r1[static_cast<size_t>(i)], r2[static_cast<size_t>(i)], 1e-5) << i;
    }
}

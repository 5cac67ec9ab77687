/*
 * Checks BinauralConvolver against convolution summed directly in the time domain, where even
 * channels go to the left ear and odd ones to the right. Helpers make seeded random inputs and
 * filters, so each run sees the same samples, and stream cuts the input into calls. The tests vary
 * what must not change the result: chunk lengths, ears sharing one input pointer, and a second
 * setup in mid-stream. Two more pin the planned transform and partition sizes and the absence of
 * allocations in process.
 */
#include "dsp/BinauralConvolver.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using Duvo::BinauralConvolver;

namespace
{
// 32 pairs of ears. randomInputs makes this many channels whatever the test's own count is.
constexpr int channels = 64;

std::vector<std::vector<float>> randomInputs(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // Filled channel after channel from one generator, so the contents depend on the seed and on n
    // alike: another length changes every channel but the first samples of channel 0.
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
        // The last call takes what is left: 700 samples in calls of 333 go as 333, 333 and 34.
        const int n = std::min(callSize, end - b);
        for (int c = 0; c < channels; ++c)
            pointers[static_cast<size_t>(c)] = inputs[static_cast<size_t>(c)].data() + b;
        // Output lands at the offset of its input, so the comparisons also demand that the
        // convolver adds no delay.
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
    // Only the first two filters pass anything, each an impulse at sample 0. The other 62 channels
    // carry noise into silent filters, so a wrongly routed channel would show up in the output.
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
        // Calls of 333 are longer than the chunk lengths 1 and 100 given to setup, so the
        // convolver has to split them itself, and shorter than 2048.
        stream(convolver, inputs, left, right, 0, total, 333);
        for (int i = 0; i < total; ++i)
        {
            // The tolerance leaves room for the rounding of float transforms; the expected value
            // is the input itself.
            ASSERT_NEAR(left[static_cast<size_t>(i)], inputs[0][static_cast<size_t>(i)], 1e-4) << "chunk " << chunk << " sample " << i;
            ASSERT_NEAR(right[static_cast<size_t>(i)], inputs[1][static_cast<size_t>(i)], 1e-4) << "chunk " << chunk << " sample " << i;
        }
    }
}

TEST(BinauralConvolver, SizesFollowFilterAndChunkLengths)
{
    BinauralConvolver convolver(channels);
    // No filters are needed here, because only the planned sizes are looked at.
    convolver.setup(nullptr, 2048, 2048);
    EXPECT_EQ(convolver.getFilterSize(), 2048);
    // The largest transform holds filter and chunk together: 2048 + 2048 is 4096.
    EXPECT_EQ(convolver.getLargestFftSize(), 4096);
    // Just longer than the filter, then by quarters and halves of a power of two.
    EXPECT_EQ(sizesOf(convolver), (std::vector<int> { 2560, 3072, 4096 }));

    convolver.setup(nullptr, 1852, 8192);
    // 1852 rounds up to 2048. With the chunk that makes 10240, and the next power of two is 16384.
    EXPECT_EQ(convolver.getFilterSize(), 2048);
    EXPECT_EQ(convolver.getLargestFftSize(), 16384);
    // The steps are 1.25, 1.5 and 2 times each power of two: 2560, 3072 and 4096 from 2048, then
    // 5120, 6144 and 8192 from 4096.
    EXPECT_EQ(sizesOf(convolver), (std::vector<int> { 2560, 3072, 4096, 5120, 6144, 8192, 10240, 12288, 16384 }));
    // Both lengths would allow 2048 here, so this also pins 1024 as the longest sub-block.
    EXPECT_EQ(convolver.getPartitionSizes(), (std::vector<int> { 64, 128, 256, 512, 1024 }));

    // Sub-blocks no longer than the filter or the longest chunk.
    convolver.setup(nullptr, 300, 2048);
    // A filter of 300 still admits 512, the power of two above it. The chunk length is not rounded
    // up: 200 below stops at 128.
    EXPECT_EQ(convolver.getPartitionSizes(), (std::vector<int> { 64, 128, 256, 512 }));
    convolver.setup(nullptr, 2048, 200);
    EXPECT_EQ(convolver.getPartitionSizes(), (std::vector<int> { 64, 128 }));
    convolver.setup(nullptr, 2048, 50);
    // The shortest sub-block is 64, so chunks of 50 leave none.
    EXPECT_TRUE(convolver.getPartitionSizes().empty());
}

namespace
{
std::vector<std::vector<float>> randomFilters(int count, int length, unsigned seed)
{
    std::mt19937 generator(seed);
    // Small taps keep the sums, and with them the float rounding, low beside the fixed tolerances
    // of the tests.
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    std::vector<std::vector<float>> filters(static_cast<size_t>(count),
                                            std::vector<float>(static_cast<size_t>(length)));
    for (auto& f : filters)
        for (auto& v : f)
            v = uniform(generator);
    return filters;
}

// The direct sums: every channel through its own filter, even channels to the left.
void directConvolution(const std::vector<std::vector<float>>& filters, const std::vector<std::vector<float>>& inputs,
                       std::vector<double>& left, std::vector<double>& right)
{
    // All inputs must have the length of the first, and there must be at least one.
    const auto total = inputs.front().size();
    left.assign(total, 0.0);
    right.assign(total, 0.0);
    for (size_t c = 0; c < inputs.size(); ++c)
    {
        const auto& filter = filters[c];
        for (size_t i = 0; i < total; ++i)
        {
            double sum = 0.0;
            // `k <= i` treats everything before sample 0 as silence: output 0 is filter[0] *
            // input[0] alone. Summing in double keeps the reference's own rounding far below the
            // tolerance.
            for (size_t k = 0; k < filter.size() && k <= i; ++k)
                sum += double(filter[k]) * inputs[c][i - k];
            (c % 2 == 0 ? left : right)[i] += sum;
        }
    }
}
} // namespace

// Chunks that the partitioned form takes (whole sub-blocks of several
// lengths) mixed with ones only overlap-save can take, with both ears of a
// direction sharing a pointer for some calls and not for others, and a
// re-setup mid-stream: every sequence must give the direct convolution.
TEST(BinauralConvolver, AnySequenceOfChunkSizesMatchesDirectConvolution)
{
    struct Case
    {
        const char* name;
        int channels;
        int length;
        // Handed to setup as the longest chunk; the calls themselves may be longer, as in the case
        // with 3072 against 1024.
        int maxChunk;
        std::vector<int> chunks; // repeated to the end; 0 ends in random sizes
    };
    const Case cases[] = {
        { "host blocks", 8, 2048, 2048, { 512 } },
        { "short blocks, long filter", 4, 2048, 2048, { 64, 128 } },
        { "odd chunks between whole ones", 8, 2048, 2048, { 512, 37, 512, 512, 475, 256, 256 } },
        { "sub-block length changes", 16, 300, 2048, { 256, 256, 64, 1024, 128, 192, 512 } },
        { "longer than the longest chunk", 16, 300, 1024, { 3072, 1000, 4096 } },
        { "random", 16, 700, 2048, { 0 } },
    };
    // The second setup comes after both changes in pointer sharing, at 2500 and 4000, so a case
    // meets them one at a time.
    const int total = 9000;
    const int reSetupAt = 6000;
    for (const auto& c : cases)
    {
        const auto filters = randomFilters(c.channels, c.length, 11);
        std::vector<const float*> filterPointers;
        for (auto& f : filters)
            filterPointers.push_back(f.data());
        // Odd channels copy the even ones (so that they can share a pointer),
        // except channel 1 from 2500 on and channel 3 before 4000.
        auto inputs = randomInputs(total, 4);
        // randomInputs gives 64 channels, and directConvolution looks up a filter for each input
        // it gets, so the surplus has to go first.
        inputs.resize(static_cast<size_t>(c.channels));
        for (int ch = 1; ch < c.channels; ch += 2)
            for (int i = 0; i < total; ++i)
                if (! (ch == 1 && i >= 2500) && ! (ch == 3 && i < 4000))
                    inputs[static_cast<size_t>(ch)][static_cast<size_t>(i)] =
                        inputs[static_cast<size_t>(ch - 1)][static_cast<size_t>(i)];
        std::vector<double> expectedLeft, expectedRight;
        directConvolution(filters, inputs, expectedLeft, expectedRight);

        BinauralConvolver convolver(c.channels);
        convolver.setup(filterPointers.data(), c.length, c.maxChunk);
        std::vector<float> left(total), right(total);
        std::vector<const float*> pointers(static_cast<size_t>(c.channels));
        std::mt19937 generator(3);
        std::uniform_int_distribution<int> randomChunk(1, 1100);
        size_t next = 0;
        for (int b = 0, call = 0; b < total; ++call)
        {
            const int wanted = c.chunks.front() == 0 ? randomChunk(generator) : c.chunks[next++ % c.chunks.size()];
            // No call may cross 6000, or the second setup would be skipped. Blocks of 512 reach
            // 5632, and the next one is cut to 368.
            const int end = std::min({ b + wanted, total, b < reSetupAt ? reSetupAt : total });
            // Reached exactly once, since each call moves b on by at least one sample. The delay
            // line must survive: the outputs that follow still depend on input from before.
            if (b == reSetupAt)
                convolver.setup(filterPointers.data(), c.length, c.maxChunk);
            for (int ch = 0; ch < c.channels; ++ch)
            {
                // Sharing where the copies are equal over the whole call, every third call not.
                const bool equal = ! (ch == 1 && end > 2500) && ! (ch == 3 && b < 4000);
                // Calls 2, 5, 8 and so on pass separate pointers to equal samples, so the
                // convolver keeps moving between shared and separate ears.
                const bool share = (ch & 1) != 0 && equal && call % 3 != 2;
                pointers[static_cast<size_t>(ch)] = inputs[static_cast<size_t>(share ? ch - 1 : ch)].data() + b;
            }
            convolver.process(pointers.data(), left.data() + b, right.data() + b, end - b);
            b = end;
        }
        for (int i = 0; i < total; ++i)
        {
            // One wrong sample ends the test here and names its case, since later samples would
            // mostly repeat the failure.
            ASSERT_NEAR(left[static_cast<size_t>(i)], expectedLeft[static_cast<size_t>(i)], 1e-3)
                << c.name << " sample " << i;
            ASSERT_NEAR(right[static_cast<size_t>(i)], expectedRight[static_cast<size_t>(i)], 1e-3)
                << c.name << " sample " << i;
        }
    }
}

// Switching forms rebuilds the delay line in place: no call allocates.
TEST(BinauralConvolver, ProcessAllocatesNothingAcrossChunkSizes)
{
    {
        // Without this probe, a counter that sees nothing would report 0 below and the test would
        // pass for the wrong reason. The block ends this count before the real one begins.
        CountAllocations counting;
        auto probe = std::make_unique<std::vector<float>>(16);
        ASSERT_GE(counting.count(), 1) << "the counter must see allocations";
    }
    const auto filters = randomFilters(channels, 2048, 12);
    std::vector<const float*> filterPointers;
    for (auto& f : filters)
        filterPointers.push_back(f.data());
    BinauralConvolver convolver(channels);
    // Planning and setup may allocate, so both come before counting starts.
    convolver.planFftSizes(2048, 4096);
    convolver.setup(filterPointers.data(), 2048, 2048);
    const auto inputs = randomInputs(4096, 6);
    std::vector<const float*> pointers(channels);
    // `ch & ~1` clears the lowest bit, so channels 4 and 5 both read channel 4: each pair of ears
    // shares one pointer.
    for (int ch = 0; ch < channels; ++ch)
        pointers[static_cast<size_t>(ch)] = inputs[static_cast<size_t>(ch & ~1)].data();
    std::vector<float> left(4096), right(4096);
    // Declared after every buffer the calls need, so that only process itself can add to the
    // count.
    CountAllocations counting;
    // Whole sub-block lengths alternate with 441 and 37, which are none, to force the switch
    // between forms both ways. Each call writes from the start of the buffers, as the sound does
    // not matter here.
    for (const int n : { 512, 512, 441, 512, 64, 256, 1024, 2048, 4096, 37 })
        convolver.process(pointers.data(), left.data(), right.data(), n);
    EXPECT_EQ(counting.count(), 0);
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
    // The same sums as in directConvolution, over the 64 channels of this test.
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
        // The first 1500 samples go in calls of 256 or 128, with a shorter last one, so the second
        // setup does not fall on a block boundary: 5 * 256 leaves 220.
        stream(convolver, inputs, left, right, 0, 1500, std::min(256, firstChunk));
        // The filter is 300 long, so outputs 1500 to 1798 still need input from before this call;
        // a cleared history would fail there.
        convolver.setup(filterPointers.data(), length, secondChunk);
        // 700 is longer than the new chunk length 512 in the first pair and shorter than 2048 in
        // the second.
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

    // Both get the same filters, chunk length and samples, so only the pointers differ between
    // them.
    BinauralConvolver copies(channels), shared(channels);
    copies.setup(filterPointers.data(), length, 256);
    shared.setup(filterPointers.data(), length, 256);
    std::vector<float> l1(total), r1(total), l2(total), r2(total);
    // stream gives each channel its own pointer, so this run never shares.
    stream(copies, inputs, l1, r1, 0, total, 256);

    std::vector<const float*> pointers(channels);
    for (int b = 0; b < total; b += 256)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Channel 1 shares for the five blocks before 1280 and then reads its own samples,
            // which differ from channel 0's from there on. With a filter of 200, outputs up to
            // 1478 still mix in what it heard while sharing.
            const bool share = (c & 1) != 0 && (c != 1 || b < 1280);
            pointers[static_cast<size_t>(c)] = inputs[static_cast<size_t>(share ? c - 1 : c)].data() + b;
        }
        shared.process(pointers.data(), l2.data() + b, r2.data() + b, std::min(256, total - b));
    }
    for (int i = 0; i < total; ++i)
    {
        // Tighter than against the direct sums, since both sides come from the same convolver code
        // and differ only in sharing.
        ASSERT_NEAR(l1[static_cast<size_t>(i)], l2[static_cast<size_t>(i)], 1e-5) << i;
        ASSERT_NEAR(r1[static_cast<size_t>(i)], r2[static_cast<size_t>(i)], 1e-5) << i;
    }
}

// Ears fed one pointer leave the odd ear's history to the even one's until
// something reads it. A set-up that grows the histories in between must keep
// what the odd ear heard, for the filters ring on across it.
TEST(BinauralConvolver, AReSetupThatGrowsTheHistoriesKeepsWhatSharingEarsHeard)
{
    const int length = 200;
    const auto filters = randomFilters(channels, length, 21);
    std::vector<const float*> filterPointers;
    for (auto& f : filters)
        filterPointers.push_back(f.data());
    // Five blocks of 256 reach 1280, and four of 512 go on to 3328, so each loop below lands
    // exactly on both marks.
    const int total = 3328, reSetupAt = 1280;
    auto inputs = randomInputs(total, 22);
    // Odd channels are full copies here, so the two convolvers hear the same samples to the end,
    // whichever pointer they get.
    for (int c = 1; c < channels; c += 2)
        inputs[static_cast<size_t>(c)] = inputs[static_cast<size_t>(c - 1)];

    BinauralConvolver copies(channels), shared(channels);
    std::vector<float> l1(total), r1(total), l2(total), r2(total);
    std::vector<const float*> pointers(channels);
    for (auto* convolver : { &copies, &shared })
    {
        const bool sharing = convolver == &shared;
        auto& left = sharing ? l2 : l1;
        auto& right = sharing ? r2 : r1;
        convolver->setup(filterPointers.data(), length, 256);
        for (int b = 0; b < total;)
        {
            // The longest chunk rises from 256 to 2048 between two calls, while the shared run's
            // odd ears have so far only been fed through the even ones' pointers.
            if (b == reSetupAt)
                convolver->setup(filterPointers.data(), length, 2048);
            const int n = b < reSetupAt ? 256 : 512;
            for (int c = 0; c < channels; ++c)
            {
                // Sharing stops at the second setup, so from there on each odd ear needs a history
                // of its own. Outputs 1280 to 1478 would differ if what it heard before were lost.
                const bool share = sharing && (c & 1) != 0 && b < reSetupAt;
                pointers[static_cast<size_t>(c)] = inputs[static_cast<size_t>(share ? c - 1 : c)].data() + b;
            }
            convolver->process(pointers.data(), left.data() + b, right.data() + b, n);
            b += n;
        }
    }
    for (int i = 0; i < total; ++i)
    {
        ASSERT_NEAR(l1[static_cast<size_t>(i)], l2[static_cast<size_t>(i)], 1e-5) << i;
        ASSERT_NEAR(r1[static_cast<size_t>(i)], r2[static_cast<size_t>(i)], 1e-5) << i;
    }
}

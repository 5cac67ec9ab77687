/*
 * Checks the convolution array against plain time-domain sums and against a second array given the
 * same input. Signals are planar, with all samples of one channel before the next, and the helper
 * cuts them into blocks of chosen lengths, runs them in place and joins the results again. An
 * array carries its ringing tails from one call to the next, so a new one is made for each chunk
 * pattern. Filters are set before the audio runs, except where a test looks at the unconfigured
 * state or swaps filters in mid-signal.
 */
#include "reverb/engine/QRTConvolutionArray.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Runs planar input (channels x total) through the array in chunks taken in
// turn from `chunks`, in place, and returns the planar output.
std::vector<float> runChunks(QRTConvolutionArray& array, const std::vector<float>& input, int channels,
                             const std::vector<int>& chunks)
{
    // The input size must be a multiple of `channels`, or the remainder is dropped from the run
    // and the channel offsets below are wrong.
    const int total = static_cast<int>(input.size()) / channels;
    std::vector<float> output(input.size());
    std::vector<float> block;
    // `s` counts samples done and `i` counts chunks, so the pattern repeats until the input is
    // used up. With { 100, 300 } and 1500 samples the chunks are 100, 300, 100, 300, 100, 300, 100
    // and a last one cut to 200. The pattern must not be empty, and a pattern of zeros alone would
    // never end.
    for (int s = 0, i = 0; s < total; ++i)
    {
        const int n = std::min(chunks[static_cast<std::size_t>(i) % chunks.size()], total - s);
        // The block is packed to the current length, so channel c starts at c * n here but at c *
        // total in the full signal. For n = 37, channel 2 starts at 74.
        block.resize(static_cast<std::size_t>(n * channels));
        for (int c = 0; c < channels; ++c)
            std::copy_n(input.begin() + c * total + s, n, block.begin() + c * n);
        // Input and output are the same pointer, so each test using this helper also covers
        // in-place processing.
        array.process(block.data(), block.data(), n);
        for (int c = 0; c < channels; ++c)
            std::copy_n(block.begin() + c * n, n, output.begin() + c * total + s);
        s += n;
    }
    return output;
}

// Sums every product in double precision, as the reference for the array's float output. Samples
// before x[0] count as zero because k stops at t: for t = 2 the sum is h[0]x[2] + h[1]x[1] +
// h[2]x[0]. The result has the input's length, so the tail past its end is cut off.
std::vector<double> directConvolution(const float* x, int length, const float* h, int taps)
{
    std::vector<double> y(static_cast<std::size_t>(length), 0.0);
    for (int t = 0; t < length; ++t)
        for (int k = 0; k <= std::min(t, taps - 1); ++k)
            y[static_cast<std::size_t>(t)] += static_cast<double>(h[k]) * x[t - k];
    return y;
}
} // namespace

// A response of a single 1 at its first sample must return the input at the same index, so any
// added latency or a slip at a chunk border fails here.
TEST(ConvolutionArray, UnitImpulsesPassInputUnchangedForAnyChunkLength)
{
    constexpr int channels = 3, taps = 256, total = 3000;
    std::vector<float> responses(static_cast<std::size_t>(channels * taps), 0.0f);
    // Responses are laid end to end, one per channel, so the impulses sit at indices 0, 256 and
    // 512.
    for (int c = 0; c < channels; ++c)
        responses[static_cast<std::size_t>(c * taps)] = 1.0f;
    const auto input = TestSignals::noise(static_cast<std::size_t>(channels * total), 1);
    for (int chunk : { 1, 16, 255, 256, 1000 })
    {
        QRTConvolutionArray array;
        array.setFilters(taps, { channels }, responses);
        const auto output = runChunks(array, input, channels, { chunk });
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], input[i], 1e-5) << "chunk " << chunk << " at " << i;
    }
}

// Each channel has its own noise response, so mixed-up channels or a lost tail between calls would
// show as a difference from the direct sum.
TEST(ConvolutionArray, RandomResponsesEqualDirectConvolutionAcrossCalls)
{
    constexpr int channels = 4, taps = 256, total = 2500;
    const auto responses = TestSignals::noise(static_cast<std::size_t>(channels * taps), 2);
    const auto input = TestSignals::noise(static_cast<std::size_t>(channels * total), 3);
    // Chunks below, at and above the response length, and uneven ones.
    for (const auto& chunks : { std::vector<int> { 16 }, std::vector<int> { 256 }, std::vector<int> { 600 },
                                std::vector<int> { 1, 37, 256, 255, 513 } })
    {
        QRTConvolutionArray array;
        array.setFilters(taps, { channels }, responses);
        const auto output = runChunks(array, input, channels, chunks);
        for (int c = 0; c < channels; ++c)
        {
            const auto expected = directConvolution(input.data() + c * total, total, responses.data() + c * taps, taps);
            // The comparison is by magnitude but max_element still returns the signed value, hence
            // the outer abs. The tolerance scales with this peak because rounding errors grow with
            // the size of the sums.
            const double peak = std::abs(*std::max_element(expected.begin(), expected.end(),
                                                           [](double a, double b) { return std::abs(a) < std::abs(b); }));
            for (int t = 0; t < total; ++t)
                ASSERT_NEAR(output[static_cast<std::size_t>(c * total + t)], expected[static_cast<std::size_t>(t)], 1e-5 * peak)
                    << "channel " << c << " sample " << t << " first chunk " << chunks.front();
        }
    }
}

// Two arrays get the same audio, but only one has its filters set again between blocks. Equal
// outputs show that the repeated call did not disturb the tail.
TEST(ConvolutionArray, IdenticalFiltersLeaveTheTailUntouchedAndNewOnesKeepIt)
{
    constexpr int channels = 2, taps = 512;
    const auto responses = TestSignals::noise(static_cast<std::size_t>(channels * taps), 4);
    QRTConvolutionArray reference, updated;
    reference.setFilters(taps, { channels }, responses);
    updated.setFilters(taps, { channels }, responses);

    // One impulse per channel, then silence: the tail is the response itself.
    std::vector<float> first(static_cast<std::size_t>(channels * 64), 0.0f), a(first.size()), b(first.size());
    // With blocks of 64 samples, index 0 is the first sample of channel 0 and index 64 the first
    // of channel 1.
    first[0] = first[64] = 1.0f;
    a = first;
    b = first;
    reference.process(a.data(), a.data(), 64);
    updated.process(b.data(), b.data(), 64);

    // Equal values at another address, so the array cannot rely on being given the same buffer
    // again.
    const auto copy = responses;
    for (int block = 1; block < 4; ++block)
    {
        updated.setFilters(taps, { channels }, copy);
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(b.begin(), b.end(), 0.0f);
        reference.process(a.data(), a.data(), 64);
        updated.process(b.data(), b.data(), 64);
        // Exact equality, not a tolerance: setting identical filters may not change even the
        // rounding.
        ASSERT_EQ(a, b) << block;
    }

    // Different responses: what is already ringing goes on, the new input uses them.
    auto other = responses;
    // One changed coefficient is enough to make the set differ. The input stays silent from here
    // on, so the new response adds nothing and both arrays must still give the old tail.
    other[0] += 0.5f;
    updated.setFilters(taps, { channels }, other);
    std::fill(a.begin(), a.end(), 0.0f);
    std::fill(b.begin(), b.end(), 0.0f);
    reference.process(a.data(), a.data(), 64);
    updated.process(b.data(), b.data(), 64);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6) << i;
    // Five blocks have run, so this one holds samples 256 to 319 of the response. The first 64
    // values of `a` are channel 0.
    for (int t = 0; t < 64; ++t)
        ASSERT_NEAR(a[static_cast<std::size_t>(t)], responses[static_cast<std::size_t>(4 * 64 + t)], 1e-5);
}

TEST(ConvolutionArray, ZeroLengthIsSilentAndZeroChannelsDoNothing)
{
    QRTConvolutionArray array;
    std::vector<float> io(32, 1.0f);
    array.process(io.data(), io.data(), 16); // nothing set up yet
    EXPECT_EQ(io, std::vector<float>(32, 1.0f));
    // Two channels with no taps: all 2 * 16 samples are overwritten with zeros, while the
    // unconfigured array above left them as they were.
    array.setFilters(0, { 2 }, {});
    array.process(io.data(), io.data(), 16);
    EXPECT_EQ(io, std::vector<float>(32, 0.0f));
}

// A shorter filter taking over (set in place or adopted from one made
// elsewhere) while the longer one's tails ring: what was fed before the switch
// goes on through the old responses, what comes after goes through the new.
TEST(ConvolutionArray, LongerTailsRingOnThroughAShorterFilterForUnevenChunks)
{
    // 700 samples before the switch are more than the 512 taps, so the long tail is fully built
    // up. Its last trace is at sample 699 + 511 = 1210, and after that only the short filter is
    // heard.
    constexpr int channels = 2, longTaps = 512, shortTaps = 256, before = 700, after = 2300;
    constexpr int total = before + after;
    const auto longResponses = TestSignals::noise(static_cast<std::size_t>(channels * longTaps), 5);
    const auto shortResponses = TestSignals::noise(static_cast<std::size_t>(channels * shortTaps), 6);
    const auto input = TestSignals::noise(static_cast<std::size_t>(channels * total), 7);
    for (const bool adopt : { false, true })
        for (const auto& chunks : { std::vector<int> { 256 }, std::vector<int> { 1, 37, 256, 255, 513 } })
        {
            QRTConvolutionArray array;
            array.setFilters(longTaps, { channels }, longResponses);
            std::vector<float> head(static_cast<std::size_t>(channels * before)),
                tail(static_cast<std::size_t>(channels * after));
            for (int c = 0; c < channels; ++c)
            {
                std::copy_n(input.begin() + c * total, before, head.begin() + c * before);
                std::copy_n(input.begin() + c * total + before, after, tail.begin() + c * after);
            }
            const auto first = runChunks(array, head, channels, chunks);
            // Declared outside the branch so that it outlives the second run, whichever way the
            // filters are set.
            QRTConvolutionArray made;
            if (adopt)
            {
                made.setFilters(shortTaps, { channels }, shortResponses);
                array.adoptFilters(made);
            }
            else
                array.setFilters(shortTaps, { channels }, shortResponses);
            // The chunk pattern starts again from its first entry. With 256 the first run ended on
            // a chunk of 188, so the switch does not fall on a multiple of 256.
            const auto second = runChunks(array, tail, channels, chunks);
            for (int c = 0; c < channels; ++c)
            {
                // Convolution is linear, so the expected output is a sum of two: the head followed
                // by silence through the old responses, and silence followed by the tail through
                // the new ones.
                std::vector<float> x(static_cast<std::size_t>(total), 0.0f), y(static_cast<std::size_t>(total), 0.0f);
                std::copy_n(head.begin() + c * before, before, x.begin());
                std::copy_n(tail.begin() + c * after, after, y.begin() + before);
                const auto fromHead = directConvolution(x.data(), total, longResponses.data() + c * longTaps, longTaps);
                const auto fromTail =
                    directConvolution(y.data(), total, shortResponses.data() + c * shortTaps, shortTaps);
                for (int t = 0; t < total; ++t)
                {
                    const float got = t < before ? first[static_cast<std::size_t>(c * before + t)]
                                                 : second[static_cast<std::size_t>(c * after + t - before)];
                    const double expected =
                        fromHead[static_cast<std::size_t>(t)] + fromTail[static_cast<std::size_t>(t)];
                    ASSERT_NEAR(got, expected, 1e-4) << "adopt " << adopt << " first chunk " << chunks.front()
                                                     << " channel " << c << " sample " << t;
                }
            }
        }
}

// Cleared tails leave nothing behind: the next output is the bits of a new array's.
TEST(ConvolutionArray, ClearedArrayMatchesANewOneToTheBit)
{
    constexpr int channels = 3, taps = 256, total = 1500;
    const auto responses = TestSignals::noise(static_cast<std::size_t>(channels * taps), 8);
    const auto input = TestSignals::noise(static_cast<std::size_t>(channels * total), 9);
    for (const auto& chunks : { std::vector<int> { 256 }, std::vector<int> { 1, 37, 255, 513 } })
    {
        QRTConvolutionArray used, fresh;
        used.setFilters(taps, { channels }, responses);
        fresh.setFilters(taps, { channels }, responses);
        // Output is dropped; this run only fills the array with history, ending on a partial chunk
        // of 200 samples.
        runChunks(used, input, channels, { 100, 300 });
        used.clear();
        // Both sides use the same chunks, so leftover state is the only thing that could make the
        // bits differ.
        ASSERT_EQ(runChunks(used, input, channels, chunks), runChunks(fresh, input, channels, chunks))
            << "first chunk " << chunks.front();
    }
}

/*
 * Compares Platform::LaneConvolution with a convolution summed directly in double precision. The
 * tests build the response spectra by hand, pass them to setResponseSpectra after prepare has
 * fixed length and channels, and then call convolve on rows of noise. Input rows, output rows and
 * spectra are spaced wider than their contents, and output buffers start at a marker value, so a
 * wrong distance or a write too far shows up. The last test checks that convolving group by group
 * gives the same bits as one call for the whole set.
 */
#include "platform/LaneConvolution.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The 2L-point spectrum of each padded response (bins 0 .. L), distance L + 3 apart.
std::vector<Platform::Complex> spectraOf(const std::vector<float>& responses, int length, int channels)
{
    const int n = 2 * length;
    std::vector<Platform::Complex> spectra(static_cast<size_t>(channels * (length + 3)));
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k <= length; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int t = 0; t < length; ++t)
            {
                // Reducing t * k modulo n in integers leaves the angle the same up to whole turns
                // and keeps it below 2 pi, where cosine and sine lose no accuracy to a large
                // argument. For length 8, t = 7 and k = 5 give 35 % 16 = 3.
                const double phase = 2.0 * M_PI * static_cast<double>((static_cast<long>(t) * k) % n) / n;
                const double h = responses[static_cast<size_t>(c * length + t)];
                re += h * std::cos(phase);
                // The minus sign makes this the forward transform, with exponent -i * phase.
                im -= h * std::sin(phase);
            }
            spectra[static_cast<size_t>(c * (length + 3) + k)] = { static_cast<float>(re), static_cast<float>(im) };
        }
    return spectra;
}
} // namespace

TEST(LaneConvolution, ConvolvesEveryChannelAsTheDirectConvolution)
{
    // Channel counts that fill whole groups of eight and ones that leave a
    // part; frames shorter than the response, odd ones and full ones.
    for (const int length : { 8, 16, 256, 512 })
        for (const int channels : { 1, 7, 8, 9, 20 })
        {
            const auto responses =
                TestSignals::noise(static_cast<size_t>(channels * length), static_cast<unsigned>(length + channels));
            // Half the unscaled spectrum: scale 2 brings it back.
            auto halved = spectraOf(responses, length, channels);
            for (auto& bin : halved)
                bin *= 0.5f;
            Platform::LaneConvolution convolution;
            ASSERT_TRUE(convolution.prepare(length, channels));
            convolution.setResponseSpectra(halved.data(), length + 3, 2.0);
            // The input rows hold noise past the valid samples too, but the expected sum stops at
            // valid. A convolution that read further, instead of taking the rest as zeros, would
            // fail here.
            for (const int valid : { 1, 3, length / 2 + 1, length - 1, length })
            {
                const long inDistance = length + 11, frameDistance = 2 * length + 5;
                const auto in = TestSignals::noise(static_cast<size_t>(channels * inDistance),
                                                   static_cast<unsigned>(valid + 7 * channels));
                // One row more than there are channels, with the marker value everywhere, so that
                // writes past the last channel can be seen.
                std::vector<float> frames(static_cast<size_t>((channels + 1) * frameDistance), -7.0f);
                convolution.convolve(in.data(), inDistance, valid, frames.data(), frameDistance);
                for (int c = 0; c < channels; ++c)
                {
                    // A linear convolution has valid + length - 1 non-zero samples at most, which
                    // fits 2 * length without wrapping round. For length 8 and 3 valid samples,
                    // the first 10 of 16 may be non-zero and the last 6 must come out near zero,
                    // not as the marker.
                    std::vector<double> expected(static_cast<size_t>(2 * length), 0.0);
                    double peak = 0.0;
                    for (int i = 0; i < valid; ++i)
                        for (int t = 0; t < length; ++t)
                            expected[static_cast<size_t>(i + t)] +=
                                static_cast<double>(in[static_cast<size_t>(c * inDistance + i)])
                                * responses[static_cast<size_t>(c * length + t)];
                    for (const double v : expected)
                        peak = std::max(peak, std::abs(v));
                    // The error allowed follows the channel's peak and the logarithm of the
                    // transform size: at length 512 the factor is log2(1024) = 10, so 2.0e-5 of
                    // the peak.
                    for (int k = 0; k < 2 * length; ++k)
                        ASSERT_NEAR(frames[static_cast<size_t>(c * frameDistance + k)],
                                    expected[static_cast<size_t>(k)], 2.0e-6 * peak * std::log2(2.0 * length))
                            << length << " x " << channels << ", " << valid << " valid: channel " << c << " sample "
                            << k;
                    // Sample 2 * length is the first of the five padding samples between output
                    // rows.
                    EXPECT_EQ(frames[static_cast<size_t>(c * frameDistance + 2 * length)], -7.0f);
                }
                // Rows past the channels stay untouched.
                EXPECT_EQ(frames[static_cast<size_t>(channels * frameDistance)], -7.0f);
            }
        }
}

TEST(LaneConvolution, RefusesLengthsItCannotTake)
{
    Platform::LaneConvolution convolution;
    // Zero, a length that is not a power of two, and lengths on either side of the range 8 to 512
    // used above.
    for (const int length : { 0, 4, 12, 1024 })
    {
        EXPECT_FALSE(convolution.prepare(length, 8)) << length;
        EXPECT_FALSE(convolution.isPrepared()) << length;
    }
    EXPECT_FALSE(convolution.prepare(16, 0));
    std::vector<float> x(64, 1.0f), frames(64, 3.0f);
    // After the failed prepare calls convolve must return without touching the output, so the 3
    // stays.
    convolution.convolve(x.data(), 16, 16, frames.data(), 32);
    EXPECT_EQ(frames[0], 3.0f);
}

TEST(LaneConvolution, AGroupOfChannelsGivesTheBitsOfTheWholeConvolution)
{
    // The engine convolves eight channels at a time; a group must not read
    // another group's factors or input, and a part group stops at the last channel.
    const int length = 256, channels = 21;
    const auto responses = TestSignals::noise(static_cast<size_t>(channels * length), 5u);
    const auto spectra = spectraOf(responses, length, channels);
    Platform::LaneConvolution convolution;
    ASSERT_TRUE(convolution.prepare(length, channels));
    convolution.setResponseSpectra(spectra.data(), length + 3, 1.0);
    const long inDistance = length + 11, frameDistance = 2 * length + 5;
    const auto in = TestSignals::noise(static_cast<size_t>(channels * inDistance), 9u);
    for (const int valid : { 3, length })
    {
        std::vector<float> whole(static_cast<size_t>(channels * frameDistance), -7.0f);
        convolution.convolve(in.data(), inDistance, valid, whole.data(), frameDistance);
        const int group = Platform::LaneConvolution::groupChannels;
        // With groups of eight the 21 channels start at 0, 8 and 16, and the last group has 5
        // channels left.
        for (int first = 0; first < channels; first += group)
        {
            // The last group asks for more than are left: only those there are written.
            std::vector<float> part(static_cast<size_t>((group + 1) * frameDistance), -7.0f);
            // The input pointer stays at channel 0 and first selects the rows to read, but the
            // output is written from row 0 of part. Row c of part therefore matches row first + c
            // of whole.
            convolution.convolve(in.data(), inDistance, valid, part.data(), frameDistance, first, group);
            const int count = std::min(group, channels - first);
            for (int c = 0; c < count; ++c)
                for (int k = 0; k < 2 * length; ++k)
                    ASSERT_EQ(part[static_cast<size_t>(c * frameDistance + k)],
                              whole[static_cast<size_t>((first + c) * frameDistance + k)])
                        << "group at " << first << ", channel " << c << ", sample " << k;
            // Row count follows the last one written. In the part group that is row 5, which a
            // convolution of a full eight channels would overwrite.
            EXPECT_EQ(part[static_cast<size_t>(count * frameDistance)], -7.0f);
        }
    }
}

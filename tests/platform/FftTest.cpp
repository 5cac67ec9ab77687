/*
 * Checks Platform::RealFftBatch against a directly summed Fourier transform in double precision
 * and then against its own inverse. A layout says where each transform's samples and bins lie,
 * prepare turns it into a plan, and forward and backward run that plan on buffers the caller owns.
 * Refused layouts and use from several threads, with one batch per layout, are covered as well.
 */
#include "platform/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
float value(int transform, int sample)
{
    // Frequency and phase both depend on the transform, so samples taken from a neighbouring
    // transform give wrong bins instead of passing by chance.
    return std::sin(0.37f * static_cast<float>(sample * (transform + 1)) + static_cast<float>(transform));
}
} // namespace

TEST(RealFftBatch, ForwardAndBackwardMatchTheDefinitionForStridedLayouts)
{
    struct Case
    {
        // Element i of transform t sits at t * distance + i * stride. With size 8, count 5, stride
        // 5 and distance 1, sample 2 of transform 3 is at 3 + 10 = 13; with size 16, stride 1 and
        // distance 16 it would be at 50.
        int size, count, realStride, realDistance, complexStride, complexDistance;
    };
    // Contiguous frames; interleaved transforms (one per sample, as across lines);
    // odd sizes; spectra padded apart.
    for (const Case& c : { Case { 16, 3, 1, 16, 1, 9 }, Case { 8, 5, 5, 1, 5, 1 }, Case { 9, 4, 4, 1, 4, 1 },
                           Case { 512, 2, 1, 512, 1, 264 }, Case { 1, 2, 1, 1, 1, 1 } })
    {
        Platform::RealFftLayout layout;
        layout.size = c.size;
        layout.count = c.count;
        layout.realStride = c.realStride;
        layout.realDistance = c.realDistance;
        layout.complexStride = c.complexStride;
        layout.complexDistance = c.complexDistance;
        Platform::RealFftBatch fft;
        // The factor 1 / size has to act on the way back only: the forward bins are compared with
        // the plain unscaled sum, while forward followed by backward must return the input.
        ASSERT_TRUE(fft.prepare(layout, 1.0f / static_cast<float>(c.size)));

        // One float more than needed, to run the same data from a base that is
        // not 16-byte aligned as well.
        for (int offset : { 0, 1 })
        {
            std::vector<float> real(static_cast<std::size_t>(layout.realExtent() + 1), -7.0f);
            std::vector<Platform::Complex> spectra(static_cast<std::size_t>(layout.complexExtent() + 1));
            float* in = real.data() + offset;
            Platform::Complex* out = spectra.data() + offset;
            for (int t = 0; t < c.count; ++t)
                for (int i = 0; i < c.size; ++i)
                    in[t * c.realDistance + i * c.realStride] = value(t, i);
            fft.forward(in, out);
            for (int t = 0; t < c.count; ++t)
                for (int k = 0; k < layout.bins(); ++k)
                {
                    // The tolerance grows with the size because the bins do: 1e-4 * 512 allows
                    // 0.0512, while size 1 allows 0.0001.
                    std::complex<double> expected;
                    for (int i = 0; i < c.size; ++i)
                        expected += std::polar(static_cast<double>(value(t, i)), -2.0 * M_PI * k * i / c.size);
                    const auto got = out[t * c.complexDistance + k * c.complexStride];
                    ASSERT_NEAR(got.real(), expected.real(), 1e-4 * c.size) << c.size << " t " << t << " k " << k;
                    ASSERT_NEAR(got.imag(), expected.imag(), 1e-4 * c.size) << c.size << " t " << t << " k " << k;
                }
            // Clearing the samples makes sure the comparison below sees what backward wrote and
            // not the input left in place.
            for (int t = 0; t < c.count; ++t)
                for (int i = 0; i < c.size; ++i)
                    in[t * c.realDistance + i * c.realStride] = 0.0f;
            fft.backward(out, in);
            for (int t = 0; t < c.count; ++t)
                for (int i = 0; i < c.size; ++i)
                    ASSERT_NEAR(in[t * c.realDistance + i * c.realStride], value(t, i), 1e-5)
                        << c.size << " t " << t << " i " << i;
        }
    }
}

TEST(RealFftBatch, InvalidLayoutsAreRefusedAndUnpreparedBatchesDoNothing)
{
    Platform::RealFftBatch fft;
    Platform::RealFftLayout layout;
    layout.size = 0;
    EXPECT_FALSE(fft.prepare(layout, 1.0f));
    layout.size = 8;
    layout.realStride = 0;
    EXPECT_FALSE(fft.prepare(layout, 1.0f));
    EXPECT_FALSE(fft.isPrepared());
    float data[8] = { 1.0f };
    // Eight real samples have 8 / 2 + 1 = 5 distinct bins. Value-initialised to zero, they show
    // that forward on the unprepared batch wrote nothing, although data has a non-zero sum.
    Platform::Complex spectrum[5];
    fft.forward(data, spectrum);
    EXPECT_EQ(spectrum[0], Platform::Complex(0.0f, 0.0f));
}

TEST(RealFftBatch, InstancesOnSeveralThreadsPlanAndRunTogether)
{
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed; the vector is not resized while
    // they run and is read after the joins.
    std::vector<int> failures(8, 0);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i, &failures] {
            for (int size = 8; size <= 256; size *= 2)
            {
                Platform::RealFftLayout layout;
                layout.size = size + i; // some shared layouts, some not
                layout.count = 2;
                layout.realDistance = layout.size;
                layout.complexDistance = layout.bins();
                Platform::RealFftBatch fft;
                if (! fft.prepare(layout, 1.0f / static_cast<float>(layout.size)))
                {
                    ++failures[static_cast<std::size_t>(i)];
                    continue;
                }
                // Two transforms lie end to end, so the buffers hold 2 * size samples and 2 *
                // bins() spectrum values.
                std::vector<float> x(static_cast<std::size_t>(2 * layout.size), 0.5f), y(x.size());
                std::vector<Platform::Complex> s(static_cast<std::size_t>(2 * layout.bins()));
                fft.forward(x.data(), s.data());
                fft.backward(s.data(), y.data());
                for (std::size_t k = 0; k < x.size(); ++k)
                    if (std::abs(y[k] - x[k]) > 1e-5f)
                        ++failures[static_cast<std::size_t>(i)];
            }
        });
    for (auto& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

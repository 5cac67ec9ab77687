/*
 * Checks Platform::LaneRealDft, which transforms several real sequences side by side, against a
 * reference summed in double precision. Element j of lane t lies at j * stride + t, and real and
 * imaginary parts go to separate arrays laid out the same way with their own stride. Each size is
 * prepared once, run forward, compared bin by bin and then run backward to recover the input.
 */
#include "platform/LaneRealDft.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Transform t of `in` (element j at j * stride + t), in double precision.
void referenceBins(const std::vector<float>& in, long stride, int n, int t, std::vector<double>& re, std::vector<double>& im)
{
    // Real input gives a spectrum whose upper half mirrors the lower, so bins 0 to n / 2 are
    // enough. Assigning zeros also clears the sums of the previous lane, as the caller reuses both
    // vectors.
    re.assign(static_cast<size_t>(n / 2 + 1), 0.0);
    im.assign(re.size(), 0.0);
    for (int k = 0; k <= n / 2; ++k)
        for (int j = 0; j < n; ++j)
        {
            // The product is reduced modulo n before it becomes an angle, which keeps the
            // reference accurate at large j * k: for n = 1024, j = 1023 and k = 512 leave 512, an
            // angle of pi.
            const double phase = 2.0 * M_PI * static_cast<double>((static_cast<long>(j) * k) % n) / n;
            const double x = in[static_cast<size_t>(j * stride + t)];
            re[static_cast<size_t>(k)] += x * std::cos(phase);
            im[static_cast<size_t>(k)] -= x * std::sin(phase);
        }
}
} // namespace

TEST(LaneRealDft, TransformsEveryLaneAsTheDftAndBack)
{
    // Counts that fill whole groups of eight, and ones that leave a part.
    for (const int n : { 2, 4, 8, 16, 64, 256, 1024 })
        for (const int count : { 1, 8, 13, 32 })
        {
            const long stride = count + 3; // the lanes need not fill their rows
            const long binStride = count + 5;
            Platform::LaneRealDft dft;
            ASSERT_TRUE(dft.prepare(n));
            const auto in = TestSignals::noise(static_cast<size_t>(n * stride), static_cast<unsigned>(n + count));
            std::vector<float> re(static_cast<size_t>((n / 2 + 1) * binStride), -7.0f), im(re.size(), -7.0f);
            dft.forward(in.data(), stride, re.data(), im.data(), binStride, count);
            std::vector<double> expectedRe, expectedIm;
            // Bins are sums of n samples, so the tolerance scales with n, from 4.0e-6 at size 2 to
            // about 2.0e-3 at size 1024.
            const double tolerance = 2.0e-6 * n;
            for (int t = 0; t < count; ++t)
            {
                referenceBins(in, stride, n, t, expectedRe, expectedIm);
                for (int k = 0; k <= n / 2; ++k)
                {
                    ASSERT_NEAR(re[static_cast<size_t>(k * binStride + t)], expectedRe[static_cast<size_t>(k)], tolerance)
                        << n << " x " << count << " lane " << t << " bin " << k;
                    ASSERT_NEAR(im[static_cast<size_t>(k * binStride + t)], expectedIm[static_cast<size_t>(k)], tolerance)
                        << n << " x " << count << " lane " << t << " bin " << k;
                }
            }
            // Lanes past the count stay untouched.
            EXPECT_EQ(re[static_cast<size_t>(count)], -7.0f);

            // The imaginary parts of DC and Nyquist do not enter the inverse.
            im[0] = 100.0f;
            // Both changes hit lane 0: row n / 2 starts at n / 2 * binStride, which is 4 * 6 = 24
            // for n = 8 and one lane. The round trip below must still give the input back.
            im[static_cast<size_t>(n / 2 * binStride)] = -100.0f;
            std::vector<float> back(in.size(), 5.0f);
            // The inverse itself is unscaled, so the caller passes 1 / n to make forward and
            // backward cancel.
            dft.backward(re.data(), im.data(), binStride, back.data(), stride, count, 1.0f / static_cast<float>(n));
            for (int j = 0; j < n; ++j)
                for (int t = 0; t < count; ++t)
                    ASSERT_NEAR(back[static_cast<size_t>(j * stride + t)], in[static_cast<size_t>(j * stride + t)], 1.0e-5)
                        << n << " x " << count << " lane " << t << " element " << j;
            // Index count is the first padding element of row 0, which backward must leave at 5.
            EXPECT_EQ(back[static_cast<size_t>(count)], 5.0f);
        }
}

TEST(LaneRealDft, RefusesSizesItCannotTransform)
{
    Platform::LaneRealDft dft;
    for (const int n : { 0, 1, 3, 12, 2048 })
    {
        EXPECT_FALSE(dft.prepare(n)) << n;
        EXPECT_FALSE(dft.isPrepared()) << n;
    }
    std::vector<float> x(16, 1.0f), re(16, 3.0f), im(16, 3.0f);
    // With no size accepted forward has to leave its outputs alone.
    dft.forward(x.data(), 1, re.data(), im.data(), 1, 1);
    EXPECT_EQ(re[0], 3.0f);
}

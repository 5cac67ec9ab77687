/*
 * Checks Platform::RealFft and the spectrum functions beside it against slow formulas worked out
 * in the tests. Random or generated signals go through the forward transform, and the packed
 * result is compared with a double-precision DFT, multiplied, turned into magnitudes or
 * transformed back. Perm order holds n floats: the real bins 0 and n/2 first, then a real and
 * imaginary pair for each bin between them. Each test makes its own plans and buffers, so the
 * tests do not depend on their order.
 */
#include "platform/RealFft.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
// The DFT in double precision, packed in Perm order.
std::vector<double> referencePerm(const std::vector<float>& x)
{
    // Cost grows with the square of n: at 16384 samples, 8193 bins of 16384 steps make about 134
    // million steps.
    const int n = static_cast<int>(x.size());
    std::vector<double> cosTable(static_cast<size_t>(n)), sinTable(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const double phase = 2.0 * M_PI * i / n;
        cosTable[static_cast<size_t>(i)] = std::cos(phase);
        sinTable[static_cast<size_t>(i)] = std::sin(phase);
    }
    // Sums one bin with the forward sign, exp(-2 pi i k t / n). The table index steps by k modulo
    // n instead of computing k * t, so it stays inside the tables: with n = 8 and k = 3 it runs 0,
    // 3, 6, 1, 4.
    auto bin = [&](int k, double& re, double& im) {
        re = 0.0;
        im = 0.0;
        size_t index = 0;
        for (int t = 0; t < n; ++t)
        {
            re += x[static_cast<size_t>(t)] * cosTable[index];
            im -= x[static_cast<size_t>(t)] * sinTable[index];
            index = (index + static_cast<size_t>(k)) % static_cast<size_t>(n);
        }
    };
    std::vector<double> perm(static_cast<size_t>(n));
    double re = 0.0, im = 0.0;
    bin(0, re, im);
    perm[0] = re;
    // One sample has bin 0 alone, and perm[1] would lie past the end.
    if (n == 1)
        return perm;
    // For real input the imaginary parts of bins 0 and n/2 are zero, so n/2 can take the slot
    // beside bin 0 and the whole spectrum fits in n values.
    bin(n / 2, re, im);
    perm[1] = re;
    for (int k = 1; k < n / 2; ++k)
    {
        bin(k, re, im);
        perm[static_cast<size_t>(2 * k)] = re;
        perm[static_cast<size_t>(2 * k + 1)] = im;
    }
    return perm;
}
} // namespace

TEST(RealFft, ForwardMatchesReferenceDftInPermOrderAndInverseRestoresInput)
{
    // Each of these is even with no prime factor above 5, such as 1000 = 2^3 * 5^3 and 3072 = 2^10
    // * 3.
    std::vector<int> sizes { 6, 10, 1000, 2560, 3072, 6144 }; // smooth sizes a convolver picks
    for (int n = 2; n <= 16384; n *= 2)
        sizes.push_back(n);
    for (const int n : sizes)
    {
        Platform::RealFft fft(n, Platform::RealFft::Sizes::smooth);
        ASSERT_EQ(fft.getSize(), n);
        const auto x = randomSignal(n, static_cast<unsigned>(n));
        const auto expected = referencePerm(x);

        std::vector<float> perm(static_cast<size_t>(n));
        fft.forward(x.data(), perm.data());
        // The error is measured against the largest value of the spectrum, since a bin near zero
        // has no useful relative error of its own.
        double peak = 0.0, worst = 0.0;
        for (int i = 0; i < n; ++i)
        {
            peak = std::max(peak, std::abs(expected[static_cast<size_t>(i)]));
            worst = std::max(worst, std::abs(perm[static_cast<size_t>(i)] - expected[static_cast<size_t>(i)]));
        }
        EXPECT_LE(worst, 1e-4 * peak) << "N " << n;

        const auto spectrum = perm;
        std::vector<float> back(static_cast<size_t>(n));
        // The inverse carries the 1/n scale itself: without it, back would hold n times x.
        fft.inverse(perm.data(), back.data());
        EXPECT_EQ(perm, spectrum) << "the inverse must leave its input intact, N " << n;
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(back[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-5) << "N " << n << " sample " << i;

        // In place both ways.
        auto io = x;
        fft.forward(io.data(), io.data());
        fft.inverse(io.data(), io.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(io[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-5) << "N " << n;
    }
}

TEST(RealFft, SizesOtherThanPowersOfTwoThrowUnlessSmoothSizesAreAsked)
{
    EXPECT_EQ(Platform::RealFft(1).getSize(), 1);
    EXPECT_THROW(Platform::RealFft(1000), std::invalid_argument);
    EXPECT_THROW(Platform::RealFft(1023), std::invalid_argument);
    // 1024 = 2^10, hence order 10.
    EXPECT_EQ(Platform::RealFft(1024).getOrder(), 10);
    EXPECT_THROW(Platform::RealFft(0), std::invalid_argument);
    EXPECT_THROW(Platform::RealFft(-8), std::invalid_argument);
    // Twice the largest size is still a power of two, so this is refused for its size alone.
    EXPECT_THROW(Platform::RealFft((1 << Platform::RealFft::maxOrder) * 2), std::invalid_argument);

    using Sizes = Platform::RealFft::Sizes;
    EXPECT_EQ(Platform::RealFft(1000, Sizes::smooth).getSize(), 1000);
    // The order rounds up for a size between powers of two: 2048 < 2560 <= 4096 = 2^12.
    EXPECT_EQ(Platform::RealFft(2560, Sizes::smooth).getOrder(), 12);
    EXPECT_EQ(Platform::RealFft(1024, Sizes::smooth).getOrder(), 10);
    // 15 is odd, 14 and 1792 contain the factor 7, and the last value is just above the size
    // limit.
    for (const int refused : { 0, -8, 15, 14, 2 * 7 * 128, (1 << Platform::RealFft::maxOrder) + 2 })
        EXPECT_THROW(Platform::RealFft(refused, Sizes::smooth), std::invalid_argument) << refused;
}

// The Perm product of two spectra is the spectrum of the circular convolution.
TEST(RealFft, PermProductIsCircularConvolution)
{
    const int n = 64;
    const auto a = randomSignal(n, 1), b = randomSignal(n, 2);
    std::vector<double> expected(static_cast<size_t>(n), 0.0);
    // Direct circular convolution: indices past the end wrap, so a[40] * b[30] lands in 70 % 64 =
    // 6.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            expected[static_cast<size_t>((i + j) % n)] += double(a[static_cast<size_t>(i)]) * b[static_cast<size_t>(j)];

    Platform::RealFft fft(n);
    std::vector<float> sa(static_cast<size_t>(n)), sb(static_cast<size_t>(n)), product(static_cast<size_t>(n));
    fft.forward(a.data(), sa.data());
    fft.forward(b.data(), sb.data());
    Platform::multiplyPerm(sa.data(), sb.data(), product.data(), n);

    // Two additions from zero must give twice the convolution, which a function that overwrote its
    // output would not.
    std::vector<float> accumulated(static_cast<size_t>(n), 0.0f);
    Platform::multiplyAddPerm(sa.data(), sb.data(), accumulated.data(), n);
    Platform::multiplyAddPerm(sa.data(), sb.data(), accumulated.data(), n);

    std::vector<float> result(static_cast<size_t>(n)), doubled(static_cast<size_t>(n));
    fft.inverse(product.data(), result.data());
    fft.inverse(accumulated.data(), doubled.data());
    for (int i = 0; i < n; ++i)
    {
        EXPECT_NEAR(result[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-4);
        EXPECT_NEAR(doubled[static_cast<size_t>(i)], 2.0 * expected[static_cast<size_t>(i)], 2e-4);
    }

    // Aliasing the output with an input.
    Platform::multiplyPerm(sa.data(), sb.data(), sa.data(), n);
    // Exact equality, because the same inputs go through the same function. This comes last, as it
    // overwrites sa.
    EXPECT_EQ(sa, product);
}

// Plans made and destroyed from several threads at once share FFTW's planner.
TEST(RealFft, ConcurrentPlanningFromSeveralThreadsIsSafe)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 40; ++i)
            {
                // Orders run from 1 to 13, sizes 2 to 8192. Adding t makes the threads ask for
                // different sizes at the same step.
                Platform::RealFft fft(1 << (1 + (i + t) % 13));
                std::vector<float> x(static_cast<size_t>(fft.getSize()), 1.0f), perm(x.size());
                fft.forward(x.data(), perm.data());
                // Bin 0 is the sum of the samples, so n ones give n. A failed ASSERT returns from
                // this thread's lambda only.
                ASSERT_FLOAT_EQ(perm[0], static_cast<float>(fft.getSize()));
            }
        });
    // A std::thread destroyed while still joinable ends the program, so each is joined before the
    // vector goes.
    for (auto& thread : threads)
        thread.join();
}

// The accumulation takes a vector path on some processors: it must give the
// bits of the bin-by-bin formula at every length, remainders included.
TEST(RealFft, PermAccumulationMatchesTheBinFormulaToTheBit)
{
    // Length 2 has no complex pair at all; 8, 10, 16 and 18 hold 3, 4, 7 and 8 pairs, so the count
    // left over by a vector loop varies.
    for (const int n : { 2, 8, 10, 16, 18, 64, 4096 })
    {
        const auto a = randomSignal(n, 3), b = randomSignal(n, 4), start = randomSignal(n, 5);
        std::vector<float> expected(start.begin(), start.end()), got(start.begin(), start.end());
        // The first two values are separate real bins. The complex formula below would mix them.
        expected[0] += a[0] * b[0];
        expected[1] += a[1] * b[1];
        for (int i = 2; i + 1 < n; i += 2)
        {
            // The product is complete before it is added to the accumulator. Adding its terms one
            // by one could round to different bits.
            const float re = a[static_cast<size_t>(i)] * b[static_cast<size_t>(i)] - a[static_cast<size_t>(i + 1)] * b[static_cast<size_t>(i + 1)];
            const float im = a[static_cast<size_t>(i)] * b[static_cast<size_t>(i + 1)] + a[static_cast<size_t>(i + 1)] * b[static_cast<size_t>(i)];
            expected[static_cast<size_t>(i)] += re;
            expected[static_cast<size_t>(i + 1)] += im;
        }
        Platform::multiplyAddPerm(a.data(), b.data(), got.data(), n);
        // Comparing bytes allows no tolerance and even tells 0.0 from -0.0.
        ASSERT_EQ(0, std::memcmp(expected.data(), got.data(), sizeof(float) * static_cast<size_t>(n))) << n;
    }
}

TEST(RealFft, PermMagnitudesGiveEveryBinWithTheUpperHalfMirrored)
{
    for (const int n : { 1, 2, 8, 64 })
    {
        SCOPED_TRACE(n);
        std::vector<float> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] = std::sin(0.9f * static_cast<float>(i)) + 0.25f * static_cast<float>(i % 3);
        const auto reference = referencePerm(x);
        Platform::RealFft fft(n);
        // No magnitude is negative, so an entry left unwritten keeps -1 and fails the comparison.
        std::vector<float> perm(static_cast<size_t>(n)), magnitudes(static_cast<size_t>(n), -1.0f);
        fft.forward(x.data(), perm.data());
        Platform::permMagnitudes(perm.data(), magnitudes.data(), n);
        for (int k = 0; k < n; ++k)
        {
            // Real input makes bin n - k the conjugate of bin k, with the same magnitude. With n =
            // 8, k = 6 gives m = 2, read from reference[4] and reference[5].
            const int m = k <= n / 2 ? k : n - k;
            double expected = 0.0;
            // Bin 0 has to be tested first: with n = 1, n / 2 is also 0 and reference[1] does not
            // exist.
            if (m == 0)
                expected = std::fabs(reference[0]);
            else if (m == n / 2)
                expected = std::fabs(reference[1]);
            else
                expected = std::hypot(reference[static_cast<size_t>(2 * m)], reference[static_cast<size_t>(2 * m + 1)]);
            // The tolerance is absolute near zero and relative for large magnitudes.
            EXPECT_NEAR(magnitudes[static_cast<size_t>(k)], expected, 1e-4 * (1.0 + expected)) << k;
        }
    }
}

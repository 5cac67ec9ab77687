/*
 * Compares the vector kernels for complex numbers, floats and matrices with plain scalar code.
 * Lengths are mostly chosen so that both the vector body and the remainder run, and spare elements
 * around the data reveal writes outside the range. Exact comparison is used where a kernel
 * promises the bits of a plain formula, and a tolerance where the reference is computed another
 * way.
 */
#include "platform/ComplexMath.h"
#include "platform/MatrixMultiply.h"
#include "platform/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(ComplexMath, KernelsMatchTheLibraryArithmetic)
{
    // Odd, so a vector body of any even width leaves a remainder to run.
    const int n = 37;
    std::vector<Platform::Complex> a(n), b(n), out(n);
    for (int i = 0; i < n; ++i)
    {
        a[static_cast<std::size_t>(i)] = { std::cos(0.3f * i) * (1.0f + 0.1f * i), std::sin(0.7f * i) };
        // The real part never falls below 0.5, so the division further down has no divisor near
        // zero.
        b[static_cast<std::size_t>(i)] = { 0.5f + 0.01f * i, -0.25f * std::cos(1.1f * i) };
    }
    Platform::multiplyComplex(a.data(), b.data(), out.data(), n);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_LT(std::abs(out[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)]), 1e-6f);
        // The vector path and the remainder alike give the formula's bits.
        const float ar = a[static_cast<std::size_t>(i)].real(), ai = a[static_cast<std::size_t>(i)].imag();
        const float br = b[static_cast<std::size_t>(i)].real(), bi = b[static_cast<std::size_t>(i)].imag();
        // Equal bits need the same roundings on both sides: two products and one sum, each
        // rounded. Fusing a product into the sum on one side alone could change the last bit.
        EXPECT_EQ(out[static_cast<std::size_t>(i)].real(), ar * br - ai * bi) << i;
        EXPECT_EQ(out[static_cast<std::size_t>(i)].imag(), ar * bi + ai * br) << i;
    }
    // In place, as the modulator's phasor recursion runs.
    auto inPlace = a;
    // Output and first input are the same array, so a kernel must load both parts of an element
    // before it stores either.
    Platform::multiplyComplex(inPlace.data(), b.data(), inPlace.data(), n);
    EXPECT_EQ(inPlace, out);
    // Reuses out, which is fine only because the in-place result has already been compared with
    // it.
    Platform::divideComplex(a.data(), b.data(), out.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_LT(std::abs(out[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)] / b[static_cast<std::size_t>(i)]), 1e-5f);
    std::vector<float> magnitudes(n);
    Platform::magnitude(a.data(), magnitudes.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(magnitudes[static_cast<std::size_t>(i)], std::abs(a[static_cast<std::size_t>(i)]));

    // Integer powers of unit phasors: the per-block step of a phase recursion.
    std::vector<Platform::Complex> exponent(n, Platform::Complex(64.0f, 0.0f));
    // The bases are shorter than 1, so the powers get tiny: for i = 0 the magnitude is about
    // 0.559, and its 64th power about 1e-16. There the absolute 1e-12 decides, while for larger
    // results the relative part does.
    Platform::powerComplex(b.data(), exponent.data(), out.data(), n);
    for (int i = 0; i < n; ++i)
    {
        const auto expected = std::pow(std::complex<double>(b[static_cast<std::size_t>(i)]), 64.0);
        EXPECT_LT(std::abs(std::complex<double>(out[static_cast<std::size_t>(i)]) - expected), 1e-4 * std::abs(expected) + 1e-12);
    }

    auto strided = a;
    // Twelve elements from index 1 in steps of 3: 1, 4, 7 and so on to 34. The factor is the
    // imaginary unit, which turns (re, im) into (-im, re), and the elements in between must stay
    // as they were.
    Platform::scaleComplexStrided({ 0.0f, 1.0f }, strided.data() + 1, 12, 3);
    for (int i = 0; i < n; ++i)
    {
        const bool scaled = i >= 1 && (i - 1) % 3 == 0 && (i - 1) / 3 < 12;
        const auto expected = scaled ? a[static_cast<std::size_t>(i)] * Platform::Complex(0.0f, 1.0f) : a[static_cast<std::size_t>(i)];
        EXPECT_LT(std::abs(strided[static_cast<std::size_t>(i)] - expected), 1e-6f) << i;
    }

    // Stride 1 (the vector path) gives the plain formula's bits.
    const Platform::Complex factor(0.6f, -0.8f);
    auto dense = a;
    // One short of the array, so the last element shows whether the kernel writes past its count.
    Platform::scaleComplexStrided(factor, dense.data(), n - 1, 1);
    for (int i = 0; i < n; ++i)
    {
        const float re = a[static_cast<std::size_t>(i)].real(), im = a[static_cast<std::size_t>(i)].imag();
        const bool scaled = i < n - 1;
        const float expectedRe = scaled ? re * factor.real() - im * factor.imag() : re;
        const float expectedIm = scaled ? re * factor.imag() + im * factor.real() : im;
        EXPECT_EQ(dense[static_cast<std::size_t>(i)].real(), expectedRe) << i;
        EXPECT_EQ(dense[static_cast<std::size_t>(i)].imag(), expectedIm) << i;
    }
}

// The multiply-add of a partitioned convolution: the terms of each bin summed
// in order, then added, with the plain formula's bits on the vector path and
// the remainder alike; the pair gives each filter's sums as the single form does.
TEST(ComplexMath, SeriesMultiplyAddSumsEachBinInOrder)
{
    // The stride is 3 more than the bin count, so a kernel that stepped through the filters by n
    // would pick up wrong coefficients.
    const int n = 37, count = 3, stride = 40;
    // The inputs sit in separate arrays reached by pointer, while the filters lie in one array, a
    // row per term: row j starts at j * stride, here 0, 40 and 80.
    std::vector<std::vector<Platform::Complex>> x(count, std::vector<Platform::Complex>(n));
    std::vector<Platform::Complex> a(stride * count), b(stride * count);
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < n; ++i)
        {
            x[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = { std::cos(0.3f * i + j),
                                                                            std::sin(0.7f * i - j) };
            a[static_cast<std::size_t>(j * stride + i)] = { 0.5f + 0.01f * i, -0.25f * std::cos(1.1f * i + j) };
            b[static_cast<std::size_t>(j * stride + i)] = { std::sin(0.2f * i * j), 0.125f * i };
        }
    // Newest first, as a delay line is read: the terms in any order of arrays.
    const Platform::Complex* series[count] = { x[2].data(), x[0].data(), x[1].data() };
    // Not zero, so a kernel that overwrote its output instead of adding to it would fail.
    std::vector<Platform::Complex> start(n);
    for (int i = 0; i < n; ++i)
        start[static_cast<std::size_t>(i)] = { 0.01f * i, -1.0f };
    auto single = start, pairA = start, pairB = start;
    Platform::multiplyAddComplexSeries(series, a.data(), stride, count, single.data(), n);
    // One pass over the inputs serves both filters. Its first output must have the same bits as
    // the single form, so callers can swap one for the other.
    Platform::multiplyAddComplexSeriesPair(series, a.data(), b.data(), stride, count, pairA.data(), pairB.data(), n);
    for (int i = 0; i < n; ++i)
    {
        // The sums start from zero and meet the start value at the very end. Float addition is not
        // associative, so adding term by term onto the start value could give other bits.
        float sumRe = 0.0f, sumIm = 0.0f, otherRe = 0.0f, otherIm = 0.0f;
        for (int j = 0; j < count; ++j)
        {
            const auto v = series[j][i];
            const auto f = a[static_cast<std::size_t>(j * stride + i)], g = b[static_cast<std::size_t>(j * stride + i)];
            sumRe += v.real() * f.real() - v.imag() * f.imag();
            sumIm += v.imag() * f.real() + v.real() * f.imag();
            otherRe += v.real() * g.real() - v.imag() * g.imag();
            otherIm += v.imag() * g.real() + v.real() * g.imag();
        }
        const auto s0 = start[static_cast<std::size_t>(i)];
        EXPECT_EQ(single[static_cast<std::size_t>(i)], Platform::Complex(s0.real() + sumRe, s0.imag() + sumIm)) << i;
        EXPECT_EQ(pairA[static_cast<std::size_t>(i)], single[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(pairB[static_cast<std::size_t>(i)], Platform::Complex(s0.real() + otherRe, s0.imag() + otherIm)) << i;
    }
}

TEST(VectorMath, CopyFillScaleAndScaledAccumulation)
{
    std::vector<float> a(19), b(19, 1.0f), out(19);
    // Multiples of one half keep the results exact in a float, so equality can be asked for. At i
    // = 18 the source is 9, the scaled value -18 and the accumulated one 1 + 3 * 9 = 28.
    for (int i = 0; i < 19; ++i)
        a[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i);
    Platform::copy(a.data(), out.data(), 19);
    EXPECT_EQ(out, a);
    Platform::scale(a.data(), -2.0f, out.data(), 19);
    Platform::addScaled(a.data(), 3.0f, b.data(), 19);
    for (int i = 0; i < 19; ++i)
    {
        EXPECT_EQ(out[static_cast<std::size_t>(i)], -2.0f * a[static_cast<std::size_t>(i)]);
        EXPECT_EQ(b[static_cast<std::size_t>(i)], 1.0f + 3.0f * a[static_cast<std::size_t>(i)]);
    }
    Platform::fill(4.0f, out.data(), 19);
    EXPECT_EQ(out, std::vector<float>(19, 4.0f));
}

// The delay line's lagged tap: the held sample at the first place, the source
// one place on, with the bits of the plain loop at every length and offset
// (vector body, remainder, a destination off the vectors' alignment).
TEST(VectorMath, LaggedScaledAccumulationMatchesTheHeldSampleAndTheShiftedSource)
{
    // A length of 1 uses the held sample alone. The others sit on a power of two or just beside
    // it, where the change from vector body to remainder goes wrong most easily.
    for (const int n : { 1, 2, 8, 9, 255, 256, 257 })
        for (const int offset : { 0, 3 })
        {
            // Two spare places behind the stretch, and the offset's places before it, are part of
            // the comparison at the end, so a stray write is caught.
            std::vector<float> source(static_cast<std::size_t>(n)),
                destination(static_cast<std::size_t>(n + offset + 2));
            for (int i = 0; i < n; ++i)
                source[static_cast<std::size_t>(i)] = std::sin(0.37f * static_cast<float>(i)) * 1e-3f;
            for (std::size_t i = 0; i < destination.size(); ++i)
                destination[i] = std::cos(0.11f * static_cast<float>(i));
            auto expected = destination;
            const float held = -0.625f, factor = 0.3f;
            expected[static_cast<std::size_t>(offset)] += factor * held;
            // Stops one short, as the held sample takes the first place. For n = 2 the destination
            // gets factor * held and then factor * source[0]; source[1] is not used.
            for (int i = 0; i + 1 < n; ++i)
                expected[static_cast<std::size_t>(offset + 1 + i)] += factor * source[static_cast<std::size_t>(i)];
            Platform::addScaledLagged(source.data(), held, factor, destination.data() + offset, n);
            EXPECT_EQ(destination, expected) << "n " << n << " offset " << offset;
        }
}

// A ring's stretch read out: the bits it held, the ring left at zero and
// nothing beyond the stretch touched.
TEST(VectorMath, MovingOutOfARingCopiesItAndLeavesZeros)
{
    for (const int n : { 0, 1, 7, 8, 9, 256, 257 })
    {
        // One guard element before the stretch and one after it, hence the + 1 on the pointers and
        // indices below.
        const auto size = static_cast<std::size_t>(n + 2);
        std::vector<float> ring(size);
        // A negative zero at every fifth place tests the sign bit, which a move by way of
        // arithmetic could lose.
        for (std::size_t i = 0; i < size; ++i)
            ring[i] = i % 5 == 0 ? -0.0f : std::cos(0.11f * static_cast<float>(i));
        auto moved = ring;
        std::vector<float> taken(size, 7.0f), expectedTaken(size, 7.0f);
        std::copy(ring.begin() + 1, ring.begin() + 1 + n, expectedTaken.begin() + 1);
        Platform::moveOut(moved.data() + 1, taken.data() + 1, n);
        for (std::size_t i = 0; i < size; ++i)
        {
            // -0.0 and 0.0 compare equal, so the sign has to be asked for separately from the
            // value.
            EXPECT_EQ(std::signbit(taken[i]), std::signbit(expectedTaken[i])) << "n " << n << " at " << i;
            // Inside the stretch the ring must read zero; the two guard elements keep what they
            // held.
            EXPECT_EQ(moved[i], i >= 1 && i < static_cast<std::size_t>(n + 1) ? 0.0f : ring[i]) << "n " << n;
        }
        EXPECT_EQ(taken, expectedTaken) << "n " << n;
    }
}

// Written onto a stretch known to be zeros: the bits of adding onto them.
TEST(VectorMath, CopyingOntoZerosMatchesAnAdditionOntoZeros)
{
    for (const int n : { 0, 1, 7, 8, 9, 256, 257 })
    {
        const auto size = static_cast<std::size_t>(n + 2);
        std::vector<float> source(size);
        for (std::size_t i = 0; i < size; ++i)
            source[i] = i % 3 == 0 ? -0.0f : std::sin(0.37f * static_cast<float>(i));
        // Both arrays begin at 7, yet only the expected one is zeroed first. The kernel therefore
        // has to replace what it finds: adding to it would leave 7 too much.
        std::vector<float> expected(size, 7.0f), out(size, 7.0f);
        Platform::fill(0.0f, expected.data() + 1, n);
        // Adding -0.0 onto 0.0 gives 0.0, so the reference has no negative zeros left in the
        // stretch. A plain copy would keep them and fail the sign check below.
        Platform::addScaled(source.data() + 1, 1.0f, expected.data() + 1, n);
        Platform::copyOntoZeros(source.data() + 1, out.data() + 1, n);
        for (std::size_t i = 0; i < size; ++i)
            EXPECT_EQ(std::signbit(out[i]), std::signbit(expected[i])) << "n " << n << " at " << i;
        EXPECT_EQ(out, expected) << "n " << n;
    }
}

TEST(MatrixMultiplier, EveryKernelMatchesANaiveProductWithLeadingDimensions)
{
    struct Case
    {
        int m, n, k;
    };
    for (auto kernel : { Platform::MatrixKernel::baseline, Platform::MatrixKernel::avx2Fma })
    {
        // Running a kernel the processor lacks would stop the test with an illegal instruction, so
        // what gets covered depends on the machine.
        if (! Platform::isMatrixKernelSupported(kernel))
            continue;
        for (const Case& c : { Case { 1, 1, 1 }, Case { 5, 3, 7 }, Case { 64, 64, 64 }, Case { 256, 256, 256 },
                               Case { 300, 17, 513 }, Case { 33, 0, 4 } })
        {
            // Columns are stored one after another, with element (i, p) at i + p * lda. The extra
            // 3, 1 and 2 rows make the leading dimensions differ from the block's own height, so
            // mixing them up gives wrong results.
            const int lda = c.m + 3, ldb = c.k + 1, ldc = c.m + 2;
            // With no columns the vector would be empty and its data pointer possibly null; at
            // least one column keeps the pointers real for that case.
            std::vector<float> a(static_cast<std::size_t>(lda * c.k)), b(static_cast<std::size_t>(ldb * std::max(1, c.n)));
            // The 99 serves twice: in the spare rows it reveals stray writes, and within the block
            // it shows that the product replaces the old contents and is not added to them.
            std::vector<float> out(static_cast<std::size_t>(ldc * std::max(1, c.n)), 99.0f);
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] = std::sin(0.1f * static_cast<float>(i));
            for (std::size_t i = 0; i < b.size(); ++i)
                b[i] = std::cos(0.07f * static_cast<float>(i));
            Platform::MatrixMultiplier multiplier;
            multiplier.prepare(64, 64, 64, kernel); // smaller than some cases: grows on demand
            // A quiet fall back to another kernel would make the rest of this round test the wrong
            // code.
            ASSERT_EQ(multiplier.getKernel(), kernel);
            multiplier.multiply(c.m, c.n, c.k, a.data(), lda, b.data(), ldb, out.data(), ldc);
            for (int j = 0; j < c.n; ++j)
                for (int i = 0; i < ldc; ++i)
                {
                    const float got = out[static_cast<std::size_t>(i + j * ldc)];
                    // Rows m and m + 1 of a column are padding between the blocks and must still
                    // hold the marker.
                    if (i >= c.m)
                    {
                        ASSERT_EQ(got, 99.0f) << "wrote past the block";
                        continue;
                    }
                    double expected = 0.0;
                    for (int p = 0; p < c.k; ++p)
                        expected += static_cast<double>(a[static_cast<std::size_t>(i + p * lda)]) * b[static_cast<std::size_t>(p + j * ldb)];
                    // The reference is summed in double, so the difference is practically the
                    // kernel's own float rounding. That grows with the number of terms, and so
                    // does the tolerance: about 0.005 for k = 513.
                    ASSERT_NEAR(got, expected, 1e-5 * c.k) << Platform::getMatrixKernelName(kernel) << " " << c.m << "x"
                                                           << c.n << "x" << c.k << " at " << i << "," << j;
                }
        }
    }
}

TEST(ComplexMath, DoubleKernelsEvaluateABiquadResponseAsTheLibraryDoes)
{
    // H(z) = (b0 z^2 + b1 z + b2) / (z^2 + a1 z + a2) on the unit circle, built
    // from the vector steps and checked against std::complex arithmetic.
    const int n = 41;
    const double b0 = 1.2, b1 = -1.7, b2 = 0.6, a1 = -1.6, a2 = 0.7;
    std::vector<double> phase(n), magnitudes(n);
    // 41 points from 0 to just under pi, both ends included.
    for (int i = 0; i < n; ++i)
        phase[static_cast<size_t>(i)] = 3.14159 * i / (n - 1);
    using CD = Platform::ComplexDouble;
    std::vector<CD> z(n), z2(n), numerator(n), denominator(n), response(n);
    Platform::unitPhasors(phase.data(), z.data(), n);
    // Both factors are the same array here, which gives the squares.
    Platform::multiplyComplex(z.data(), z.data(), z2.data(), n);
    // The numerator builds up in place: scaling sets it to b0 z^2, then b1 z and b2 are added.
    // Scaling has to come first because it is the step that overwrites; the other two accumulate.
    Platform::scaleComplex(z2.data(), b0, numerator.data(), n);
    Platform::addScaledComplex(z.data(), b1, numerator.data(), n);
    Platform::addConstantComplex(CD(b2, 0.0), numerator.data(), n);
    // Scaling by 1 serves as the copy that starts the denominator, whose leading coefficient is 1.
    Platform::scaleComplex(z2.data(), 1.0, denominator.data(), n);
    Platform::addScaledComplex(z.data(), a1, denominator.data(), n);
    Platform::addConstantComplex(CD(a2, 0.0), denominator.data(), n);
    Platform::divideComplex(numerator.data(), denominator.data(), response.data(), n);
    Platform::magnitude(response.data(), magnitudes.data(), n);
    // With the next step this turns a magnitude into 2 * (|H| - 1). At phase 0 z is 1, so H is
    // (1.2 - 1.7 + 0.6) / (1 - 1.6 + 0.7) = 0.1 / 0.1, and the result is close to 0.
    Platform::addConstant(-1.0, magnitudes.data(), n);
    // Source and destination are the same array, so scaling in place is covered as well.
    Platform::scale(magnitudes.data(), 2.0, magnitudes.data(), n);
    for (int i = 0; i < n; ++i)
    {
        const CD w = std::polar(1.0, phase[static_cast<size_t>(i)]);
        const CD h = (b0 * w * w + b1 * w + b2) / (w * w + a1 * w + a2);
        // The distance between the complex values is checked, so an error in phase fails here even
        // when the magnitude is right.
        EXPECT_NEAR(std::abs(response[static_cast<size_t>(i)] - h), 0.0, 1e-12) << i;
        EXPECT_NEAR(magnitudes[static_cast<size_t>(i)], 2.0 * (std::abs(h) - 1.0), 1e-12) << i;
    }
}

/*
 * Checks a matrix mixer against a slow reference product summed in double, while its matrix stays,
 * fades into another or is replaced at once. All storage is column-major: signals hold one sample
 * per row and one channel per column, matrices one input per row and one output per column. A test
 * hands over a matrix and then calls apply chunk by chunk; the mixer carries the fade position
 * between calls, so expected values depend on how many samples have passed since the change. The
 * last test compares mixers with each other instead.
 */
#include "reverb/engine/QRTMatrixMixer.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
QRTFloatMatrix randomMatrix(int rows, int cols, std::uint32_t seed)
{
    QRTFloatMatrix m;
    m.resize(rows, cols);
    m.setData(TestSignals::noise(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), seed));
    return m;
}

// A random matrix, or with `sparse` a panning-like one: one gain per input,
// on an output that moves with the seed.
QRTFloatMatrix panningMatrix(int inputs, int outputs, std::uint32_t seed, bool sparse)
{
    // Input i keeps only its gain on output (i + seed) % outputs. With 12 outputs, input 11 feeds
    // output 0 for seed 1 and output 1 for seed 2, so neighbouring seeds share no nonzero position
    // and swapping a row between them is a real change.
    auto m = randomMatrix(inputs, outputs, seed);
    if (sparse)
        for (int i = 0; i < inputs; ++i)
            for (int j = 0; j < outputs; ++j)
                if (j != (i + static_cast<int>(seed)) % outputs)
                    m.data[static_cast<std::size_t>(i + j * inputs)] = 0.0f;
    return m;
}

// (X * M)(r, j) by the textbook triple loop, in double.
double naiveProduct(const QRTFloatMatrix& x, const QRTFloatMatrix& m, int r, int j)
{
    double sum = 0.0;
    // Element (row, column) sits at row + column * rows, so the two factors step by different
    // strides: x.rows for the signal, m.rows for the matrix.
    for (int i = 0; i < x.cols; ++i)
        sum += static_cast<double>(x.data[static_cast<std::size_t>(r + i * x.rows)])
               * m.data[static_cast<std::size_t>(i + j * m.rows)];
    return sum;
}

// Chunk c of a linear blend from (X * a) to (X * b) over `fade` samples.
::testing::AssertionResult isBlendedChunk(const QRTFloatMatrix& x, const QRTFloatMatrix& y, const QRTFloatMatrix& a,
                                          const QRTFloatMatrix& b, int c, int fade)
{
    const int chunk = x.rows;
    for (int r = 0; r < chunk; ++r)
    {
        // Sample index since the change, which holds only if the caller counts c from the first
        // apply after setMatrix and keeps the chunk size constant.
        const int i = c * chunk + r;
        // The ramp includes both ends: with a fade of 256 the weight is 0 at sample 0 and exactly
        // 1 at sample 255, then stays 1. The fade must be at least 2, since 1 would divide by
        // zero.
        const double w = i < fade ? static_cast<double>(i) / (fade - 1) : 1.0;
        for (int j = 0; j < y.cols; ++j)
        {
            const double expected = (1.0 - w) * naiveProduct(x, a, r, j) + w * naiveProduct(x, b, r, j);
            const double got = y.data[static_cast<std::size_t>(r + j * chunk)];
            if (std::abs(got - expected) > 1e-5)
                return ::testing::AssertionFailure() << "sample " << i << " output " << j << ": " << got << " vs "
                                                     << expected;
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(MatrixMixer, SameSizeChangeBlendsLinearlyOver256Samples)
{
    // Chunks of 64 end exactly on the crossfade's end; chunks of 100 overrun it.
    for (int chunk : { 64, 100 })
    {
        constexpr int fade = 256, inputs = 3, outputs = 2;
        const auto a = randomMatrix(inputs, outputs, 1), b = randomMatrix(inputs, outputs, 2);
        QRTMatrixMixer mixer;
        mixer.setCrossfade(1, fade);
        mixer.setMatrix(a);
        QRTFloatMatrix x, y;
        x.resize(chunk, inputs);
        y.resize(chunk, outputs);
        for (int i = 0; i < 5; ++i)
            mixer.apply(x, y); // the first matrix is in force on its own

        // The first apply after this call is chunk 0 of the fade. With chunks of 100, chunk 2
        // covers samples 200 to 299 and so holds both the ramp's tail and 44 samples of b alone;
        // six chunks run past the end in both cases.
        mixer.setMatrix(b);
        for (int c = 0; c < 6; ++c)
        {
            x.setData(TestSignals::noise(x.data.size(), 10u + static_cast<std::uint32_t>(c)));
            mixer.apply(x, y);
            ASSERT_TRUE(isBlendedChunk(x, y, a, b, c, fade)) << "chunk " << chunk;
        }
    }
}

TEST(MatrixMixer, ChangesOfFewOrManyInputsBlendTheWholeProduct)
{
    // A change of a few rows (inputs) fades only their part of the product,
    // and a panning-like matrix (one gain per input) is applied as a sparse
    // product; the result must be the blend of the two whole products all the same.
    constexpr int fade = 256, inputs = 16, outputs = 12, chunk = 100;
    for (const bool sparse : { false, true })
    for (int changed : { 1, 3, 16 })
    {
        const auto panning = [&](std::uint32_t seed) { return panningMatrix(inputs, outputs, seed, sparse); };
        const auto a = panning(1);
        auto b = a;
        const auto other = panning(2);
        for (int i = 0; i < changed; ++i)
            for (int j = 0; j < outputs; ++j)
            {
                // Whole rows are replaced, so a sparse matrix keeps one gain per input. The step
                // of 5 scatters them: three changes hit rows 0, 5 and 10, and sixteen hit each row
                // once because 5 and 16 share no factor.
                const std::size_t at = static_cast<std::size_t>((5 * i) % inputs + j * inputs);
                b.data[at] = other.data[at];
            }
        QRTMatrixMixer mixer;
        mixer.setCrossfade(1, fade);
        mixer.setMatrix(a);
        QRTFloatMatrix x, y;
        x.resize(chunk, inputs);
        y.resize(chunk, outputs);
        mixer.apply(x, y);
        mixer.apply(x, y);

        mixer.setMatrix(b);
        EXPECT_EQ(mixer.isSparse(), sparse);
        // Up to a quarter of the inputs, here 4, the mixer reports the number of changed rows;
        // beyond that -1 is expected, as for all 16.
        EXPECT_EQ(mixer.getChangedRowCount(), changed <= inputs / 4 ? changed : -1);
        for (int c = 0; c < 4; ++c)
        {
            x.setData(TestSignals::noise(x.data.size(), 20u + static_cast<std::uint32_t>(c)));
            mixer.apply(x, y);
            // By now 200 of the 256 samples have passed. The next chunk must start at weight
            // 200/255, about 0.78, so restarting or dropping the fade here would fail it.
            if (c == 1)
                mixer.setMatrix(b); // the same matrix again: the fade goes on
            ASSERT_TRUE(isBlendedChunk(x, y, a, b, c, fade))
                << (sparse ? "sparse, " : "dense, ") << changed << " rows changed";
        }
    }
}

TEST(MatrixMixer, SizeChangeAndDisabledCrossfadeSwitchAtOnce)
{
    // The last two share a shape, so the second switch cannot be immediate because of a size
    // change, only because the crossfade is off.
    const auto a = randomMatrix(3, 2, 1), bigger = randomMatrix(4, 2, 2), sameSize = randomMatrix(4, 2, 3);
    QRTMatrixMixer mixer;
    mixer.setCrossfade(1, 256);
    mixer.setMatrix(a);
    QRTFloatMatrix x, y;
    x.resize(64, 3);
    y.resize(64, 2);
    mixer.apply(x, y);

    mixer.setMatrix(bigger); // a different number of inputs: no crossfade
    // The input must follow the matrix to four columns before the next apply, which multiplies one
    // by the other.
    x.resize(64, 4);
    x.setData(TestSignals::noise(x.data.size(), 5));
    mixer.apply(x, y);
    for (int r = 0; r < 64; ++r)
        for (int j = 0; j < 2; ++j)
            ASSERT_NEAR(y.data[static_cast<std::size_t>(r + j * 64)], naiveProduct(x, bigger, r, j), 1e-5);

    mixer.setCrossfade(0, 1);
    mixer.setMatrix(sameSize);
    mixer.apply(x, y);
    for (int r = 0; r < 64; ++r)
        for (int j = 0; j < 2; ++j)
            ASSERT_NEAR(y.data[static_cast<std::size_t>(r + j * 64)], naiveProduct(x, sameSize, r, j), 1e-5);
}

TEST(MatrixMixer, ProductEqualsNaiveTripleLoop)
{
    struct Case
    {
        int rows, inputs, outputs;
    };
    for (const Case& c : { Case { 1, 1, 1 }, Case { 7, 3, 5 }, Case { 16, 64, 64 }, Case { 232, 64, 8 },
                           Case { 256, 256, 256 }, Case { 100, 17, 33 } })
    {
        const auto m = randomMatrix(c.inputs, c.outputs, 7);
        QRTMatrixMixer mixer;
        mixer.setMatrix(m);
        QRTFloatMatrix x, y;
        x.resize(c.rows, c.inputs);
        x.setData(TestSignals::noise(x.data.size(), 8));
        y.resize(c.rows, c.outputs);
        mixer.apply(x, y);
        // Each output sums one product per input, so the allowed rounding error grows with the
        // inputs: 6.4e-5 for 64, 2.56e-4 for 256.
        const double tolerance = 1e-6 * c.inputs;
        for (int r = 0; r < c.rows; ++r)
            for (int j = 0; j < c.outputs; ++j)
                ASSERT_NEAR(y.data[static_cast<std::size_t>(r + j * c.rows)], naiveProduct(x, m, r, j), tolerance)
                    << c.rows << "x" << c.inputs << "x" << c.outputs << " at " << r << "," << j;
    }
}

TEST(MatrixMixer, MatrixWithTooFewValuesGivesSilenceNotAnOverrun)
{
    QRTFloatMatrix m;
    m.resize(2, 2);
    m.setData({ 1.0f, 2.0f, 3.0f, 4.0f });
    QRTMatrixMixer mixer;
    mixer.setMatrix(m);
    QRTFloatMatrix x, y;
    x.resize(8, 5); // five inputs against a matrix for two
    // With inputs of one, using the two rows that do exist would give 3 and 7, so a partial
    // product cannot pass for silence.
    x.data.assign(x.data.size(), 1.0f);
    y.resize(8, 2);
    // A nonzero prefill shows that the zeros are written, not merely left in place.
    y.data.assign(y.data.size(), 9.0f);
    mixer.apply(x, y);
    for (float v : y.data)
        EXPECT_EQ(v, 0.0f);
}

// The engine hands the mixers outputs it has not cleared: whatever they held
// before (NaN here), every path writes the product whole, with the bits of an
// output that held zeros.
TEST(MatrixMixer, EveryPathOverwritesWhatTheOutputHeld)
{
    constexpr int fade = 256, inputs = 16, outputs = 12, chunk = 100;
    for (const bool sparse : { false, true })
        for (const int changed : { 0, 1, 16 })
        {
            const auto panning = [&](std::uint32_t seed) { return panningMatrix(inputs, outputs, seed, sparse); };
            const auto a = panning(1), other = panning(2);
            auto b = a;
            for (int i = 0; i < changed; ++i)
                for (int j = 0; j < outputs; ++j)
                    b.data[static_cast<std::size_t>(i + j * inputs)] =
                        other.data[static_cast<std::size_t>(i + j * inputs)];
            // Each output style needs its own mixer with the same history: apply advances the
            // fade, so a shared one would render the three outputs at different positions.
            QRTMatrixMixer cleared, dirty, strided;
            for (auto* mixer : { &cleared, &dirty, &strided })
            {
                mixer->setCrossfade(1, fade);
                mixer->setMatrix(a);
            }
            QRTFloatMatrix x, zeros, nans;
            x.resize(chunk, inputs);
            // Columns written in place into a wider block, the gaps left alone.
            constexpr int stride = chunk + 5;
            // Column j starts at j * 105 and holds 100 samples followed by a gap of 5.
            std::vector<float> block(static_cast<std::size_t>(stride * outputs));
            for (int c = 0; c < 5; ++c)
            {
                // Chunk 0 runs on a alone, chunks 1 to 3 contain the fade and chunk 4 lies wholly
                // after it. With no rows changed, b equals a.
                if (c == 1)
                    for (auto* mixer : { &cleared, &dirty, &strided })
                        mixer->setMatrix(b);
                x.setData(TestSignals::noise(x.data.size(), 30u + static_cast<std::uint32_t>(c)));
                zeros.resize(chunk, outputs);
                nans.resize(chunk, outputs);
                zeros.data.assign(zeros.data.size(), 0.0f);
                // Adding to a NaN gives NaN, so a path that accumulates onto old contents instead
                // of overwriting them is exposed.
                nans.data.assign(nans.data.size(), std::numeric_limits<float>::quiet_NaN());
                cleared.apply(x, zeros);
                dirty.apply(x, nans);
                // NaN never equals anything, so a single leftover value fails this comparison.
                ASSERT_EQ(nans.data, zeros.data)
                    << (sparse ? "sparse, " : "dense, ") << changed << " rows changed, chunk " << c;
                block.assign(block.size(), std::numeric_limits<float>::quiet_NaN());
                strided.apply(x, block.data(), outputs, stride);
                for (int j = 0; j < outputs; ++j)
                {
                    const auto column = block.begin() + j * stride;
                    // Comparing bytes is stricter than comparing floats, as it also tells 0.0 from
                    // -0.0.
                    ASSERT_EQ(std::memcmp(&*column, zeros.column(j), sizeof(float) * chunk), 0)
                        << (sparse ? "sparse, " : "dense, ") << changed << " rows changed, chunk " << c << " column "
                        << j;
                    // The gap must still hold its NaNs, which catches writes past the end of a
                    // column.
                    ASSERT_TRUE(std::all_of(column + chunk, column + stride, [](float v) { return std::isnan(v); }));
                }
            }
        }
}

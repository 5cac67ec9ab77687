/*
 * Feeds noise through QRTPhaseModulator and checks that it changes the signal while keeping the
 * energy summed over all lines at each sample. Signals are planar, one line after another;
 * runChunks cuts them into chunks, processes these in place and puts the output back together. The
 * modulator carries its phase from one chunk to the next, so each run needs its own freshly set up
 * object and its chunks in order.
 */
#include "reverb/engine/QRTPhaseModulator.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Runs a planar signal (lines x total) through the modulator in chunks taken
// in turn from `chunks`, in place.
std::vector<float> runChunks(QRTPhaseModulator& modulator, const std::vector<float>& input, int lines,
                             const std::vector<int>& chunks)
{
    // Sample t of line l sits at l * total + t, so the input size must be a multiple of lines.
    const int total = static_cast<int>(input.size()) / lines;
    std::vector<float> output(input.size()), block;
    for (int s = 0, i = 0; s < total; ++i)
    {
        // i counts chunks and wraps round the list, while s counts samples; the minimum shortens
        // the last chunk to what is left.
        const int n = std::min(chunks[static_cast<std::size_t>(i) % chunks.size()], total - s);
        // The block is packed for this chunk: line l starts at l * n, so the distance between
        // lines changes with the chunk length.
        block.resize(static_cast<std::size_t>(n * lines));
        for (int l = 0; l < lines; ++l)
            std::copy_n(input.begin() + l * total + s, n, block.begin() + l * n);
        modulator.process(block.data(), block.data(), n);
        for (int l = 0; l < lines; ++l)
            std::copy_n(block.begin() + l * n, n, output.begin() + l * total + s);
        s += n;
    }
    return output;
}

// Sums the squares across the lines at one instant, not along time. Energy may move between lines,
// but this sum must hold.
double energyAt(const std::vector<float>& planar, int lines, int total, int t)
{
    double sum = 0.0;
    for (int l = 0; l < lines; ++l)
        sum += static_cast<double>(planar[static_cast<std::size_t>(l * total + t)]) * planar[static_cast<std::size_t>(l * total + t)];
    return sum;
}
} // namespace

TEST(PhaseModulator, BinCountsAndRotatingBinsFollowTheLineCount)
{
    struct Case
    {
        int lines, bins;
        bool nyquist;
    };
    // The bin count is lines / 2 + 1 in whole numbers, with a Nyquist bin for even counts: 8 and 9
    // lines both give 5 bins.
    for (const Case& c : { Case { 8, 5, true }, Case { 9, 5, false }, Case { 64, 33, true }, Case { 1, 1, false } })
    {
        QRTPhaseModulator modulator;
        modulator.setup(c.lines, 0.001f, 1.0f, 2);
        EXPECT_EQ(modulator.getNumBins(), c.bins) << c.lines;
        EXPECT_EQ(modulator.hasNyquistBin(), c.nyquist) << c.lines;
        // Bin 0 and the Nyquist bin of a real signal are real and cannot take a free phase, so
        // they must not rotate. With 8 lines bins 1 to 3 turn, with 9 lines bins 1 to 4, and with
        // one line none.
        const int lastRotating = c.bins - 1 - (c.nyquist ? 1 : 0);
        EXPECT_EQ(modulator.getBinRate(0), 0.0f);
        for (int k = 1; k < c.bins; ++k)
            EXPECT_EQ(modulator.getBinRate(k) > 0.0f, k <= lastRotating) << c.lines << " bin " << k;
    }
}

TEST(PhaseModulator, DepthZeroPassesInputThrough)
{
    for (int lines : { 8, 9 })
    {
        QRTPhaseModulator modulator;
        modulator.setup(lines, 0.01f, 0.0f, 3);
        const auto input = TestSignals::noise(static_cast<std::size_t>(lines * 1000), 1);
        const auto output = runChunks(modulator, input, lines, { 64 });
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], input[i], 1e-5) << lines << " at " << i;
    }
}

TEST(PhaseModulator, EnergyPerSampleIsPreservedAndTheSignalIsModulated)
{
    for (int law : { 1, 2, 3 })
        for (int lines : { 8, 9, 64 })
        {
            constexpr int total = 4000;
            QRTPhaseModulator modulator;
            modulator.setup(lines, 0.002f, 0.5f, law);
            const auto input = TestSignals::noise(static_cast<std::size_t>(lines * total), 2);
            const auto output = runChunks(modulator, input, lines, { 128 });
            double change = 0.0;
            for (int t = 0; t < total; ++t)
            {
                const double before = energyAt(input, lines, total, t), after = energyAt(output, lines, total, t);
                // The tolerance scales with the energy; the small constant keeps it from vanishing
                // at nearly silent samples.
                ASSERT_NEAR(after, before, 1e-4 * before + 1e-6) << "law " << law << " lines " << lines << " t " << t;
            }
            for (std::size_t i = 0; i < input.size(); ++i)
                change = std::max(change, static_cast<double>(std::abs(output[i] - input[i])));
            // A modulator that merely passed its input through would also keep the energy, so some
            // sample must change clearly.
            EXPECT_GT(change, 0.1) << "law " << law << " lines " << lines;
        }
}

TEST(PhaseModulator, AlternatingChunkLengthsGiveTheSameOutputAsConstantOnes)
{
    constexpr int lines = 16, total = 6400;
    const auto input = TestSignals::noise(static_cast<std::size_t>(lines * total), 3);
    for (int law : { 1, 2, 3 })
    {
        QRTPhaseModulator constant, alternating;
        constant.setup(lines, 0.0005f, 0.7f, law);
        alternating.setup(lines, 0.0005f, 0.7f, law);
        const auto expected = runChunks(constant, input, lines, { 64 });
        // The list adds up to 513 samples, so chunk borders drift against the constant run's 64.
        // After 12 rounds 244 samples remain: 32, 96, 17 and then 99 of the 111. Phase must
        // therefore advance by samples, not by chunks.
        const auto output = runChunks(alternating, input, lines, { 32, 96, 17, 111, 256, 1 });
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], expected[i], 2e-4) << "law " << law << " at " << i;
    }
}

TEST(PhaseModulator, LawOneKeepsTheEnergyAcrossItsRenormalisation)
{
    // Law 1 renormalises its phasors every thousand chunks: the samples
    // around that chunk keep their energy like every other.
    constexpr int lines = 8, chunk = 4, chunks = 1100, total = chunk * chunks;
    QRTPhaseModulator modulator;
    modulator.setup(lines, 0.003f, 0.5f, 1);
    const auto input = TestSignals::noise(static_cast<std::size_t>(lines * total), 4);
    const auto output = runChunks(modulator, input, lines, { chunk });
    // Covers chunks 990 to 1009, so samples on both sides of the renormalisation are checked.
    for (int t = 990 * chunk; t < 1010 * chunk; ++t)
    {
        const double before = energyAt(input, lines, total, t), after = energyAt(output, lines, total, t);
        ASSERT_NEAR(after, before, 1e-4 * before + 1e-6) << t;
    }
}

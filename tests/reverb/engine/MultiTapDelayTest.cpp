#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"
#include "reverb/engine/QRTMultiTapDelay.h"
#include "reverb/engine/QRTMultiTapDelaySet.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Writes x through tap 0 block by block and returns what the line gives out.
std::vector<float> runTap0(QRTMultiTapDelay& line, const std::vector<float>& x, int block)
{
    std::vector<float> y(x.size());
    for (std::size_t s = 0; s < x.size(); s += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), x.size() - s));
        line.write(x.data() + s, n, 0);
        line.readAndClear(y.data() + s, n);
        line.advance(n);
    }
    return y;
}

std::vector<float> impulse(std::size_t length, std::size_t at = 0)
{
    std::vector<float> x(length, 0.0f);
    x[at] = 1.0f;
    return x;
}

std::size_t peakIndex(const std::vector<float>& y)
{
    return static_cast<std::size_t>(std::max_element(y.begin(), y.end(), [](float a, float b) { return std::abs(a) < std::abs(b); })
                                    - y.begin());
}
} // namespace

TEST(MultiTapDelay, JumpModeEchoArrivesDelayPlusOneSamplesLater)
{
    // Blocks above the line's single-pass length are written in pieces.
    for (int block : { 64, 5000 })
        for (int delay : { 0, 1, 5, 63, 64, 1000, 30000 })
        {
            QRTMultiTapDelay line;
            line.prepare(block, delay);
            for (std::size_t at : { std::size_t(0), std::size_t(1030) })
            {
                const auto y = runTap0(line, impulse(static_cast<std::size_t>(delay) + 12000, at), block);
                EXPECT_EQ(peakIndex(y), static_cast<std::size_t>(delay) + 1 + at) << block << " " << delay;
                EXPECT_FLOAT_EQ(y[peakIndex(y)], 1.0f) << block << " " << delay;
            }
        }
}

TEST(MultiTapDelay, CrossfadeModeBlendsOldAndNewEchoesOver256Samples)
{
    constexpr int fade = 256, block = 64, oldDelay = 100, newDelay = 300;
    QRTMultiTapDelay line;
    line.setModes(1, 1, fade);
    line.prepare(block, oldDelay);
    const auto settle = TestSignals::noise(1024, 1);
    runTap0(line, settle, block); // the start-up crossfade is over
    ASSERT_EQ(line.getCurrentTaps().delays, line.getPreviousTaps().delays);

    line.prepare(block, newDelay);
    const auto x = TestSignals::noise(2048, 2);
    const auto y = runTap0(line, x, block);

    // Input sample tau (counted from the change) reaches the new position with
    // weight i / 255, i = tau + 1, and the old one with the rest; the sample
    // just before the change (tau = -1, still held by the line) starts at 0.
    std::vector<double> expected(y.size(), 0.0);
    auto add = [&](long at, double value) {
        if (at >= 0 && at < static_cast<long>(expected.size()))
            expected[static_cast<std::size_t>(at)] += value;
    };
    for (long tau = -static_cast<long>(settle.size()); tau < static_cast<long>(x.size()); ++tau)
    {
        const double in = tau >= 0 ? x[static_cast<std::size_t>(tau)] : settle[settle.size() + static_cast<std::size_t>(tau)];
        if (tau <= -2)
        {
            add(tau + oldDelay + 1, in);
            continue;
        }
        const double weight = std::min(1.0, static_cast<double>(tau + 1) / (fade - 1));
        add(tau + newDelay + 1, weight * in);
        add(tau + oldDelay + 1, (1.0 - weight) * in);
    }
    for (std::size_t t = 0; t < y.size(); ++t)
        ASSERT_NEAR(y[t], expected[t], 1e-5) << t;
}

TEST(MultiTapDelay, IdenticalSecondPrepareIsInaudible)
{
    const int delays[] = { 37, 410 };
    const float gains[] = { 0.7f, -0.25f };
    auto makeLine = [&] {
        QRTMultiTapDelay line;
        line.setModes(3, 1, 256);
        line.prepare(64, 120, 2, delays, gains);
        return line;
    };
    QRTMultiTapDelay reference = makeLine(), prepared = makeLine();
    const auto x = TestSignals::noise(64 * 200, 3);
    std::vector<float> yRef(64), yTest(64);
    for (int b = 0; b < 200; ++b)
    {
        if (b == 120)
            prepared.prepare(64, 120, 2, delays, gains);
        for (auto* line : { &reference, &prepared })
            for (int tap = 0; tap < 3; ++tap)
                line->write(x.data() + 64 * b, 64, tap);
        reference.readAndClear(yRef.data(), 64);
        prepared.readAndClear(yTest.data(), 64);
        reference.advance(64);
        prepared.advance(64);
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(yTest[static_cast<std::size_t>(i)], yRef[static_cast<std::size_t>(i)], 1e-6) << b << " " << i;
    }
}

TEST(MultiTapDelay, GlidingModesMoveSmoothlyAndEmitAtMostNineSamplesPerInput)
{
    for (int mode : { 2, 3 })
    {
        QRTMultiTapDelay line;
        line.setModes(mode, mode, 256);
        line.prepare(64, 0);
        constexpr int block = 64;
        // A low sine: a resampled copy of it must stay as smooth as the input.
        const double step = 2.0 * 3.14159265358979 * 100.0 / 48000.0;
        std::vector<float> x(block), y(block);
        float last = 0.0f, largestJump = 0.0f;
        long t = 0;
        auto runBlocks = [&](int count) {
            for (int b = 0; b < count; ++b)
            {
                for (int i = 0; i < block; ++i, ++t)
                    x[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(step * static_cast<double>(t)));
                const int offsetBefore = line.getWriteOffset(0);
                line.write(x.data(), block, 0);
                line.readAndClear(y.data(), block);
                line.advance(block);
                const int grown = line.getWriteOffset(0) - offsetBefore;
                ASSERT_LE(grown, (QRTMultiTapDelay::maxResampleRatio - 1) * block);
                ASSERT_GE(line.getWriteOffset(0), 0);
                for (float v : y)
                {
                    largestJump = std::max(largestJump, std::abs(v - last));
                    last = v;
                }
            }
        };
        // Once the line has sounded, the target jumps up by 10000 samples,
        // then back to 0.
        runBlocks(2);
        line.prepare(block, 10000);
        runBlocks(1);
        EXPECT_GT(line.getWriteOffset(0), 0) << mode;
        runBlocks(3000);
        EXPECT_NEAR(line.getSmoothedDelay(0), 10000.0, 1e-3) << mode;
        EXPECT_NEAR(line.getWriteOffset(0), 10000, 2) << mode;
        // Settled: blocks pass unresampled, the offset stays.
        const int settledOffset = line.getWriteOffset(0);
        runBlocks(10);
        EXPECT_EQ(line.getWriteOffset(0), settledOffset) << mode;

        line.prepare(block, 0);
        runBlocks(3000);
        EXPECT_LE(line.getWriteOffset(0), 2) << mode;
        // The input's own largest step is about 0.013; no click goes beyond a few times that.
        EXPECT_LT(largestJump, 0.05f) << mode;
    }
}

TEST(MultiTapDelay, GlidingTapFadesItsGainInWithoutSpikes)
{
    // A new reflection tap at delay 0 is settled at once; only its gain fades
    // from 0 to 1, sample by sample, also across block boundaries.
    for (int mode : { 2, 3 })
    {
        QRTMultiTapDelay line;
        line.setModes(0, mode, 256);
        line.prepare(64, 500);
        const std::vector<float> ones(64, 1.0f);
        std::vector<float> y(64);
        // The line has sounded before the tap arrives.
        line.write(ones.data(), 64, 0);
        line.readAndClear(y.data(), 64);
        line.advance(64);
        const int delays[] = { 0 };
        const float gains[] = { 1.0f };
        line.prepare(64, 500, 1, delays, gains);
        float last = 0.0f;
        for (int b = 0; b < 6; ++b)
        {
            line.write(ones.data(), 64, 1);
            line.readAndClear(y.data(), 64);
            line.advance(64);
            for (int i = 0; i < 64; ++i)
            {
                const float v = y[static_cast<std::size_t>(i)];
                ASSERT_GE(v, last - 1e-6f) << "mode " << mode << " block " << b << " sample " << i;
                ASSERT_LE(v, 1.0f + 1e-6f);
                last = v;
            }
        }
        EXPECT_NEAR(last, 1.0f, 1e-6f);
    }
}

TEST(MultiTapDelay, LineThatHasNotSoundedStartsAtItsDelayInEveryMode)
{
    // Nothing to glide or fade from: the first echo is where the delay says,
    // whole, as a jumping tap puts it (a settled gliding tap has no lag).
    for (int mode : { 0, 1, 2, 3 })
    {
        QRTMultiTapDelay line;
        line.setModes(mode, mode, 256);
        line.prepare(64, 700);
        const auto y = runTap0(line, impulse(2000, 10), 64);
        const std::size_t expected = 700 + 10 + (mode >= 2 ? 0 : 1);
        EXPECT_EQ(peakIndex(y), expected) << mode;
        EXPECT_NEAR(y[peakIndex(y)], 1.0f, 1e-6f) << mode;
    }
}

TEST(MultiTapDelay, ClearAlsoDropsTheSampleHeldBackForTheLag)
{
    QRTMultiTapDelay line;
    line.prepare(64, 5);
    std::vector<float> x(64, 0.0f), y(64);
    x[63] = 1.0f; // the block's last sample waits for the next write
    line.write(x.data(), 64, 0);
    line.readAndClear(y.data(), 64);
    line.advance(64);
    line.clear();
    const auto after = runTap0(line, std::vector<float>(256, 0.0f), 64);
    for (float v : after)
        ASSERT_EQ(v, 0.0f);
}

TEST(MultiTapDelay, WritesAndReadsWrapAtTheRingEnd)
{
    QRTMultiTapDelay line;
    line.prepare(64, 0);
    const int length = line.getLength();
    line.advance(length - 10); // ten samples before the end
    std::vector<float> x(32, 0.0f);
    x[5] = 1.0f;  // lands before the end
    x[20] = 2.0f; // lands after the wrap
    line.write(x.data(), 32, 0);
    line.write(std::vector<float>(32, 0.0f).data(), 32, 0); // flushes the held last sample
    ASSERT_EQ(line.getRing()[static_cast<std::size_t>(length - 10 + 6)], 1.0f);
    ASSERT_EQ(line.getRing()[static_cast<std::size_t>(21 - 10)], 2.0f);

    std::vector<float> y(64);
    line.readAndClear(y.data(), 64);
    EXPECT_EQ(y[6], 1.0f);
    EXPECT_EQ(y[21], 2.0f);
    EXPECT_TRUE(std::all_of(line.getRing().begin(), line.getRing().end(), [](float v) { return v == 0.0f; }));
    line.advance(64);
    EXPECT_EQ(line.getWritePosition(), 54);
}

TEST(MultiTapDelay, LongerDelayGrowsTheRingAndKeepsWhatWasWritten)
{
    QRTMultiTapDelay line;
    line.prepare(64, 0);
    const int length = line.getLength();
    line.advance(length - 1000);
    // Echoes due in 500 samples (before the ring's end) and in 3000 (wrapped to its start).
    const float echoes[] = { 1.0f };
    line.addScaled(echoes, line.getWritePosition() + 500, 1.0f, 1);
    line.addScaled(echoes, line.getWritePosition() + 3000, -1.0f, 1);

    line.prepare(64, 100000);
    ASSERT_GE(line.getLength(), 100000 + 4096);
    std::vector<float> y(4000);
    line.readAndClear(y.data(), 4000);
    EXPECT_EQ(y[500], 1.0f);
    EXPECT_EQ(y[3000], -1.0f);
    EXPECT_EQ(std::count_if(y.begin(), y.end(), [](float v) { return v != 0.0f; }), 2);
}

TEST(MultiTapDelaySet, ReflectionTapsReadTheirOwnInputColumns)
{
    QRTMultiTapDelaySet set;
    set.resize(2);
    // Line i, tap j: delay 10 * (i + 1) + j, gain j.
    const std::vector<int> delays = { 11, 12, 21, 22 };
    const std::vector<float> gains = { 1.0f, 2.0f, 1.0f, 2.0f };
    set.prepareWithTaps(64, { 1000, 1000 }, 2, delays, gains);
    std::vector<float> x(2 * 64, 0.0f);
    x[0] = 1.0f;       // column 0 -> tap 1
    x[64 + 0] = 1.0f;  // column 1 -> tap 2
    set.writeReflectionTaps(x.data(), 64, 2);
    std::vector<float> y(2 * 64);
    set.readAll(y.data(), 64);
    EXPECT_EQ(y[12], 1.0f);
    EXPECT_EQ(y[13], 2.0f);
    EXPECT_EQ(y[64 + 22], 1.0f);
    EXPECT_EQ(y[64 + 23], 2.0f);
    // Fewer columns than taps: the missing taps write nothing.
    set.writeReflectionTaps(x.data(), 64, 1);
    set.readAll(y.data(), 64);
    EXPECT_EQ(std::count_if(y.begin(), y.end(), [](float v) { return v != 0.0f; }), 2);
}

// The set writes all reflection taps of a line in one pass and passes over
// silent sources; a line written tap by tap must hold the same values, in jump
// and crossfade mode, with taps that wrap round the ring and a source that
// falls silent while its last sample is still held back; the same with the
// sources' peaks handed in, as the engine does, instead of scanned by the set,
// and with the columns read in place from a longer block.
TEST(MultiTapDelay, ReflectionTapsInOnePassMatchTapByTapWrites)
{
    constexpr int taps = 24, n = 256, chunks = 12;
    std::vector<int> delays(taps), lineDelay { 700 };
    std::vector<float> gains(taps);
    for (int j = 0; j < taps; ++j)
    {
        delays[static_cast<std::size_t>(j)] = (j * 977) % 9000 + (j == 3 ? 47990 : 0);
        gains[static_cast<std::size_t>(j)] = 0.05f * static_cast<float>(j % 7) - 0.1f;
    }
    for (const int variant : { 0, 1, 2, 3 })
    {
        const int mode = variant == 0 ? 0 : 1;
        const bool peaksGiven = variant >= 2;
        const int stride = variant == 3 ? 3 * n : n;
        QRTMultiTapDelaySet set;
        QRTMultiTapDelay single;
        set.resize(1);
        set.setModes(3, mode, 256);
        single.setModes(3, mode, 256);
        set.prepareWithTaps(256, lineDelay, taps, delays, gains);
        single.prepare(256, lineDelay[0], taps, delays.data(), gains.data());
        std::vector<float> x(static_cast<std::size_t>(taps) * n);
        for (int chunk = 0; chunk < chunks; ++chunk)
        {
            if (chunk == 6)
            {
                // A change of some taps: crossfaded in mode 1.
                gains[2] = 0.3f;
                delays[5] += 100;
                set.prepareWithTaps(256, lineDelay, taps, delays, gains);
                single.prepare(256, lineDelay[0], taps, delays.data(), gains.data());
            }
            for (int j = 0; j < taps; ++j)
                for (int k = 0; k < n; ++k)
                {
                    // Sources 1 and 4 fall silent after chunk 2; source 7 plays every other chunk.
                    const bool silent = ((j == 1 || j == 4) && chunk > 2) || (j == 7 && chunk % 2 == 1);
                    x[static_cast<std::size_t>(j * n + k)]
                        = silent ? 0.0f : std::sin(0.01f * static_cast<float>((chunk * n + k) * (j + 1)));
                }
            std::vector<float> peaks(static_cast<std::size_t>(taps));
            for (int j = 0; j < taps; ++j)
                peaks[static_cast<std::size_t>(j)] = Platform::maximumAbsoluteOrNaN(x.data() + j * n, n);
            // The chunk in the middle of a block of three.
            std::vector<float> block(static_cast<std::size_t>(taps) * static_cast<std::size_t>(stride), 99.0f);
            for (int j = 0; j < taps; ++j)
                std::copy_n(x.begin() + j * n, n, block.begin() + j * stride + (stride - n) / 2);
            set.writeReflectionTaps(block.data() + (stride - n) / 2, n, taps, peaksGiven ? peaks.data() : nullptr,
                                    stride);
            for (int j = 1; j <= taps; ++j)
                single.write(x.data() + static_cast<std::size_t>(j - 1) * n, n, j);
            ASSERT_EQ(set[0].getRing(), single.getRing()) << "variant " << variant << " chunk " << chunk;
            std::vector<float> a(n), b(n);
            set.readAll(a.data(), n);
            single.readAndClear(b.data(), n);
            set.advance(n);
            single.advance(n);
        }
    }
}

// The set writes the reflection taps of whole chunks window by window; every
// ring sample must keep the bits of the tap-by-tap writes, signed zeros
// included: taps crowded into a few hundred samples (dozens reach each one),
// gains of both signs and -0, windows across the ring's end, sources that
// fall silent or play -0, a line cleared on its own (it then holds back
// other samples than its set), shorter chunks than planned, and taps changed
// on the way (crossfaded in mode 1).
TEST(MultiTapDelaySet, WindowedReflectionTapsKeepTheBitsOfTapByTapWrites)
{
    constexpr int lines = 5, taps = 40, chunk = 256, chunks = 260;
    const std::vector<int> lineDelays(lines, 900);
    std::vector<int> delays(lines * taps);
    std::vector<float> gains(lines * taps);
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < taps; ++j)
        {
            const auto t = static_cast<std::size_t>(i * taps + j);
            delays[t] = 300 + (i * 131 + j * 389) % 700;
            gains[t] = j % 9 == 4 ? -0.0f : 0.02f * static_cast<float>((i + 3 * j) % 19) - 0.17f;
        }
    const Platform::ScopedFlushToZero flushToZero;
    // Added in turn, these flush to -0 wherever the ring held zero.
    std::vector<float> tiny(1200, 0.0f), cancel(1200, 0.0f);
    for (std::size_t k = 0; k < tiny.size(); k += 7)
    {
        tiny[k] = 1.5e-38f;
        cancel[k] = -1.6e-38f;
    }
    for (const int mode : { 0, 1 })
    {
        QRTMultiTapDelaySet windowed, tapByTap;
        for (auto* set : { &windowed, &tapByTap })
        {
            set->resize(lines);
            set->setModes(0, mode, 256);
        }
        windowed.prepareWithTaps(chunk, lineDelays, taps, delays, gains);
        tapByTap.prepareWithTaps(chunk, lineDelays, taps, delays, gains, -1);
        std::vector<float> x(static_cast<std::size_t>(taps * chunk));
        bool sawNegativeZero = false;
        for (int c = 0; c < chunks; ++c)
        {
            const int n = c % 7 == 3 ? 100 : chunk;
            if (c == 120)
            {
                for (int i = 0; i < lines; ++i)
                {
                    delays[static_cast<std::size_t>(i * taps + 6)] += 37;
                    gains[static_cast<std::size_t>(i * taps + 11)] *= -0.5f;
                }
                windowed.prepareWithTaps(chunk, lineDelays, taps, delays, gains);
                tapByTap.prepareWithTaps(chunk, lineDelays, taps, delays, gains, -1);
            }
            if (c == 50)
            {
                windowed[2].clear();
                tapByTap[2].clear();
            }
            for (int j = 0; j < taps; ++j)
                for (int k = 0; k < n; ++k)
                {
                    float v = std::sin(0.013f * static_cast<float>((c * chunk + k) * (j + 2)));
                    if (j == 3 && c >= 10)
                        v = 0.0f;
                    if (j == 5 && c % 2 == 1)
                        v = -0.0f;
                    x[static_cast<std::size_t>(j * n + k)] = v;
                }
            for (int i = 0; i < lines; ++i)
                for (auto* set : { &windowed, &tapByTap })
                {
                    const long at = (*set)[i].getWritePosition() + 250;
                    (*set)[i].addScaled(tiny.data(), at, 1.0f, static_cast<int>(tiny.size()));
                    (*set)[i].addScaled(cancel.data(), at, 1.0f, static_cast<int>(cancel.size()));
                }
            windowed.writeReflectionTaps(x.data(), n, taps);
            tapByTap.writeReflectionTaps(x.data(), n, taps);
            for (int i = 0; i < lines; ++i)
            {
                const auto& a = windowed[i].getRing();
                const auto& b = tapByTap[i].getRing();
                ASSERT_EQ(a.size(), b.size());
                ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                    << "mode " << mode << " chunk " << c << " line " << i;
                sawNegativeZero = sawNegativeZero || std::any_of(a.begin(), a.end(), [](float v) {
                                      return v == 0.0f && std::signbit(v);
                                  });
            }
            std::vector<float> out(static_cast<std::size_t>(lines * n));
            windowed.readAll(out.data(), n);
            tapByTap.readAll(out.data(), n);
            windowed.advance(n);
            tapByTap.advance(n);
        }
        EXPECT_TRUE(sawNegativeZero);
    }
}

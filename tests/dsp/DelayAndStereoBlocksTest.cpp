/*
 * Checks a fractional delay line and two stereo gain stages against results worked out by hand or
 * by a plain model. The delay is written first and read afterwards, and a read of n samples ends
 * at the newest sample written, moved back by the delay in seconds. The stereo stages take their
 * parameters first and then overwrite left and right through an array of two channel pointers.
 */
#include "dsp/Delay4pInterpolated.h"
#include "dsp/MS.h"
#include "dsp/StageVolumePanning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace DUVOKZ;

TEST(Delay4pInterpolated, RingHasAtLeast4096SamplesAndFullWriteWrapsToStart)
{
    EXPECT_EQ(Delay4pInterpolated(100).getSize(), 4096);
    Delay4pInterpolated delay(8192);
    EXPECT_EQ(delay.getSize(), 8192);

    Delay4pInterpolated small(100);
    std::vector<float> block(4096, 1.0f);
    // A write that exactly fills the ring must leave the position at 0, not at 4096, which is one
    // past the last valid index.
    small.write(block.data(), 4096);
    EXPECT_EQ(small.getWritePosition(), 0);
}

TEST(Delay4pInterpolated, FractionalDelayInterpolatesAcrossBlocksAndWraps)
{
    Delay4pInterpolated delay(4096);
    const float rate = 48000.0f;
    delay.setSampleRate(rate);
    const int blockSize = 1000; // does not divide the ring: reads cross the wrap
    // Keeps the complete input as the reference. Six blocks make 6000 samples, so the 4096-sample
    // ring wraps during the fifth block.
    std::vector<float> history;
    for (int b = 0; b < 6; ++b)
    {
        std::vector<float> block(blockSize);
        // The ramp starts at 1, so each value tells which sample it is, and 0 can only mean a time
        // before the first one.
        std::iota(block.begin(), block.end(), static_cast<float>(b * blockSize + 1));
        history.insert(history.end(), block.begin(), block.end());
        delay.write(block.data(), blockSize);
        // The four delays are read after a single write, so a read must not move the write
        // position.
        for (float delaySamples : { 0.0f, 1.5f, 2.25f, 700.0f })
        {
            std::vector<float> out(blockSize);
            delay.readLinear(out.data(), blockSize, delaySamples / rate);
            // A delay of 2.25 splits into whole 2 and fraction 0.25, giving 0.75 of the sample two
            // back plus 0.25 of the one three back.
            const int whole = static_cast<int>(delaySamples);
            const float fraction = delaySamples - static_cast<float>(whole);
            for (int i = 0; i < blockSize; ++i)
            {
                const int now = b * blockSize + i;
                auto at = [&](int index) { return index < 0 ? 0.0f : history[static_cast<size_t>(index)]; };
                const float expected = (1.0f - fraction) * at(now - whole) + fraction * at(now - whole - 1);
                // The tolerance grows with the expected value because the delay passes through
                // seconds as a float, and a tiny error in it weighs more on large samples.
                ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-3f * std::abs(expected) + 1e-6f)
                    << "block " << b << " delay " << delaySamples << " sample " << i;
            }
        }
    }
    // The mean of the samples one and two back, read in place.
    std::vector<float> block = { 10.0f, 20.0f, 30.0f, 40.0f };
    delay.write(block.data(), 4);
    // Reading into the block just written works because the samples come from the ring. Output 2
    // is the mean of 20 and 10, output 3 the mean of 30 and 20; outputs 0 and 1 still reach into
    // the earlier ramp.
    delay.readLinear(block.data(), 4, 1.5f / rate);
    EXPECT_FLOAT_EQ(block[2], 15.0f);
    EXPECT_FLOAT_EQ(block[3], 25.0f);
}

TEST(Delay4pInterpolated, ResetClearsTheRing)
{
    Delay4pInterpolated delay(4096);
    std::vector<float> ones(3000, 1.0f);
    delay.write(ones.data(), 3000);
    delay.reset();
    EXPECT_EQ(delay.getWritePosition(), 0);
    std::vector<float> block(64, 1.0f), out(64);
    delay.write(block.data(), 64);
    delay.readLinear(out.data(), 64, 1000.0f / 44100.0f);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// A delay beyond the ring, negative or NaN would index outside the buffer.
TEST(Delay4pInterpolated, OutOfRangeDelaysAreClampedToTheRing)
{
    Delay4pInterpolated delay(4096);
    std::vector<float> block(512);
    std::iota(block.begin(), block.end(), 1.0f);
    delay.write(block.data(), 512);
    std::vector<float> out(512);
    // Both values act as a delay of zero, so the output equals the block just written.
    for (float seconds : { -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        delay.readLinear(out.data(), 512, seconds);
        EXPECT_EQ(out, block);
    }
    delay.readLinear(out.data(), 512, 10.0f);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));

    // More samples than the ring holds keeps the newest ones.
    std::vector<float> longBlock(5000);
    std::iota(longBlock.begin(), longBlock.end(), 0.0f);
    // 4096 of the 5000 samples fit, from 904 to 4999. A read of ten without delay then ends on
    // 4999.
    delay.write(longBlock.data(), 5000);
    std::vector<float> last(10);
    delay.readLinear(last.data(), 10, 0.0f);
    EXPECT_EQ(last[9], 4999.0f);
}

TEST(StereoBlocks, GainsFollowTheWidthAndPanTable)
{
    MS ms;
    ms.setParameters(150.0f, false);
    EXPECT_FLOAT_EQ(ms.getMidGain(), 0.25f);
    EXPECT_FLOAT_EQ(ms.getSideGain(), 0.5f);
    // Width 100 hands both channels back unchanged, so the next step still starts from the
    // original samples.
    ms.setParameters(100.0f, false);
    std::vector<float> left = { 1.0f, -0.5f }, right = { 0.25f, 2.0f };
    float* io[] = { left.data(), right.data() };
    ms.processInPlace(io, 2);
    EXPECT_FLOAT_EQ(left[0], 1.0f);
    EXPECT_FLOAT_EQ(right[1], 2.0f);
    ms.setParameters(0.0f, false);
    ms.processInPlace(io, 2);
    EXPECT_FLOAT_EQ(left[0], right[0]) << "width 0 is mono";

    // A two by two gain matrix: leftToRight, for example, is the share of the left input that goes
    // to the right output.
    struct Case
    {
        StageVolumePanningParamType params;
        float leftToLeft, leftToRight, rightToLeft, rightToRight;
    };
    // Width 0 makes the four gains equal, so both outputs match. Pan -0.75 feeds right into left
    // at 0.75 of the 0.72727 direct gain, which is 0.54545, and nothing the other way. Width -500
    // acts like 0 and a NaN pan like 0, so row four repeats row two; a NaN width acts like 100, so
    // row five repeats row one.
    const Case cases[] = {
        { { 100.0f, 0.0f }, 1.0f, 0.0f, 0.0f, 1.0f },
        { { 0.0f, 0.0f }, 0.53333f, 0.53333f, 0.53333f, 0.53333f },
        { { 100.0f, -0.75f }, 0.72727f, 0.0f, 0.54545f, 0.72727f },
        // Out-of-range input falls back to the neutral stage instead of dividing by zero.
        { { -500.0f, std::numeric_limits<float>::quiet_NaN() }, 0.53333f, 0.53333f, 0.53333f, 0.53333f },
        { { std::numeric_limits<float>::quiet_NaN(), 0.0f }, 1.0f, 0.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        StageVolumePanning stage;
        stage.setParameters(c.params, false);
        const auto g = stage.getGains();
        EXPECT_NEAR(g.leftToLeft, c.leftToLeft, 1e-4) << c.params.widthPercent << " " << c.params.pan;
        EXPECT_NEAR(g.leftToRight, c.leftToRight, 1e-4) << c.params.widthPercent << " " << c.params.pan;
        EXPECT_NEAR(g.rightToLeft, c.rightToLeft, 1e-4) << c.params.widthPercent << " " << c.params.pan;
        EXPECT_NEAR(g.rightToRight, c.rightToRight, 1e-4) << c.params.widthPercent << " " << c.params.pan;

        float l = 0.3f, r = -0.7f;
        float* lr[] = { &l, &r };
        // Each output needs both inputs, so neither may be overwritten before both are read. In
        // the third case left becomes 0.3 * 0.72727 - 0.7 * 0.54545 = -0.1636.
        stage.processSampleInPlace(lr);
        EXPECT_NEAR(l, 0.3f * c.leftToLeft - 0.7f * c.rightToLeft, 1e-4);
        EXPECT_NEAR(r, 0.3f * c.leftToRight - 0.7f * c.rightToRight, 1e-4);
    }
}

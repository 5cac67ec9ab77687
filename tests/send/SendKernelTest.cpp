/*
 * Drives the send's audio kernel block by block and compares the results with values worked out by
 * hand. Most tests use a channel without a server and look only at the track's output, the meters
 * or the saved state; the last one needs a Peer, since it also inspects what was written to the
 * shared segment. The pass-through switch is set between blocks and takes effect through a ramp,
 * so the tests run enough blocks to get past it before they expect exact samples.
 */
#include "SendTestSupport.h"

#include "framework/core/AudioParameter.h"
#include "link/SharedSegmentLayout.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace SendTest;
namespace Segment = Link::Segment;

namespace
{
// 0.1 to the 7th is 1e-7, which is -140 dB.
const float floorLevel = std::pow(0.1f, 7.0f);

// The floor expected at sample i: positive at even indices, negative at odd ones.
float floorAt(int i)
{
    return (i & 1) == 0 ? floorLevel : -floorLevel;
}
} // namespace

// 48 kHz: the 0.1 s switch ramp is 4800 samples; blocks of 480 with an even
// length keep the floor's sign in step with the sample index.
TEST(SendKernel, OutputsTheFloorUntilPassThroughRampsTheTrackInAndOutLinearly)
{
    auto send = makeSend(unusedChannel());
    auto& kernel = send->getKernel();
    const auto input = noise(2, 480 * 30);
    juce::AudioBuffer<float> output(input);

    auto run = [&](int firstBlock, int blocks) {
        for (int b = firstBlock; b < firstBlock + blocks; ++b)
        {
            // This buffer owns no samples; it points into output at b * 480, so processing in
            // place leaves the result there while input keeps the untouched track for comparison.
            juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, b * 480, 480);
            process(*send, block);
        }
    };

    run(0, 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 960; ++i)
            ASSERT_EQ(output.getSample(c, i), floorAt(i)) << c << " " << i;

    // Set between two blocks, so the ramp begins exactly at sample 960, the first of block 2.
    kernel.passThrough = true;
    run(2, 12); // 960 .. 7679
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4800; ++k)
        {
            const int i = 960 + k;
            // The ramp's first sample is already 1/4800 and not 0, and its last, k = 4799, is
            // exactly 1.
            const float gain = static_cast<float>(k + 1) / 4800.0f;
            ASSERT_NEAR(output.getSample(c, i), gain * input.getSample(c, i), 2e-5f) << k;
        }
    for (int i = 960 + 4800; i < 7680; ++i)
        ASSERT_EQ(output.getSample(0, i), input.getSample(0, i)) << i;

    kernel.passThrough = false;
    run(16, 12); // 7680 .. 13439
    for (int k = 0; k < 4800; ++k)
    {
        const int i = 7680 + k;
        const float gain = 1.0f - static_cast<float>(k + 1) / 4800.0f;
        // While closing, the floor is added to the fading track. At k = 0 the gain is 4799/4800;
        // at k = 4799 it is 0 and the floor alone is left.
        ASSERT_NEAR(output.getSample(1, i), gain * input.getSample(1, i) + floorAt(i), 2e-5f) << k;
    }
    for (int i = 12481; i < 13440; ++i)
        ASSERT_EQ(output.getSample(1, i), floorAt(i)) << i;
}

TEST(SendKernel, MetersHoldThePostGainPeakUntilReadAndGainNeverScalesTheOutput)
{
    auto send = makeSend(unusedChannel());
    auto& kernel = send->getKernel();
    kernel.passThrough = true;
    // Gain stays at its top for the whole test, so a gain that leaked into the output would show
    // as a factor of about 63.
    send->findParameter("gain")->setValue(1.0f); // +36 dB

    EXPECT_TRUE(kernel.getMeterLevel(0).alreadyRead); // no block yet: no meters
    auto loud = noise(2, 480, 1);
    // noise() stays within -0.5 to 0.5, so this one sample is sure to be the peak of channel 1.
    loud.setSample(1, 100, 0.75f);
    // 60 blocks are 28800 samples against a ramp of 4800. The meter is not read in between, so it
    // gathers its peak over all of them.
    for (int i = 0; i < 60; ++i) // past the switch ramp
    {
        // A fresh copy for each block, because process() overwrites its buffer.
        auto block = loud;
        process(*send, block);
        if (i != 59)
            continue;
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 480; ++s)
                ASSERT_EQ(block.getSample(c, s), loud.getSample(c, s));
    }

    // 36 dB is a factor of 10^(36/20) = 10^1.8, about 63.1, so the peak of 0.75 should read about
    // 47.3.
    const float boost = std::pow(10.0f, 1.8f);
    const auto first = kernel.getMeterLevel(1);
    EXPECT_FALSE(first.alreadyRead);
    EXPECT_NEAR(first.peak, 0.75f * boost, 1e-3f);
    // Reading marks the peak as seen but does not clear it: a second read with no block in between
    // returns the same number.
    const auto again = kernel.getMeterLevel(1);
    EXPECT_TRUE(again.alreadyRead);
    EXPECT_EQ(again.peak, first.peak);

    // After a read the next block starts from 0, so a quieter block shows its own peak.
    juce::AudioBuffer<float> quiet(2, 480);
    quiet.clear();
    // A negative sample, so the meter has to work on absolute values; 0.01 * 63.1 is about 0.63.
    quiet.setSample(1, 5, -0.01f);
    process(*send, quiet);
    const auto fresh = kernel.getMeterLevel(1);
    EXPECT_FALSE(fresh.alreadyRead);
    EXPECT_NEAR(fresh.peak, 0.01f * boost, 1e-4f);

    // A channel the send does not have reads silent.
    for (int channel : { -1, 2, 255, 256, 100000 })
    {
        // 2 is the first index past a stereo send, and 255 and 256 lie on either side of the
        // 256-channel limit.
        const auto level = kernel.getMeterLevel(channel);
        EXPECT_TRUE(level.alreadyRead) << channel;
        EXPECT_EQ(level.peak, 0.0f) << channel;
    }
}

TEST(SendKernel, StateHoldsPassThroughAndGainAndTheDelayItemIsIgnoredOutsideAax)
{
    auto send = makeSend(unusedChannel());
    auto& kernel = send->getKernel();
    kernel.setSampleDelay(-5);
    EXPECT_EQ(kernel.getSampleDelay(), 0);
    kernel.setSampleDelay(64);
    kernel.passThrough = true;
    send->findParameter("gain")->setValue(0.25f);

    // Only the pass-through switch is an item here. The delay of 64 set above leaves no trace, and
    // the gain travels with the host state instead.
    const auto items = kernel.saveState(false);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.getItems()[0].key.toString(), "passthrough");
    EXPECT_TRUE(items.getItems()[0].path.empty());
    EXPECT_EQ(items.getItems()[0].value, "1");
    EXPECT_EQ(kernel.saveState(true).size(), 0u);

    juce::MemoryBlock state;
    send->getStateInformation(state);
    // getStateInformation wraps the XML in JUCE's binary form; this unwraps it so the test can
    // edit the tree.
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "TessarilPellis_pluginstate");

    // A restored state with pass-through off and a delay item.
    auto restored = makeSend(unusedChannel());
    // Switched on first, so that finding it off afterwards proves the state was applied and not
    // just that off is where it started.
    restored->getKernel().passThrough = true;
    auto text = xml->toString();
    // The first child holds the kernel's items, each as an element named after its key with a
    // value attribute.
    auto* shared = xml->getChildElement(0);
    ASSERT_NE(shared, nullptr);
    bool found = false;
    for (auto* item : shared->getChildIterator())
        if (item->getTagName() == "passthrough")
        {
            found = true;
            item->setAttribute("value", "0");
        }
    // Without this check a renamed item would leave the state unedited and the failure below would
    // be hard to explain.
    ASSERT_TRUE(found) << text;
    auto* delay = shared->createNewChildElement("delay");
    delay->setAttribute("value", "99");
    restored->restorePluginState(*xml);
    EXPECT_FALSE(restored->getKernel().passThrough.load());
    EXPECT_EQ(restored->getKernel().getSampleDelay(), 0);
    // The gain comes back with the host state.
    EXPECT_EQ(restored->findParameter("gain")->getValue(), 0.25f);
}

TEST(SendKernel, AMonoTrackPassesThroughOnEveryOutput)
{
    auto send = makeSend(unusedChannel(), 1, 2);
    send->getKernel().passThrough = true;
    const auto input = noise(1, 480);
    juce::AudioBuffer<float> buffer(2, 480);
    for (int b = 0; b < 12; ++b) // past the switch ramp
    {
        buffer.copyFrom(0, 0, input, 0, 0, 480);
        // The second channel is emptied before each block, so whatever it holds afterwards must
        // have come from the mono input. Twelve blocks are 5760 samples, more than the ramp, so
        // the last block has to match exactly.
        buffer.clear(1, 0, 480);
        process(*send, buffer);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ(buffer.getSample(c, i), input.getSample(0, i)) << c << " " << i;
}

// NaN times a closed or closing pass-through is NaN, not silence: the track
// hears only what the ramp lets through, and the link gets nothing non-finite.
TEST(SendKernel, NaNAndInfinitiesOfTheTrackNeverPassAClosedOrClosingPassThrough)
{
    Peer peer;
    auto send = makeSend(peer.channel());
    // Streaming must have begun, otherwise there is no segment to check and the second half of the
    // loop would have nothing to read.
    ASSERT_TRUE(LinkTest::pumpUntil([&] { return peer.configs > 0 && send->getConnection().isStreaming(); }));
    auto& kernel = send->getKernel();
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };

    const auto hostile = [&] {
        auto buffer = noise(2, 480);
        // Each seventh sample is replaced, taking the three specials in turn: NaN at 0, plus
        // infinity at 7, minus infinity at 14, NaN again at 21.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; i += 7)
                buffer.setSample(c, i, specials[(i / 7) % 3]);
        return buffer;
    };
    const auto finite = [](const juce::AudioBuffer<float>& b) {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite(b.getSample(c, i)))
                    return false;
        return true;
    };

    // Off from the start, then switched on and off again (a closing ramp).
    for (int b = 0; b < 30; ++b)
    {
        // Ten blocks are 4800 samples, exactly one ramp: blocks 0 to 9 are closed, 10 to 19 open
        // up and 20 to 29 close again. The output of the opening blocks is not checked, since an
        // open pass-through may hand on the track's own NaN.
        if (b == 10)
            kernel.passThrough = true;
        if (b == 20)
            kernel.passThrough = false;
        auto buffer = hostile();
        process(*send, buffer);
        if (b < 10)
        {
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ(buffer.getSample(0, i), floorAt(i)) << b << " " << i;
        }
        else if (b >= 20)
        {
            ASSERT_TRUE(finite(buffer)) << b;
        }
        // What the send hands over is finite too, whatever an old renderer does with it.
        auto* base = peer.segment();
        const int fill = Segment::loadFill(base);
        for (int i = 0; i < fill; ++i)
            ASSERT_TRUE(std::isfinite(peer.audioBlock(1)[i])) << b << " " << i;
        // Plays the reader's part: the block is marked empty so that the next one is checked on
        // its own instead of piling up behind it.
        Segment::storeFill(base, 0);
    }
}

/*
 * Renders known input through a TestProcessor and compares the result with values worked out from
 * the same formula. The audio tests go through run(), which fills blocks from inputSample() and
 * picks the normal or the bypassed call. Two rules give the expected values: the processed signal
 * is half the input, and the dry signal is the input delayed by the latency. Other tests call the
 * processor directly to check parameters, state blocks and the change notice. Each test builds its
 * own processor, so no state carries over.
 */
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
float inputSample(int channel, juce::int64 index)
{
    // Distinct per channel and sample, so any misplaced sample shows.
    return std::sin(0.001f * static_cast<float>(index) * static_cast<float>(channel + 1)) + 0.01f * static_cast<float>(channel);
}

// Runs `total` samples in blocks of `block` through the processor; `bypassed`
// picks the host's bypass path from sample `bypassFrom` on.
juce::AudioBuffer<float> run(TestProcessor& p, int total, int block, juce::int64 bypassFrom = -1)
{
    // Processing is in place, so the buffer needs room for the larger side: with mono in and
    // stereo out it has 2 channels, and only channel 0 gets input.
    const int channels = std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> result(p.getTotalNumOutputChannels(), total);
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < total;)
    {
        int n = std::min(block, total - pos);
        // A block is cut short at the switch, so that one call is never half bypassed. With blocks
        // of 512 and a switch at 48000, the block starting at 47616 shrinks to 384 samples.
        if (bypassFrom > pos && bypassFrom < pos + n)
            n = static_cast<int>(bypassFrom) - pos;
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, n);
        // The last block's output is still in this memory; a channel without an input would
        // otherwise hand it back in.
        view.clear();
        for (int ch = 0; ch < p.getTotalNumInputChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                view.setSample(ch, i, inputSample(ch, pos + i));
        if (bypassFrom >= 0 && pos >= bypassFrom)
            p.processBlockBypassed(view, midi);
        else
            p.processBlock(view, midi);
        for (int ch = 0; ch < result.getNumChannels(); ++ch)
            result.copyFrom(ch, pos, view, ch, 0, n);
        pos += n;
    }
    return result;
}
} // namespace

TEST(PluginProcessorBase, FirstBlocksAreFullyProcessedWithoutFadeIn)
{
    TestProcessor p;
    p.prepareToPlay(48000.0, 512);
    const auto out = run(p, 2000, 512);
    // Channel 1 is 0.01 at index 0, where channel 0 is zero and could not show a fade. Index 511
    // ends the first block, and 1999 ends the last one, which is only 464 samples long.
    for (int i : { 0, 1, 511, 1999 })
        EXPECT_FLOAT_EQ(out.getSample(1, i), 0.5f * inputSample(1, i)) << i;
}

TEST(PluginProcessorBase, BypassFadesLinearlyOver100msToTheDrySignalAndBack)
{
    TestProcessor p;
    p.prepareToPlay(48000.0, 512);
    ASSERT_EQ(p.getBypassFadeLength(), 4800);

    const juce::int64 switchAt = 48000;
    const auto out = run(p, 60000, 512, switchAt);
    for (int k : { 0, 1, 2399, 4798, 4799 })
    {
        const auto i = static_cast<int>(switchAt) + k;
        // Share of the processed signal at sample k: the first bypassed sample is already one step
        // down at 4799/4800, k = 2399 gives 0.5 and so 0.75 of the dry value, and k = 4799 reaches
        // 0.
        const float g = static_cast<float>(4800 - 1 - k) / 4800.0f;
        const float dry = inputSample(0, i);
        EXPECT_NEAR(out.getSample(0, i), (1.0f - g) * dry + g * 0.5f * dry, 1e-6f) << k;
    }
    for (int i = static_cast<int>(switchAt) + 4800; i < 60000; ++i)
        ASSERT_EQ(out.getSample(1, i), inputSample(1, i));
    EXPECT_EQ(p.getBypassFadePosition(), 0);
    // Once dry, the kernel is told it is bypassed.
    EXPECT_TRUE(p.getKernel().bypassFlags.back());

    // And back to processed over the same length.
    const auto back = run(p, 4801, 4801);
    EXPECT_NEAR(back.getSample(0, 0), (1.0f - 1.0f / 4800.0f) * inputSample(0, 0) + (0.5f / 4800.0f) * inputSample(0, 0), 1e-6f);
    // run() counts from 0 again, so the input restarts while the processor keeps its fade state.
    // The fade takes indices 0 to 4799, which makes 4800 the first sample after it.
    EXPECT_FLOAT_EQ(back.getSample(0, 4800), 0.5f * inputSample(0, 4800));
}

TEST(PluginProcessorBase, LatencyDelaysTheDryPathExactlyAcrossBlockSizes)
{
    // The values sit around the 4096-sample piece limit: 4095 is just below it, latency 6000 lies
    // above it, and blocks of 5000 and 8192 have to be cut.
    for (int latency : { 0, 1, 100, 4095, 6000 })
        for (int block : { 1, 7, 512, 4096, 5000, 8192 })
        {
            TestProcessor p;
            p.setLatencySamples(latency);
            p.prepareToPlay(48000.0, block);
            const int total = 20000;
            // Bypassed from the start once faded: after 4800 samples the output is pure dry.
            const auto out = run(p, total, block, 0);
            for (int i = 4800; i < total; i += 37)
            {
                // With latency 6000, indices 4800 to 5999 come before the first delayed input and
                // must be zero; from 6000 on the sample is inputSample(0, i - 6000).
                const float expected = i >= latency ? inputSample(0, i - latency) : 0.0f;
                ASSERT_EQ(out.getSample(0, i), expected) << "latency " << latency << " block " << block << " at " << i;
            }
            for (int n : p.getKernel().chunkLengths)
                ASSERT_LE(n, 4096);
        }
}

TEST(PluginProcessorBase, MonoInputFeedsBothSidesOfTheDrySignal)
{
    TestProcessor p(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    p.prepareToPlay(44100.0, 256);
    const auto out = run(p, 9000, 256, 0);
    // At 44100 Hz the 100 ms fade is 4410 samples, so the signal is purely dry from here on.
    for (int i = 4410; i < 9000; i += 101)
    {
        EXPECT_EQ(out.getSample(0, i), inputSample(0, i));
        EXPECT_EQ(out.getSample(1, i), inputSample(0, i));
    }
    // In the fade both sides mix the same dry signal.
    EXPECT_EQ(out.getSample(0, 100), out.getSample(1, 100));
}

TEST(PluginProcessorBase, BlocksLongerThanTheWetBufferAreCutIntoPieces)
{
    TestProcessor p;
    p.prepareToPlay(48000.0, 10000);
    const auto out = run(p, 10000, 10000);
    EXPECT_EQ(p.getKernel().chunkLengths, (std::vector<int> { 4096, 4096, 1808 }));
    EXPECT_FLOAT_EQ(out.getSample(0, 9999), 0.5f * inputSample(0, 9999));
}

TEST(PluginProcessorBase, SampleRateChangeWithoutPrepareReachesTheKernelAtTheNextBlock)
{
    TestProcessor p;
    p.prepareToPlay(44100.0, 64);
    run(p, 64, 64);
    EXPECT_EQ(p.getKernel().getSampleRate(), 44100);
    // This JUCE call only stores the new rate and size; prepareToPlay is not run, so the next
    // processBlock has to notice the difference.
    p.setRateAndBufferSizeDetails(96000.0, 64);
    run(p, 64, 64);
    EXPECT_EQ(p.getKernel().getSampleRate(), 96000);
    EXPECT_EQ(p.getLastSampleRate(), 96000.0);
}

TEST(PluginProcessorBase, BlockProcessedFlagIsRaisedByBothPaths)
{
    TestProcessor p;
    p.prepareToPlay(48000.0, 64);
    p.blockProcessed = false;
    run(p, 64, 64);
    EXPECT_TRUE(p.blockProcessed.load());
    p.blockProcessed = false;
    EXPECT_FALSE(p.blockProcessed.load());
    run(p, 64, 64, 0);
    EXPECT_TRUE(p.blockProcessed.load());
}

TEST(PluginProcessorBase, UnpreparedProcessorOutputsSilence)
{
    TestProcessor p;
    juce::AudioBuffer<float> buffer(2, 128);
    buffer.clear();
    // A single non-zero sample gives the check its meaning, since an all-silent input could come
    // out silent anyway.
    buffer.setSample(0, 5, 1.0f);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 128), 0.0f);
}

TEST(PluginProcessorBase, HostParametersEndWithTheHiddenPlaceholderAndProgramsAreStubs)
{
    TestProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ(params.size(), 5);
    auto* placeholder = dynamic_cast<KZ::AudioParameter*>(params.getLast());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder, p.getPlaceholderParameter());
    EXPECT_EQ(placeholder->getName(100), "DO_NOT_USE");
    EXPECT_EQ(placeholder->getId(), "DO NOT USE");
    EXPECT_FALSE(placeholder->isSavedInState());
    EXPECT_EQ(placeholder->getIndex(), 4);
    EXPECT_EQ(params[0]->getName(100), "p0");

    EXPECT_EQ(p.getNumPrograms(), 1);
    p.setCurrentProgram(3);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(7), "Default");
    EXPECT_EQ(p.getName(), "Test Product");
    EXPECT_EQ(p.getStateTag(), "TestProduct_pluginstate");
}

TEST(PluginProcessorBase, StateChangeNudgesThePlaceholderAndWrapsAboveOne)
{
    TestProcessor p;
    auto* placeholder = p.getPlaceholderParameter();
    int notified = 0;
    KZ::Receiver listener;
    placeholder->valueChanged.connect(&listener, [&](int, float) { ++notified; });

    p.flushStateChanged(); // nothing pending: no move
    EXPECT_EQ(placeholder->getValue(), 0.0f);

    double expected = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        p.markStateChanged();
        p.flushStateChanged();
        expected += KZ::PluginProcessorCommons::placeholderNudge;
        // With a nudge of about 0.314 the value goes 0.314, 0.628, 0.942 and then 1.257, which
        // wraps to 0.257. Four rounds are needed to reach the wrap.
        if (expected > 1.0)
            expected -= 1.0;
        EXPECT_NEAR(placeholder->getValue(), expected, 1e-6);
    }
    // The empty flush before the loop told nobody, and the wrapping move counts as one change, not
    // two.
    EXPECT_EQ(notified, 4);
    EXPECT_FALSE(p.isStateChangedPending());
}

TEST(PluginProcessorBase, ForeignOrDamagedStateBlocksAreIgnored)
{
    TestProcessor p;
    juce::MemoryBlock good;
    p.getStateInformation(good);
    auto xml = juce::AudioProcessor::getXmlFromBinary(good.getData(), static_cast<int>(good.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "TestProduct_pluginstate");

    const char garbage[] = "VC2!\xff\xff\xff\x7f not a state";
    p.setStateInformation(garbage, sizeof(garbage));
    p.setStateInformation(nullptr, 0);
    p.setStateInformation(good.getData(), static_cast<int>(good.getSize()) / 2);
    SUCCEED();
}

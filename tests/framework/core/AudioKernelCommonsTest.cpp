/*
 * Tests how the kernel wrapper splits, mutes, holds and reconfigures rendering, using a rig that
 * connects constant inputs and cleared outputs to a TestKernel. The kernel records its chunk
 * lengths and settings calls, so a test can check both the audio and whether the kernel was
 * entered at all.
 */
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Drives the kernel wrapper directly with host-like channel arrays.
struct KernelRig
{
    // Input channel ch holds the constant ch + 1, so an output value tells which channel it came
    // from. The kernel is given raw pointers into in and out, so neither buffer may be resized
    // afterwards.
    KernelRig(int inputs, int outputs, int length)
        : in(inputs, length), out(outputs, length)
    {
        kernel.setChannelCounts(inputs, outputs);
        for (int ch = 0; ch < inputs; ++ch)
            for (int i = 0; i < length; ++i)
                in.setSample(ch, i, 1.0f + static_cast<float>(ch));
        out.clear();
        for (int ch = 0; ch < inputs; ++ch)
            kernel.setInputChannel(ch, in.getReadPointer(ch));
        for (int ch = 0; ch < outputs; ++ch)
            kernel.setOutputChannel(ch, out.getWritePointer(ch));
    }

    void render(int n) { kernel.renderBlock(n, false, midi); }

    TestProcessor processor;
    TestKernel& kernel = processor.getKernel();
    juce::AudioBuffer<float> in, out;
    juce::MidiBuffer midi;
};
} // namespace

TEST(AudioKernelCommons, LongBlocksRunAsChunksOfAtMost4096)
{
    KernelRig rig(2, 2, 10000);
    rig.kernel.wetGain = 1.0f;
    rig.render(10000);
    EXPECT_EQ(rig.kernel.chunkLengths, (std::vector<int> { 4096, 4096, 1808 }));
    // Looks at both sides of the first chunk seam and at both ends, where a wrong offset would
    // show.
    for (int i : { 0, 4095, 4096, 9999 })
    {
        EXPECT_EQ(rig.out.getSample(0, i), 1.0f) << i;
        EXPECT_EQ(rig.out.getSample(1, i), 2.0f) << i;
    }
}

TEST(AudioKernelCommons, ChannelsBeyondTheInputsStartEachChunkAtZero)
{
    KernelRig rig(2, 6, 5000);
    rig.render(5000);
    EXPECT_EQ(rig.kernel.chunkLengths.size(), 2u);
    EXPECT_TRUE(rig.kernel.extraBuffersZero);
    EXPECT_EQ(rig.out.getSample(5, 4999), 0.0f);
}

TEST(AudioKernelCommons, OutputGainAtRestIsExactAndMutingGlidesTo0In882Steps)
{
    KernelRig rig(1, 1, 4096);
    rig.kernel.wetGain = 1.0f;
    rig.render(4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(rig.out.getSample(0, i), 1.0f);

    rig.kernel.setOutputMuted(true);
    rig.render(1000);
    // Two extra steps on entering the chunk: sample j carries step j + 3.
    const float step = 1.0f / 882.0f;
    EXPECT_NEAR(rig.out.getSample(0, 0), 1.0f - 3.0f * step, 1e-4f);
    // Step 882 falls on sample 879, so from 880 on the gain must rest at exactly 0.
    EXPECT_EQ(rig.out.getSample(0, 880), 0.0f);
    for (int i = 880; i < 1000; ++i)
        ASSERT_EQ(rig.out.getSample(0, i), 0.0f);
    for (int i = 1; i < 880; ++i)
        ASSERT_LE(rig.out.getSample(0, i), rig.out.getSample(0, i - 1));

    rig.render(500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(rig.out.getSample(0, i), 0.0f);

    rig.kernel.setOutputMuted(false);
    rig.render(1000);
    EXPECT_EQ(rig.out.getSample(0, 999), 1.0f);
}

TEST(AudioKernelCommons, NoChannelsLeavesTheOutputsUntouched)
{
    KernelRig rig(2, 2, 64);
    // A value the kernel would not produce shows whether anything wrote to the output.
    rig.out.setSample(0, 10, 42.0f);
    rig.kernel.setChannelCounts(0, 0);
    rig.render(64);
    EXPECT_EQ(rig.out.getSample(0, 10), 42.0f);
    EXPECT_TRUE(rig.kernel.chunkLengths.empty());
}

TEST(AudioKernelCommons, SampleRateChangeAppliesSettingsBeforeTheNextChunk)
{
    KernelRig rig(2, 2, 256);
    rig.render(256);
    // Taken after the first render, so settings applied until then do not count.
    const int applied = rig.kernel.applyCount;
    rig.kernel.setSampleRate(96000);
    rig.render(256);
    EXPECT_EQ(rig.kernel.applyCount, applied + 1);
    EXPECT_EQ(rig.kernel.firstChunkAfterApply, 1u); // before the second chunk ran
    EXPECT_EQ(rig.kernel.getSampleRate(), 96000);
    EXPECT_EQ(rig.kernel.getOutputGain().getSampleRate(), 96000.0f);
}

TEST(AudioKernelCommons, HeldAudioOutputsSilenceWithoutEnteringTheKernel)
{
    KernelRig rig(2, 2, 1000);
    rig.kernel.wetGain = 1.0f;
    rig.render(1000);
    EXPECT_TRUE(rig.kernel.renderedWithin(1000));
    rig.kernel.holdAudio();
    // Holds are counted: after two holds and one release the audio is still held. The output still
    // carries the first render's 1 and 2, so the zeros below prove that the held render overwrites
    // it.
    rig.kernel.holdAudio();
    rig.kernel.releaseAudio();
    rig.render(1000);
    EXPECT_EQ(rig.kernel.chunkLengths.size(), 1u);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(rig.out.getSample(ch, i), 0.0f);
    rig.kernel.releaseAudio();
    rig.render(1000);
    EXPECT_EQ(rig.kernel.chunkLengths.size(), 2u);
    EXPECT_EQ(rig.out.getSample(1, 999), 2.0f);
}

/*
 * Supplies a minimal processor, kernel, editor and parameter list that fill the four slots of
 * PluginProcessorBase. The kernel does simple, predictable arithmetic on the channel buffers and
 * records how it was called. Tests set wetGain and onProcess beforehand and read the recorded
 * fields afterwards.
 */
#pragma once

// A small product built on the framework's templates, so the processor and
// kernel bases can be driven below the plug-in format.
#include "framework/core/PluginProcessorBase.h"

#include <functional>
#include <mutex>
#include <vector>

class TestProcessor;

class TestKernel : public KZ::AudioKernelCommons
{
public:
    explicit TestKernel(TestProcessor& p);

    std::mutex& getLock() override { return lock; }
    // The zero check has to come before the mono copy, which writes to a buffer counted as extra.
    // The bypass flag is only recorded; the gain applies either way. With a gain of 0.5, a mono
    // sample of 0.8 leaves 0.4 in both outputs.
    void process(int numSamples, bool bypassed, juce::MidiBuffer&) override
    {
        if (onProcess)
            onProcess();
        chunkLengths.push_back(numSamples);
        bypassFlags.push_back(bypassed);
        // Reset for each chunk, so the field describes the last chunk only. It stays true when
        // there are no buffers beyond the inputs.
        extraBuffersZero = true;
        for (size_t i = static_cast<size_t>(numInputChannels); i < channelBuffers.size(); ++i)
            for (int j = 0; j < numSamples; ++j)
                extraBuffersZero = extraBuffersZero && channelBuffers[i].data()[j] == 0.0f;
        for (size_t i = 0; i < channelBuffers.size(); ++i)
            for (int j = 0; j < numSamples; ++j)
                channelBuffers[i].data()[j] *= wetGain;
        // Mono in, stereo out: the kernel fills the second output itself.
        if (numInputChannels == 1 && channelBuffers.size() > 1)
            std::copy(channelBuffers[0].data(), channelBuffers[0].data() + numSamples, channelBuffers[1].data());
    }
    void applySettings() override
    {
        settingsChanged.exchange(false);
        ++applyCount;
        // The number of chunks so far is the index of the next one: after three chunks this is 3,
        // and chunkLengths[3] is the first processed with the new settings.
        firstChunkAfterApply = chunkLengths.size();
    }

    float wetGain = 0.5f;
    std::function<void()> onProcess; // on the audio thread, at the start of each chunk
    std::vector<int> chunkLengths;
    std::vector<bool> bypassFlags;
    bool extraBuffersZero = true;
    int applyCount = 0;
    size_t firstChunkAfterApply = 0;

private:
    std::mutex lock;
};

class TestEditor : public juce::AudioProcessorEditor
{
public:
    explicit TestEditor(TestProcessor& p);
    void initialiseEditor() { setSize(100, 100); }
};

class TestParameterList
{
public:
    // Makes four parameters, p0 to p3, with the other descriptor fields left at their defaults.
    explicit TestParameterList(TestProcessor&)
    {
        for (int i = 0; i < 4; ++i)
        {
            KZ::ParameterDescriptor d;
            d.name = "p" + juce::String(i);
            descriptors.push_back(d);
        }
    }
    std::vector<KZ::ParameterDescriptor> descriptors;
};

class TestProcessor : public KZ::PluginProcessorBase<TestProcessor, TestEditor, TestKernel, TestParameterList>
{
public:
    TestProcessor(const juce::AudioChannelSet& in = juce::AudioChannelSet::stereo(),
                  const juce::AudioChannelSet& out = juce::AudioChannelSet::stereo())
        : PluginProcessorBase(BusesProperties().withInput("Input", in, true).withOutput("Output", out, true),
                              "Test Product", *this)
    {
        // Started once the base is fully constructed.
        startStateTimer();
    }
    // Stops the timer while this class is still whole, before the base destructors run.
    ~TestProcessor() override { stopStateTimer(); }
    bool isBusesLayoutSupported(const BusesLayout&) const override { return true; }
};

// Defined down here because converting TestProcessor to its base needs the complete class, which
// is only forward-declared above the kernel and editor.
inline TestKernel::TestKernel(TestProcessor& p) : KZ::AudioKernelCommons(p) {}
inline TestEditor::TestEditor(TestProcessor& p) : juce::AudioProcessorEditor(p) {}

inline juce::AudioProcessorEditor* createPluginEditor(TestProcessor& p)
{
    return KZ::makePluginEditor<TestEditor>(p);
}

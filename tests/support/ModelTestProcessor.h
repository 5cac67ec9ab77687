#pragma once

// A processor with the product's 512 generic host slots and a kernel that only
// holds the lock, so a manager can be tested on its own: the real processor
// builds every manager of the instance, and a second one beside them would
// share its host slots and state.
#include "framework/core/PluginProcessorBase.h"

#include <mutex>
#include <vector>

class ModelTestProcessor;

class ModelTestKernel : public KZ::AudioKernelCommons
{
public:
    explicit ModelTestKernel(ModelTestProcessor& p);
    std::mutex& getLock() override { return lock; }
    void process(int, bool, juce::MidiBuffer&) override {}
    void applySettings() override { settingsChanged.exchange(false); }

private:
    std::mutex lock;
};

class ModelTestEditor : public juce::AudioProcessorEditor
{
public:
    explicit ModelTestEditor(ModelTestProcessor& p);
    void initialiseEditor() { setSize(100, 100); }
};

class ModelTestParameterList
{
public:
    explicit ModelTestParameterList(ModelTestProcessor&)
    {
        descriptors.resize(512);
        for (auto& d : descriptors)
            d.savedInState = true;
    }
    std::vector<KZ::ParameterDescriptor> descriptors;
};

class ModelTestProcessor
    : public KZ::PluginProcessorBase<ModelTestProcessor, ModelTestEditor, ModelTestKernel, ModelTestParameterList>
{
public:
    ModelTestProcessor()
        : PluginProcessorBase(BusesProperties()
                                  .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput("Output", juce::AudioChannelSet::stereo(), true),
                              "Model Test", *this)
    {
        startStateTimer();
    }
    ~ModelTestProcessor() override { stopStateTimer(); }
    bool numberParameterNames() const override { return true; }
    bool isBusesLayoutSupported(const BusesLayout&) const override { return true; }
};

inline ModelTestKernel::ModelTestKernel(ModelTestProcessor& p) : KZ::AudioKernelCommons(p) {}
inline ModelTestEditor::ModelTestEditor(ModelTestProcessor& p) : juce::AudioProcessorEditor(p) {}

inline juce::AudioProcessorEditor* createPluginEditor(ModelTestProcessor& p)
{
    return KZ::makePluginEditor<ModelTestEditor>(p);
}

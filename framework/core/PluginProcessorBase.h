#pragma once

#include "framework/core/AudioParameter.h"
#include "framework/core/ParameterDescriptor.h"
#include "framework/core/PluginProcessorCommons.h"

#include <memory>

namespace KZ
{
// The body of a product's createPluginEditor: the editor, initialised.
template <typename EditorType, typename ProcessorType>
juce::AudioProcessorEditor* makePluginEditor(ProcessorType& processor)
{
    auto* editor = new EditorType(processor);
    editor->initialiseEditor();
    return editor;
}

// The template part of the processor: owns the product's kernel, creates one
// host parameter per entry of the product's parameter list plus the hidden
// placeholder, and creates the product's editor. The editor is made through
// `createPluginEditor (ProcessorType&)`, which the processor's folder declares
// and the editor's folder defines, so the processor library links no editor;
// only the plug-in (and whatever else opens an editor) links the editor library.
template <typename ProcessorType, typename EditorType, typename KernelType, typename ParameterListType>
class PluginProcessorBase : public PluginProcessorCommons
{
public:
    static constexpr const char* placeholderId = "DO NOT USE";
    static constexpr const char* placeholderName = "DO_NOT_USE";

    // `self` is the product's processor, passed as `*this` by its constructor:
    // casting our own `this` down to it before it is built would be undefined.
    PluginProcessorBase(const BusesProperties& buses, const juce::String& productName, ProcessorType& self)
        : PluginProcessorCommons(buses, productName), product(self)
    {
        // The kernel and the parameter list only keep the reference here; the product is not built yet.
        kernel = std::make_unique<KernelType>(product);
        kernel->setChannelCounts(getTotalNumInputChannels(), getTotalNumOutputChannels());
        createHostParameters();
    }

    ~PluginProcessorBase() override { kernel.reset(); }

    AudioKernelCommons* getAudioKernel() const override { return kernel.get(); }
    KernelType& getKernel() const noexcept { return *kernel; }

    juce::AudioProcessorEditor* createEditor() override { return createPluginEditor(product); }

private:
    void createHostParameters()
    {
        auto list = std::make_unique<ParameterListType>(product);
        ParameterDescriptor placeholder;
        placeholder.defaultValue = 0.0f;
        placeholder.id = placeholderId;
        placeholder.name = placeholderName;
        placeholder.inSlotPart = false;
        placeholder.savedInState = false;
        // It only tells the host that the state changed; nothing to automate.
        placeholder.automatable = false;
        list->descriptors.push_back(placeholder);

        int index = 0;
        for (const auto& descriptor : list->descriptors)
        {
            auto* parameter = new AudioParameter(*this, descriptor, index++);
            placeholderParameter = parameter;
            addParameter(parameter);
        }
    }

    ProcessorType& product;
    std::unique_ptr<KernelType> kernel;
};
} // namespace KZ

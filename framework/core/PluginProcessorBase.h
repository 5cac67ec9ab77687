#pragma once

#include "framework/core/AudioParameter.h"
#include "framework/core/ParameterDescriptor.h"
#include "framework/core/PluginProcessorCommons.h"

#include <memory>

namespace KZ
{
// The template part of the processor: owns the product's kernel, creates one
// host parameter per entry of the product's parameter list plus the hidden
// placeholder, and creates the product's editor.
template <typename ProcessorType, typename EditorType, typename KernelType, typename ParameterListType>
class PluginProcessorBase : public PluginProcessorCommons
{
public:
    static constexpr const char* placeholderId = "DO NOT USE";
    static constexpr const char* placeholderName = "DO_NOT_USE";

    PluginProcessorBase(const BusesProperties& buses, const juce::String& productName)
        : PluginProcessorCommons(buses, productName)
    {
        // The kernel only keeps the reference here; the derived processor is not built yet.
        kernel = std::make_unique<KernelType>(static_cast<ProcessorType&>(*this));
        kernel->setChannelCounts(getTotalNumInputChannels(), getTotalNumOutputChannels());
        createHostParameters();
    }

    ~PluginProcessorBase() override { kernel.reset(); }

    AudioKernelCommons* getAudioKernel() const override { return kernel.get(); }
    KernelType& getKernel() const noexcept { return *kernel; }

    juce::AudioProcessorEditor* createEditor() override
    {
        auto* editor = new EditorType(static_cast<ProcessorType&>(*this));
        editor->initialiseEditor();
        return editor;
    }

private:
    void createHostParameters()
    {
        auto list = std::make_unique<ParameterListType>(static_cast<ProcessorType&>(*this));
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

    std::unique_ptr<KernelType> kernel;
};
} // namespace KZ

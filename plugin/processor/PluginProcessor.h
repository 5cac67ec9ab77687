#pragma once

#include "framework/core/PluginProcessorBase.h"
#include "plugin/processor/AudioKernel.h"
#include "plugin/processor/PluginParameterList.h"

class PluginEditor;

class PluginProcessor : public KZ::PluginProcessorBase<PluginProcessor, PluginEditor, AudioKernel, PluginParameterList>
{
public:
    static constexpr const char* productName = "Tessaril Corvallo";

    PluginProcessor();
    ~PluginProcessor() override;

    bool numberParameterNames() const override { return true; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    static BusesProperties makeBusesProperties();
};

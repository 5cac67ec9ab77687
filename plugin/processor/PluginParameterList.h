#pragma once

#include "framework/core/ParameterDescriptor.h"

#include <vector>

class PluginProcessor;

// The product's host parameter bank: 512 generic slots that automation lanes
// name and map at run time.
class PluginParameterList
{
public:
    static constexpr int numGenericParameters = 512;

    explicit PluginParameterList(PluginProcessor& processor);

    std::vector<KZ::ParameterDescriptor> descriptors;
};

#pragma once

#include "framework/core/ParameterDescriptor.h"

#include <vector>

namespace Pellis
{
class PluginProcessor;

// The send's one host parameter, "gain"; the framework adds its placeholder.
class PluginParameterList
{
public:
    static constexpr float minimumGainDb = -36.0f;
    static constexpr float maximumGainDb = 36.0f;

    explicit PluginParameterList(PluginProcessor& processor);

    // The gain parameter's conversions: 0 -> -36 dB, 0.5 -> 0 dB, 1 -> +36 dB.
    static float gainDbFromNormalised(float normalised);
    static float normalisedFromGainDb(float gainDb);

    std::vector<KZ::ParameterDescriptor> descriptors;
};
} // namespace Pellis

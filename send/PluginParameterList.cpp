/*
 * Describes the gain parameter to the framework and supplies its two conversions between 0..1 and
 * decibels. The setup callback installs both on the parameter, and within the range each undoes
 * the other.
 */
#include "send/PluginParameterList.h"

#include "framework/core/AudioParameter.h"
#include "send/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace Pellis
{
namespace
{
constexpr float rangeDb = PluginParameterList::maximumGainDb - PluginParameterList::minimumGainDb;

// Hosts and hand-edited settings may hand in anything; the parameter only ever holds 0..1.
float clampNormalised(float value)
{
    // std::clamp would let a NaN through, so a value that is not finite becomes 0.5, which
    // converts to 0 dB.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.5f;
}
} // namespace

float PluginParameterList::gainDbFromNormalised(float normalised)
{
    return (clampNormalised(normalised) - 0.5f) * rangeDb;
}

float PluginParameterList::normalisedFromGainDb(float gainDb)
{
    // With a 72 dB range, 18 dB gives 0.25 + 0.5 = 0.75, and 50 dB gives about 1.19, held to 1.
    return clampNormalised(gainDb / rangeDb + 0.5f);
}

PluginParameterList::PluginParameterList(PluginProcessor& processor)
{
    KZ::ParameterDescriptor gain;
    gain.defaultValue = processor.getKernel().getDefaultGain();
    gain.id = "gain";
    gain.name = "Pellis Gain";
    gain.unit = "dB";
    gain.numberOfSteps = 0;
    gain.inSlotPart = false;
    gain.savedInState = true;
    gain.setup = [](KZ::AudioParameter& parameter) {
        parameter.convertFromNormalised = gainDbFromNormalised;
        parameter.convertToNormalised = normalisedFromGainDb;
    };
    descriptors.push_back(gain);
}
} // namespace Pellis

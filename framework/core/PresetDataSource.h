#pragma once

#include <juce_core/juce_core.h>

namespace KZ
{
// What a preset holds: the owner takes its state from a loaded preset element
// and builds one from its current state.
class PresetDataSource
{
public:
    virtual ~PresetDataSource() = default;
    virtual void restoreFromPreset(juce::XmlElement& preset) = 0;
    // Its tag must be the handler's root tag, so that the saved file loads again.
    virtual juce::XmlElement createPresetXml() = 0;
};
} // namespace KZ

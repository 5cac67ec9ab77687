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
    // False when the owner refuses the preset's content (the handler then
    // keeps its current preset and reports the load as failed).
    virtual bool restoreFromPreset(juce::XmlElement& preset) = 0;
    // Its tag must be the handler's root tag, so that the saved file loads again.
    virtual juce::XmlElement createPresetXml() = 0;
};
} // namespace KZ

#pragma once

#include "framework/gui/EditorFont.h"
#include "framework/gui/GUIDescription.h"

namespace KZ
{
class AudioParameter;
class PluginEditorCommons;
} // namespace KZ

// The send editor's one panel: sizes, fonts, resources and elements. Kept
// apart from the editor so that the artwork generator reads the regions the
// elements cut without the processor.
namespace SendPanel
{
inline constexpr int width = 500;
inline constexpr int height = 300;

// What the panel's callbacks read and change; the editor supplies it. Message thread.
class Model
{
public:
    virtual ~Model() = default;
    virtual KZ::AudioParameter* getGainParameter() = 0;
    virtual int getNumInputChannels() = 0;
    // The channel's peak since the last read; 0 when there was no new block.
    virtual float takeMeterPeak(int channel) = 0;
    virtual bool getPassThrough() = 0;
    virtual void setPassThrough(bool on) = 0;
    virtual juce::String getInstanceName() = 0;
    virtual void setInstanceName(const juce::String& name) = 0;
    virtual void openAboutWindow() = 0;
};

using PictureLookup = KZ::EmbeddedData (*)(const juce::String& name);

// The displayed fraction of a peak: -60 dBFS and below 0, 0 dBFS 1.
float meterFraction(float peak);

// Meter layout part `k` for `n` meters (0: the area, odd: a bar, even: its strip).
juce::Rectangle<int> meterPart(int n, int k);

// Sizes, fonts and resources: `editor` gets the panel's size and font.
void addResources(KZ::GUIDescription& description, KZ::PluginEditorCommons& editor, PictureLookup pictures);
// The resource descriptors alone (no pictures without a lookup).
void addResourceDescriptors(KZ::GUIDescription& description, PictureLookup pictures);

// Every element of the panel. The callbacks keep `editor` and `model`; both
// may be null when nobody creates the elements (the artwork generator).
void appendElements(KZ::GUIDescription& description, KZ::PluginEditorCommons* editor, Model* model);

// Once the elements exist: what the description cannot hold.
void wireElements(KZ::PluginEditorCommons& editor, Model& model);
} // namespace SendPanel

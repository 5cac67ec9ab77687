#pragma once

#include "framework/gui/EditorFont.h"
#include "framework/gui/GUIDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace KZ
{
class PluginEditorCommons;
}

// What the main editor and every page draw with: window sizes, fonts and the
// OpenGL resources, named as the element descriptions refer to them.
namespace MainGUIResources
{
inline constexpr int defaultWidth = 1115;
inline constexpr int defaultHeight = 807;
inline constexpr int maximumWidth = 3800;
inline constexpr int maximumHeight = 2055;
inline constexpr int numDescriptors = 21;

// The embedded PNG of an atlas by name; the artwork generator, which paints
// them, reads the descriptions without one.
using PictureLookup = KZ::EmbeddedData (*)(const juce::String& name);

// Wavelab hosts keep the window at the default size.
bool isFixedSizeHost(juce::PluginHostType::HostType type, const juce::String& hostPath);

// Sizes, the look and feel with the editor's fonts, and every resource
// descriptor in drawing order. `fixedSize`: the host cannot resize the window.
void build(KZ::GUIDescription& description, KZ::PluginEditorCommons& editor, bool fixedSize,
           PictureLookup pictures);

// Every resource descriptor in drawing order (what build adds after sizes and fonts).
void addResourceDescriptors(KZ::GUIDescription& description, PictureLookup pictures);

// The shader code three plain descriptors insert into their fragment shaders.
juce::String buildPannerBackFragmentCode();
juce::String buildMeteringFragmentCode();
juce::String buildSliderArcFragmentCode();

// The channel rows' text areas in "blabels": azimuth, elevation and name of 64 speakers.
void addSpeakerRowAreas(KZ::OGLTargetDescriptor& labels);
} // namespace MainGUIResources

#pragma once

#include "framework/gui/EditorFont.h"

#include <juce_core/juce_core.h>

// The send editor's pictures, painted by the artwork generator at build time
// and embedded as PNG files.
namespace SendPictures
{
// Empty for a name that is no picture.
KZ::EmbeddedData get(const juce::String& name);
} // namespace SendPictures

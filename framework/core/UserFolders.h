#pragma once

#include <juce_core/juce_core.h>

namespace KZ
{
// The user's settings folder: $XDG_CONFIG_HOME when it is an absolute path
// (as the base directory rules ask), else ~/.config.
juce::File userConfigFolder();
} // namespace KZ

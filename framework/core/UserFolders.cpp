/*
 * Reads the environment on every call, and neither creates nor checks the folder.
 */
#include "framework/core/UserFolders.h"

namespace KZ
{
juce::File userConfigFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    return juce::File::isAbsolutePath(xdg) ? juce::File(xdg) : juce::File("~/.config");
}
} // namespace KZ

/*
 * Opens a properties file only after a trial parse, and otherwise falls back to settings held in
 * memory.
 */
#include "framework/core/SettingsFile.h"

#include "framework/core/UntrustedXml.h"

namespace KZ
{
bool isReadableSettingsFile(const juce::File& file)
{
    // A missing file passes, so that first-time settings can still be created and saved there.
    return ! file.exists() || parseUntrustedXmlFile(file) != nullptr;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile(const juce::File& file, juce::PropertiesFile::Options options)
{
    if (isReadableSettingsFile(file))
        return std::make_unique<juce::PropertiesFile>(file, options);
    DBG("settings file not readable, left untouched: " << file.getFullPathName());
    options.doNotSave = true;
    // No file: nothing is read, and nothing could be written.
    return std::make_unique<juce::PropertiesFile>(juce::File(), options);
}
} // namespace KZ

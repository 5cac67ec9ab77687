#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace KZ
{
// JUCE's properties file reads whatever it finds: it would wait on a FIFO for
// ever, read a link to /dev/zero without end and hand any text to its XML
// parser, which never returns from some. A settings file is read only when it
// is absent or passes our own reader.
bool isReadableSettingsFile(const juce::File& file);

// The settings kept in file. One that exists but is not readable is left as it
// is: the settings then start empty and live only as long as the object.
std::unique_ptr<juce::PropertiesFile> openSettingsFile(const juce::File& file,
                                                       juce::PropertiesFile::Options options);
} // namespace KZ

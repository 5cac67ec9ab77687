#pragma once

#include "framework/core/PresetDataSource.h"
#include "framework/core/PresetHandler.h"
#include "framework/core/Signals.h"

#include <functional>
#include <memory>

class SourceData;

// Reads and writes one source's objects as a speaker-layout file: one object
// per active speaker direction. Message thread only.
class FormatHandler : public KZ::PresetDataSource, public KZ::Receiver
{
public:
    static constexpr const char* rootTag = "morvaneAudioSpeakerConfig";
    static constexpr const char* subFolder = "Common\\Speaker Setups";
    static constexpr int maxEntries = 256;
    static constexpr float distanceFactor = 0.39f; // of the smallest room dimension
    static constexpr const char* makerName = "Morvane Audio";
    // The output fades out and in again around every load, so a reload of the
    // layout while audio runs does not click.
    static constexpr float loadFadeSeconds = 0.02f;

    // Makes the source's own preset handler for the layout files in the
    // machine's shared folder.
    explicit FormatHandler(SourceData& owner);
    ~FormatHandler() override;

    KZ::PresetHandler* getPresetHandler() noexcept { return presetHandler.get(); }

    // Refuses a file without entries, with a negative count or with a missing
    // entry, and leaves the source as it is; getLastError() says why.
    bool restoreFromPreset(juce::XmlElement& preset) override;
    juce::XmlElement createPresetXml() override;
    const juce::String& getLastError() const noexcept { return lastError; }
    // Reads a layout file (checked before parsing) into the source, through
    // the preset handler and its fade.
    bool loadFile(const juce::File& file);
    // The layout the source was last given: the preset handler's current
    // file, else the last file loadFile applied (none: a default file).
    juce::File getCurrentFile() const;

    // How a source fed by the plug-in inputs takes the file's object count
    // (the sources manager's setter, which keeps the object limit); without
    // it the source sets the count itself.
    std::function<bool(int)> applyObjectCount;

    // After a layout has been loaded into the source's spherical values.
    KZ::Sender<> layoutChanged;

private:
    std::unique_ptr<KZ::PresetHandler> presetHandler;
    SourceData& source;
    juce::String lastError;
    juce::File loadedFile;
};

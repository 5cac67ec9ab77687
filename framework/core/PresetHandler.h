#pragma once

#include "framework/core/PresetDataSource.h"
#include "framework/core/Signals.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace KZ
{
// Manages one kind of preset file: XML files with a fixed root tag in one
// folder below the machine's program folder. Message thread only.
class PresetHandler : public Receiver
{
public:
    static constexpr int announceWaitMs = 20;

    // subFolder and defaultPreset may use either separator ("Tessaril\Presets").
    PresetHandler(PresetDataSource* source, const juce::String& subFolder, const juce::String& rootTag,
                  bool announceLoad, const juce::String& defaultPreset, const juce::String& makerName);

    bool loadPreset(const juce::File& file);
    bool savePreset(const juce::File& file);
    // Loads the next or previous preset of the folder, wrapping around.
    bool stepPreset(bool forward);
    // Only a plain file name inside the preset folder; the result is the load's.
    bool loadPresetByName(const juce::String& name);

    juce::String getCurrentPresetName() const;
    juce::String getCurrentPresetPath() const;
    // Null when the folder did not exist at construction.
    const juce::File* getPresetFolder() const noexcept { return presetFolder.get(); }
    const juce::String& getRootTag() const noexcept { return rootTag; }

    // A preset's name: its file name up to the last dot.
    static juce::String presetNameOf(const juce::String& fullPath);

    // <program folder>/Common Files/<maker>/<sub-folder>
    static juce::File presetFolderFor(const juce::String& makerName, const juce::String& subFolder);

    Sender<> beforeLoad;
    Sender<> afterLoad;
    Sender<const juce::String&, const juce::String&> presetSaved;  // (name, full path)
    Sender<const juce::String&, const juce::String&> presetLoaded; // (name, full path)

private:
    PresetDataSource* source = nullptr;
    std::unique_ptr<juce::File> presetFolder;
    std::unique_ptr<juce::File> currentPreset;
    juce::String rootTag;
    bool announceLoad = false;
};
} // namespace KZ

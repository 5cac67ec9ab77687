/*
 * Loads, saves and steps through XML preset files, passing their content to and from a data
 * source. Stepping, loading by name and the default preset all end in loadPreset, which changes
 * the current preset only after the source has accepted the element. Saving also makes its file
 * current, and stepping starts from there. Without a preset folder, stepping and loading by name
 * return false, while loading or saving a given file still works.
 */
#include "framework/core/PresetHandler.h"

#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/UntrustedXml.h"

namespace KZ
{
namespace
{
juce::String toForwardSlashes(const juce::String& path)
{
    return path.replaceCharacter('\\', '/');
}

void waitMs(int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep(1);
}

// Names that outside peers hand in must stay inside the preset folder.
bool isPlainFileName(const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsAnyOf("/\\") && name != "." && name != ".."
           && ! name.contains("..") && ! name.containsChar(0) && ! juce::File::isAbsolutePath(name);
}
} // namespace

juce::String PresetHandler::presetNameOf(const juce::String& fullPath)
{
    const auto afterSeparator = fullPath.fromLastOccurrenceOf("/", false, false);
    const int dot = afterSeparator.lastIndexOfChar('.');
    // A dot at index 0 is part of the name, and -1 means there is none: "Soft.v2.xml" gives
    // "Soft.v2", while ".xml" stays whole.
    if (dot <= 0)
        return afterSeparator;
    return afterSeparator.substring(0, dot);
}

juce::File PresetHandler::presetFolderFor(const juce::String& makerName, const juce::String& subFolder)
{
    const auto program = PluginProcessorCommons::getProgramFilesFolder();
    return juce::File(program + "/Common Files/" + makerName + "/" + toForwardSlashes(subFolder));
}

// A default preset calls the source's restoreFromPreset from inside this constructor, so the
// source must be ready by then. Nothing can be connected to this handler's signals yet, so that
// load goes unheard.
PresetHandler::PresetHandler(PresetDataSource* dataSource, const juce::String& subFolder, const juce::String& tag,
                             bool announce, const juce::String& defaultPreset, const juce::String& makerName)
    : source(dataSource), rootTag(tag), announceLoad(announce)
{
    if (PluginProcessorCommons::getProgramFilesFolder().isEmpty())
        return;
    const auto folder = presetFolderFor(makerName, subFolder);
    if (! folder.isDirectory())
        return;
    presetFolder = std::make_unique<juce::File>(folder);

    if (defaultPreset.isNotEmpty())
    {
        // The default counts as current only when it really loads.
        const auto file = folder.getChildFile(toForwardSlashes(defaultPreset));
        if (file.existsAsFile())
            loadPreset(file);
    }
}

bool PresetHandler::loadPreset(const juce::File& file)
{
    if (announceLoad)
    {
        beforeLoad();
        // The receivers fade the output; let the fade finish before anything changes.
        waitMs(announceWaitMs);
    }

    bool loaded = false;
    if (auto element = parseUntrustedXmlFile(file))
    {
        // Set before the restore so that the source can read where the preset came from.
        element->setAttribute("presetPath", file.getFullPathName());
        if (element->getTagName() == rootTag && source != nullptr && source->restoreFromPreset(*element))
        {
            currentPreset = std::make_unique<juce::File>(file);
            presetLoaded(presetNameOf(file.getFullPathName()), file.getFullPathName());
            loaded = true;
        }
    }

    // Sent after a failed load too, so receivers that reacted to beforeLoad always get its
    // counterpart.
    if (announceLoad)
        afterLoad();
    return loaded;
}

bool PresetHandler::savePreset(const juce::File& file)
{
    if (source == nullptr)
        return false;
    const auto element = source->createPresetXml();
    juce::XmlElement::TextFormat format; // default header
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    if (! element.writeTo(file, format))
        return false;
    currentPreset = std::make_unique<juce::File>(file);
    presetSaved(presetNameOf(file.getFullPathName()), file.getFullPathName());
    return true;
}

bool PresetHandler::stepPreset(bool forward)
{
    if (presetFolder == nullptr)
        return false;
    // The current preset may lie outside the preset folder; stepping then stays among its
    // neighbours.
    const auto folder = currentPreset != nullptr ? currentPreset->getParentDirectory() : *presetFolder;
    const auto currentName = getCurrentPresetName();

    auto files = folder.findChildFiles(juce::File::findFiles, false, "*.xml");
    if (files.isEmpty())
        return false;
    struct NaturalOrder
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareNatural(b.getFullPathName(), false);
        }
    } order;
    // Natural order ignores case and compares digits as numbers, so "Pad 2" comes before "Pad 10".
    files.sort(order);

    // Stays 0 when no file matches the current name, so the first step loads the first file in
    // either direction.
    int position = 0;
    for (int k = 0; k < files.size(); ++k)
        if (presetNameOf(files[k].getFullPathName()) == currentName)
        {
            const int n = files.size();
            // Adding n keeps the index from going negative: with 3 files, back from 0 gives (-1 %
            // 3 + 3) % 3 = 2, and forward from 2 gives 0.
            position = ((forward ? k + 1 : k - 1) % n + n) % n;
            break;
        }
    return loadPreset(files[position]);
}

bool PresetHandler::loadPresetByName(const juce::String& name)
{
    if (presetFolder == nullptr || ! isPlainFileName(name))
        return false;
    const auto file = presetFolder->getChildFile(name + ".xml");
    // The parent check also refuses a name that resolves to a file outside the folder itself.
    if (! file.existsAsFile() || file.getParentDirectory() != *presetFolder)
        return false;
    return loadPreset(file);
}

juce::String PresetHandler::getCurrentPresetName() const
{
    return currentPreset != nullptr ? presetNameOf(currentPreset->getFullPathName()) : juce::String();
}

juce::String PresetHandler::getCurrentPresetPath() const
{
    return currentPreset != nullptr ? currentPreset->getFullPathName() : juce::String();
}
} // namespace KZ

/*
 * Turns one source's objects into a speaker-layout XML tree and back. loadFile hands the file to
 * the preset handler, which calls back into restoreFromPreset; signals connected in the
 * constructor ramp the model's output gain down before a load and up after it. restoreFromPreset
 * reads the entries first, then sets the object count if inputUID is 0, writes names and spherical
 * values, and emits layoutChanged last. A refusal leaves its reason in lastError, by which
 * loadFile tells it from a file that did not parse.
 */
#include "plugin/model/FormatHandler.h"

#include "framework/core/UntrustedXml.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourcesModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// An angle read as NaN or infinity becomes 0 instead of reaching the parameters.
float finiteOrZero(double value) { return std::isfinite(value) ? static_cast<float>(value) : 0.0f; }
} // namespace

FormatHandler::FormatHandler(SourceData& owner)
    : presetHandler(std::make_unique<KZ::PresetHandler>(this, subFolder, rootTag, true, juce::String(), makerName)),
      source(owner)
{
    // The handler waits 20 ms after beforeLoad, so the output is silent when the objects jump.
    // The model is read when a load runs: the source is not complete yet here.
    presetHandler->beforeLoad.connect(this, [this] {
        // The model may have no output gain; the load then runs without a fade.
        if (auto* ramp = source.getModel().outputGain)
            ramp->setTarget(0.0f, loadFadeSeconds);
    });
    presetHandler->afterLoad.connect(this, [this] {
        if (auto* ramp = source.getModel().outputGain)
            ramp->setTarget(1.0f, loadFadeSeconds);
    });
}

FormatHandler::~FormatHandler() = default;

bool FormatHandler::restoreFromPreset(juce::XmlElement& preset)
{
    auto refuse = [this](const juce::String& reason) {
        lastError = reason;
        return false;
    };
    lastError.clear();
    if (! preset.hasTagName(rootTag))
        return refuse("the file is not a speaker layout");
    // A missing or non-numeric attribute reads as 0 and is refused as a layout without speakers.
    // The 64-bit read lets a count beyond the int range keep its sign until it is cut to
    // maxEntries.
    const auto announced = preset.getStringAttribute("numChannels").trim().getLargeIntValue();
    if (announced == 0)
        return refuse("the layout has no speakers");
    if (announced < 0)
        return refuse("the layout's \"numChannels\" is negative");

    struct Entry
    {
        juce::String name;
        float azimuth, elevation;
    };
    const int count = static_cast<int>(std::min<juce::int64>(announced, maxEntries));
    std::vector<Entry> active;
    for (int i = 0; i < count; ++i)
    {
        const auto* child = preset.getChildByName("C" + juce::String(i));
        if (child == nullptr)
            return refuse("the layout has no entry \"C" + juce::String(i) + "\"");
        // Inactive entries take no object, so the active ones close up: with C1 inactive, C0 and
        // C2 become objects 0 and 1. A missing "active" counts as inactive.
        if (child->getStringAttribute("active", "0").trim().getLargeIntValue() == 0)
            continue;
        active.push_back({ child->getStringAttribute("name"), finiteOrZero(child->getDoubleAttribute("azimuth")),
                           finiteOrZero(child->getDoubleAttribute("elevation")) });
    }

    if (source.inputUID == 0)
    {
        const int wanted = static_cast<int>(active.size());
        const bool applied = applyObjectCount ? applyObjectCount(wanted) : (source.setNumObjects(wanted), true);
        // The fallback above reports true whatever setNumObjects did, so the count itself is
        // compared as well.
        if (! applied || source.getNumObjects() != wanted)
            return refuse("the layout has more objects than the plug-in can take");
    }

    auto& model = source.getModel();
    // The file holds directions only, so all objects get one distance: a room of 10 x 8 x 3 m
    // gives 0.39 * 3 = 1.17 m.
    const float distance =
        distanceFactor * std::min({ model.getRoomWidth(), model.getRoomLength(), model.getRoomHeight() });
    // Matters when inputUID is not 0 and the source keeps its count: 6 active entries on 4 objects
    // set the first 4, while 2 entries leave objects 2 and 3 as they are.
    const int used = std::min(source.getNumObjects(), static_cast<int>(active.size()));
    for (int k = 0; k < used; ++k)
    {
        const auto& e = active[static_cast<size_t>(k)];
        if (e.name.isNotEmpty())
            source.getObjectName(k) = e.name;
        source.azimuthParameter->setChannelValue(k, e.azimuth, true, true);
        source.elevationParameter->setChannelValue(k, e.elevation, true, true);
        source.distanceParameter->setChannelValue(k, distance, true, true);
    }
    layoutChanged();
    return true;
}

// Entries are numbered without gaps and all marked active, so their order is the object order when
// read back. Distance is left out, since restoreFromPreset derives it from the room.
juce::XmlElement FormatHandler::createPresetXml()
{
    source.updateObjects(true);
    juce::XmlElement root(rootTag);
    root.setAttribute("numChannels", source.getNumObjects());
    for (int i = 0; i < source.getNumObjects(); ++i)
    {
        auto* child = root.createNewChildElement("C" + juce::String(i));
        child->setAttribute("name", source.getObjectName(i));
        child->setAttribute("azimuth", static_cast<double>(source.azimuthParameter->getChannelValue(i, true, false)));
        child->setAttribute("elevation",
                            static_cast<double>(source.elevationParameter->getChannelValue(i, true, false)));
        child->setAttribute("active", 1);
    }
    return root;
}

bool FormatHandler::loadFile(const juce::File& file)
{
    // Cleared here too, because a file that does not parse never reaches restoreFromPreset and
    // would otherwise report the previous reason.
    lastError.clear();
    if (! presetHandler->loadPreset(file))
    {
        // restoreFromPreset says why it refused; otherwise the file did not parse.
        if (lastError.isEmpty())
            lastError = "the file " + file.getFileName() + " is not a readable layout";
        return false;
    }
    loadedFile = file;
    return true;
}

juce::File FormatHandler::getCurrentFile() const
{
    const auto path = presetHandler != nullptr ? presetHandler->getCurrentPresetPath() : juce::String();
    // juce::File expects an absolute path, so an empty or relative one falls back to the last file
    // loaded here.
    return juce::File::isAbsolutePath(path) ? juce::File(path) : loadedFile;
}

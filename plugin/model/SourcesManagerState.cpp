/*
 * Writes the sources and the listener as items under one model key and rebuilds them from it.
 * Source fields have paths that begin with the source index, so saving and restoring must spell
 * each path alike. Restoring removes the present sources, builds the new ones aside with limited
 * counts, and appends them in a single kernel edit. That edit also restores the listener and
 * updates the engine; the new sources are announced after it. Slots carry none of this, and both
 * methods leave at once for them.
 */
#include "plugin/model/SourcesManager.h"

#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/KernelEdit.h"
#include "plugin/model/StateText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
const juce::Identifier& modelKey()
{
    static const juce::Identifier id { "SourcesModel" };
    return id;
}

juce::Identifier number(int n) { return juce::Identifier(juce::String(n)); }

// Like atoi, over 64 bits; strtoll saturates instead of overflowing.
juce::int64 toInt64(const juce::String& text)
{
    // Text without a leading number gives 0, which as an inputUID means the plug-in's own inputs.
    return static_cast<juce::int64>(std::strtoll(text.toRawUTF8(), nullptr, 10));
}

// The anchor is an item with an empty value that tells the parameter where to store itself.
// restoreParameter has to build the same one. A parameter that does not exist is skipped on both
// sides.
void saveParameter(const AutomatableParameter* p, std::vector<juce::Identifier> path, KZ::ParameterSet& items)
{
    if (p == nullptr)
        return;
    KZ::ParameterSet::Item anchor { modelKey(), std::move(path), {} };
    p->saveState(anchor, items, false);
}

// Restores a parameter from its anchor and leaves it with exactly `channels`
// finite per-object offsets, whatever the stored items said.
void restoreParameter(AutomatableParameter* p, std::vector<juce::Identifier> path, int channels,
                      KZ::PluginStateHandler& handler)
{
    if (p == nullptr)
        return;
    const KZ::ParameterSet::Item anchor { modelKey(), std::move(path), {} };
    const auto stored = handler.getStateValue(false, anchor.key, anchor.path);
    if (stored.first)
    {
        const int index = StateText::toInt(stored.second);
        // An index out of range is ignored, and the parameter keeps the value it was created with.
        if (index >= 0 && index <= AutomatableParameter::maxStoredIndex)
            p->restoreState(anchor, handler, false);
    }

    // Repaired before the offsets, because the raw value is what fills missing and broken channels
    // below.
    if (! std::isfinite(p->getRawValue()))
        p->setValue(p->getDefaultValue(), false, true, false);
    // Surplus channels go from the end, so the first ones keep their offsets: with 5 stored and 3
    // wanted, the last two are dropped. With 1 stored, two are added at the raw value.
    while (p->getNumChannels() > channels)
        p->removeChannel(p->getNumChannels() - 1);
    while (p->getNumChannels() < channels)
        p->addChannel(p->getRawValue(), false);
    for (int k = 0; k < channels; ++k)
        if (! std::isfinite(p->getDeltas()[static_cast<size_t>(k)]))
            p->setChannelValue(k, p->getRawValue(), false, false);
}
} // namespace

// Writes counts, fields and parameters of each source, then its objects, then the listener. The
// counts matter most, as restoreState has no other way to tell how many indices to look up.
KZ::ParameterSet SourcesManager::saveState(bool forSlot)
{
    KZ::ParameterSet items;
    items.clear();
    if (forSlot)
        return items;

    items.add(modelKey(), { "numSources" }, juce::String(getNumSources()));
    for (int i = 0; i < getNumSources(); ++i)
    {
        const auto* s = getSource(i);
        const auto si = number(i);
        items.add(modelKey(), { si, "numChannels" }, juce::String(s->getNumObjects()));
        items.add(modelKey(), { si, "name" }, s->getName());
        items.add(modelKey(), { si, "formatName" }, s->formatName);
        items.add(modelKey(), { si, "inputUID" }, juce::String(s->inputUID));
        saveParameter(s->muteParameter.get(), { si, "mutedID" }, items);
        saveParameter(s->soloParameter.get(), { si, "soloedID" }, items);
        saveParameter(s->spreadParameter.get(), { si, "spreadID" }, items);
        saveParameter(s->dryWetParameter.get(), { si, "drywetID" }, items);
        saveParameter(s->volumeParameter.get(), { si, "gainID" }, items);
        // Only the coordinates in use are saved. positioningID records which set that was, and
        // restoreState needs it to look for the right one.
        if (s->isSphericalPositioning())
        {
            saveParameter(s->azimuthParameter.get(), { si, "aziID" }, items);
            saveParameter(s->elevationParameter.get(), { si, "eleID" }, items);
            saveParameter(s->distanceParameter.get(), { si, "distID" }, items);
        }
        else
        {
            saveParameter(s->xParameter.get(), { si, "xID" }, items);
            saveParameter(s->yParameter.get(), { si, "yID" }, items);
            saveParameter(s->zParameter.get(), { si, "zID" }, items);
        }
        items.add(modelKey(), { si, "positioningID" }, s->isSphericalPositioning() ? "1" : "0");
        items.add(modelKey(), { si, "positioningRID" }, s->isRelativePositioning() ? "1" : "0");
        // The colour is split into three numbers from 0 to 255; its alpha is not kept.
        items.add(modelKey(), { si, "red" }, juce::String(s->colour.getRed()));
        items.add(modelKey(), { si, "green" }, juce::String(s->colour.getGreen()));
        items.add(modelKey(), { si, "blue" }, juce::String(s->colour.getBlue()));
        for (int j = 0; j < s->getNumObjects(); ++j)
        {
            const auto& o = getSource(i)->getObject(j);
            items.add(modelKey(), { si, number(j), "input" }, juce::String(o.inputChannel));
            items.add(modelKey(), { si, number(j), "name" }, o.name);
        }
    }

    // Takes the place of a source index in the path, and cannot collide with one because those are
    // plain numbers.
    const juce::Identifier listener { "Listener" };
    saveParameter(model.listenerX.get(), { listener, "xID" }, items);
    saveParameter(model.listenerY.get(), { listener, "yID" }, items);
    saveParameter(model.listenerZ.get(), { listener, "zID" }, items);
    saveParameter(model.listenerYaw.get(), { listener, "AziID" }, items);
    saveParameter(model.listenerPitch.get(), { listener, "EleID" }, items);
    saveParameter(model.listenerRoll.get(), { listener, "RollID" }, items);
    return items;
}

// Rebuilds everything saveState wrote, treating the stored text as possibly damaged: counts are
// clamped and parameters brought to the expected number of channels.
void SourcesManager::restoreState(KZ::PluginStateHandler& handler, bool forSlot)
{
    if (forSlot)
        return;
    const auto find = [&handler](const std::vector<juce::Identifier>& path) {
        return handler.getStateValue(false, modelKey(), path);
    };
    const auto text = [&find](const std::vector<juce::Identifier>& path) { return find(path).second; };

    while (getNumSources() > 0)
        removeSource(0);

    // Built outside the list: the audio thread sees no source until all are
    // complete, and nothing here takes the kernel lock while it is held.
    const int count = std::clamp(StateText::toInt(text({ "numSources" })), 0, maxSources);
    std::vector<std::unique_ptr<SourceData>> built;
    std::vector<juce::String> names;
    int total = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto si = number(i);
        auto s = makeSource(i);
        // The objects that would pass the limit are dropped, so later sources may come back empty.
        const int objects = std::clamp(StateText::toInt(text({ si, "numChannels" })), 0, maxObjects - total);
        total += objects;
        // The objects must exist before the loops below fetch them by index.
        s->setNumObjects(objects);
        // Kept aside in source order and set once the sources are in the model's list.
        names.push_back(text({ si, "name" }));
        s->formatName = text({ si, "formatName" });
        const auto uid = find({ si, "inputUID" });
        // An item that was not stored leaves the value makeSource gave.
        if (uid.first)
            s->inputUID = toInt64(uid.second);

        restoreParameter(s->muteParameter.get(), { si, "mutedID" }, 1, handler);
        restoreParameter(s->soloParameter.get(), { si, "soloedID" }, 1, handler);
        // Set before any coordinate is read, since it decides which set is restored.
        s->setSphericalPositioning(text({ si, "positioningID" }) == "1");
        s->setRelativePositioning(text({ si, "positioningRID" }) == "1");
        if (s->isSphericalPositioning())
        {
            restoreParameter(s->azimuthParameter.get(), { si, "aziID" }, objects, handler);
            restoreParameter(s->elevationParameter.get(), { si, "eleID" }, objects, handler);
            restoreParameter(s->distanceParameter.get(), { si, "distID" }, objects, handler);
            // Only angles and distances were stored, so the objects are brought up to date from
            // them before the engine asks for x, y and z.
            s->updateAllObjects();
        }
        else
        {
            restoreParameter(s->xParameter.get(), { si, "xID" }, objects, handler);
            restoreParameter(s->yParameter.get(), { si, "yID" }, objects, handler);
            restoreParameter(s->zParameter.get(), { si, "zID" }, objects, handler);
            s->updateObjects(false);
        }
        restoreParameter(s->spreadParameter.get(), { si, "spreadID" }, 1, handler);
        restoreParameter(s->dryWetParameter.get(), { si, "drywetID" }, 1, handler);
        restoreParameter(s->volumeParameter.get(), { si, "gainID" }, 1, handler);

        const auto channel = [&](const char* name) {
            // Keeps the low eight bits, so a stored 300 becomes 44.
            return static_cast<juce::uint8>(StateText::toInt(text({ si, name })) & 0xff);
        };
        s->colour = juce::Colour(channel("red"), channel("green"), channel("blue"));

        for (int j = 0; j < objects; ++j)
        {
            auto& o = s->getObject(j);
            // Any other negative number is damage and means no channel as well.
            o.inputChannel = std::max(-1, StateText::toInt(text({ si, number(j), "input" })));
            o.name = text({ si, number(j), "name" });
        }
        built.push_back(std::move(s));
    }

    const juce::Identifier listener { "Listener" };
    {
        // One edit covers sources, listener and engine layout, so the audio thread meets either no
        // sources or the finished set.
        const KernelEdit edit(kernelLock);
        for (auto& s : built)
            model.appendSource(std::move(s));
        for (int i = 0; i < count; ++i)
            getSource(i)->setName(names[static_cast<size_t>(i)]);
        restoreParameter(model.listenerX.get(), { listener, "xID" }, 1, handler);
        restoreParameter(model.listenerY.get(), { listener, "yID" }, 1, handler);
        restoreParameter(model.listenerZ.get(), { listener, "zID" }, 1, handler);
        // The orientation turns the listener-relative sources' objects, which the audio thread reads.
        restoreParameter(model.listenerYaw.get(), { listener, "AziID" }, 1, handler);
        restoreParameter(model.listenerPitch.get(), { listener, "EleID" }, 1, handler);
        restoreParameter(model.listenerRoll.get(), { listener, "RollID" }, 1, handler);
        // The lock is already held by the edit, hence false. This has to follow the appending,
        // since the object count and the positions come from the list.
        updateEngineSourceLayout(false);
        // Source -1 stands for the listener, as in pushObjectPosition.
        objectParameterChanged(-1, 0);
    }
    // Announced after the edit has ended, when the lock is free again and each source has its
    // final object count.
    for (int i = 0; i < count; ++i)
        sourceAdded(i, getSource(i)->getNumObjects(), true);
}

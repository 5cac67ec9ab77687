/*
 * Turns the channels rendered by the engine into the plug-in's outputs: speaker feeds with silence
 * for inactive speakers, or two ear signals from the binaural renderer, with an equaliser per ear
 * in modes 2 and 3. The speaker list is edited and loaded outside the audio thread, and changes to
 * its positions or active flags are made under the kernel lock. updateSpeakerPositions passes the
 * active entries to engine and renderer, after which the speaker count is published separately.
 * createParameters has to run before layouts can be loaded or the renderer heard, because it
 * creates both the preset handler and the renderer. renderOutputStage notices a new mode by
 * comparing outputMode with renderedMode.
 */
#include "plugin/processor/OutputChannelLayoutManager.h"

#include "framework/core/AudioKernelCommons.h"
#include "platform/VectorMath.h"
#include "plugin/processor/BinauralEqResources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const juce::Identifier& stateKey()
{
    static const juce::Identifier id { "SpeakerLayout" };
    return id;
}

// Output gain of the binaural path; the equalised modes carry the factor
// 48000 / rate that the responses' own level (rate / 48000) asks for.
constexpr float binauralGain = 2.0f;
// Extra factor for mode 3, applied in binauralOutputGain on top of the rate compensation.
constexpr float gentleSetGain = 1.45f;
constexpr int gentleSetMode = 3;
// Modes from here up pass through the equalisers; mode 1 uses the renderer alone.
constexpr int firstEqualisedMode = 2;

// Integers from files and state: leading decimal digits, clamped instead of overflowing.
juce::int64 parseInteger(const juce::String& text)
{
    return text.trim().getLargeIntValue();
}

// Keeps NaN and infinity from a layout file out of the speaker positions.
float finiteOrZero(double value)
{
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

// Smallest power of two that is not below n: 869 gives 1024, 1024 stays, and 1 or less gives 1.
// Above 2^30 the shift would overflow; the caller passes at most 65536.
int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

OutputChannelLayoutManager::OutputChannelLayoutManager(KZ::PluginProcessorCommons& owner, QRT3DReverb& reverbEngine)
    : KZ::PluginStateDataSource(&owner.getStateHandler()), processor(owner), engine(reverbEngine)
{
    // Gives the equalisers a response from the start and sets equalisationRate, which
    // currentSampleRate falls back on while the processor has no rate.
    loadOutputImpulseResponses(44100);
}

OutputChannelLayoutManager::~OutputChannelLayoutManager()
{
    disconnectAll();
}

// This mutex is not recursive. updateSpeakerPositions and setOutputSampleRate therefore leave
// locking to their callers, some of which already hold it.
std::mutex& OutputChannelLayoutManager::kernelLock()
{
    return processor.getAudioKernel()->getLock();
}

// Can run again without harm to existing objects: the handler and the renderer are created when
// missing, and the stereo layout is built when there are no speakers.
void OutputChannelLayoutManager::createParameters()
{
    if (speakerLayoutPresets == nullptr)
    {
        // The handler loads the default layout at once when it exists, so it
        // must see a complete manager.
        speakerLayoutPresets = std::make_unique<KZ::PresetHandler>(this, presetSubFolder, presetRootTag, true,
                                                                   defaultPresetFile, makerName);
        auto* kernel = processor.getAudioKernel();
        // Fades the output down before a load and up afterwards. The kernel is captured as a plain
        // pointer, so it has to outlive these connections.
        speakerLayoutPresets->beforeLoad.connect(this, [kernel] { kernel->getOutputGain().setTarget(0.0f, loadFadeSeconds); });
        speakerLayoutPresets->afterLoad.connect(this, [kernel] { kernel->getOutputGain().setTarget(1.0f, loadFadeSeconds); });
        // Saved, the layout is that file's again.
        speakerLayoutPresets->presetSaved.connect(this, [this](const juce::String&, const juce::String&) {
            layoutEdited = false;
        });
    }
    if (speakers.empty())
    {
        // No installed default layout: a plug-in without speakers would be
        // silent, so start in stereo as the default file would.
        juce::XmlElement stereo(presetRootTag);
        stereo.setAttribute("numChannels", 2);
        stereo.setAttribute("grid", 0);
        // Azimuths grow to the left, as in the layout files.
        const std::pair<const char*, double> channels[] = { { "L", 30.0 }, { "R", -30.0 } };
        for (int i = 0; i < 2; ++i)
        {
            auto* c = stereo.createNewChildElement("C" + juce::String(i));
            c->setAttribute("name", channels[i].first);
            c->setAttribute("azimuth", channels[i].second);
            c->setAttribute("elevation", 0.0);
            c->setAttribute("active", 1);
        }
        // Takes the same path as a file, so the list, the engine, the renderer's entries and the
        // speaker count are set together.
        restoreFromPreset(stereo);
    }
    // The engine starts with its own normalisation; it must follow the pan law
    // from the start, as it does after every restore.
    applyPanningNormalisation();
    if (binauralRenderer == nullptr)
    {
        // restartOutputStage copies every parameter to each new renderer, so these start values
        // are needed just once.
        binauralRenderer.reset(Duvo::Lib::create());
        const std::pair<int, float> settings[] = { { 5, 1.0f },     { 6, 1.0f },      { 7, 0.0f },    { 0, 0.0f },
                                                   { 1, 1.0f },     { 2, 2.0f },      { 3, 5.0f },    { 4, -5.0f },
                                                   { 8, 0.0f },     { 9, 3000.0f },   { 10, -18.0f }, { 11, 5000.0f },
                                                   { 12, -96.0f },  { 13, -6.0f },    { 14, 1.0f },   { 18, 0.0f } };
        for (const auto& [index, value] : settings)
            binauralRenderer->setParameter(index, value);
    }
}

// A missing, negative or non-finite rate is replaced by the rate of the last responses, which is
// above 0, so callers can convert seconds with it.
double OutputChannelLayoutManager::currentSampleRate() const
{
    const double rate = processor.getSampleRate();
    return rate > 0.0 && std::isfinite(rate) ? rate : static_cast<double>(equalisationRate);
}

// The factor is 1.0 with the pan law on; otherwise it is 2.0 on speakers and 1.5 in the binaural
// modes. It depends on the mode as well as the flag, so a change of either has to come through
// here.
void OutputChannelLayoutManager::applyPanningNormalisation()
{
    const int mode = outputMode.load();
    const double normalisation = panLaw ? 1.0 : (mode <= 0 ? 2.0 : 1.5);
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        engine.setRoomParameter(panningNormalisationParameter, normalisation);
    }
    processor.markStateChanged();
}

// A mode out of range becomes the nearest one, so 7 turns into 3. It is stored first because both
// following steps read outputMode. The signal goes out after the lock is released.
void OutputChannelLayoutManager::setOutputFormat(int mode)
{
    mode = std::clamp(mode, 0, gentleSetMode);
    outputMode.store(mode);
    applyPanningNormalisation();
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        setOutputSampleRate(static_cast<int>(currentSampleRate()));
    }
    outputModeChanged(mode);
}

// Modes 0 and 1 leave the responses alone, since they do not use them. setOutputFormat calls this
// after each mode change, which loads the set that the new mode needs, also when going from 2 to 3
// at the same rate.
void OutputChannelLayoutManager::setOutputSampleRate(int rate)
{
    if (rate <= 0)
        return;
    if (binauralRenderer != nullptr)
        binauralRenderer->setIntSetting(rate);
    if (outputMode.load() >= firstEqualisedMode)
        loadOutputImpulseResponses(rate);
}

// Resets the counters and the remembered mode, then swaps in a new renderer that has been prepared
// completely before the old one is released.
void OutputChannelLayoutManager::restartOutputStage(int expectedChunk)
{
    // The kernel clears the wet buffer: the first chunk is no mode switch.
    renderedMode = outputMode.load();
    binauralSilentSamples = 0;
    binauralOutputSilent = false;
    binauralResting = false;
    // On speakers the renderer plays no part (and costs a set-up to replace).
    if (binauralRenderer == nullptr || renderedMode <= 0)
        return;
    // A new renderer has no history, no pending glide and no resting state to
    // leave; it takes over every parameter of the old one.
    std::unique_ptr<Duvo::Lib> fresh(Duvo::Lib::create());
    for (int index = 0; index < Duvo::Lib::numParameters; ++index)
        fresh->setParameter(index, binauralRenderer->getParameter(index));
    fresh->setIntSetting(static_cast<int>(currentSampleRate()));
    // Its first block sets it up (tables, channels): done here with silence
    // from where the speakers are, rather than in the first chunk it renders.
    const int n = std::clamp(expectedChunk, 1, KZ::AudioKernelCommons::maxChunkSamples);
    // One allocation serves as three blocks of n samples: the silent input shared by all speakers,
    // the left ear and the right ear.
    std::vector<float> zeros(static_cast<size_t>(n) * 3, 0.0f);
    // A copy, so that the real entries keep their audio pointers. Its position pointers still lead
    // to the shared arrays, which gives the new renderer the true speaker positions.
    auto silentSpeakers = rendererSpeakers;
    for (auto& speaker : silentSpeakers)
        speaker.audio = zeros.data();
    fresh->process(silentSpeakers, zeros.data() + n, zeros.data() + 2 * n, n);
    binauralRenderer = std::move(fresh);
    // In an equalised mode this also loads the responses again.
    setOutputSampleRate(static_cast<int>(currentSampleRate()));
}

void OutputChannelLayoutManager::setPanLaw(bool on)
{
    panLaw = on;
    applyPanningNormalisation();
}

// Needs the kernel lock. Engine and renderer count active speakers only: with L active, C inactive
// and R active, R is entry 2 of the list but channel 1 here. The caller has to publish the count
// afterwards.
void OutputChannelLayoutManager::updateSpeakerPositions()
{
    int j = 0;
    for (const auto& speaker : speakers)
        if (speaker.active)
        {
            engine.setSpeakerParameter(j, speakerAzimuthKind, speaker.azimuth);
            engine.setSpeakerParameter(j, speakerElevationKind, speaker.elevation);
            ++j;
        }
    if (j == 0)
        return;

    const auto count = static_cast<size_t>(j);
    // All arrays are resized before any address is taken. Growing a vector may move its elements,
    // so every entry is pointed at its values anew below.
    rendererSpeakers.resize(count);
    speakerAzimuths.resize(count);
    speakerElevations.resize(count);
    // The value applies to added elements; speakers that were there keep their distance.
    speakerDistances.resize(count, newSpeakerDistance);
    for (size_t m = 0; m < count; ++m)
    {
        auto& entry = rendererSpeakers[m];
        entry.mode = 1;
        entry.azimuth = &speakerAzimuths[m];
        entry.elevation = &speakerElevations[m];
        entry.distance = &speakerDistances[m];
        entry.reserved = 0.0f;
        // Read back from the engine instead of copied from the entry, so the renderer works with
        // the positions the engine holds.
        speakerAzimuths[m] = static_cast<float>(engine.getSpeakerParameter(static_cast<int>(m), speakerAzimuthKind));
        speakerElevations[m] = static_cast<float>(engine.getSpeakerParameter(static_cast<int>(m), speakerElevationKind));
    }
}

// Takes the kernel lock itself, so the setters release theirs first. A block may run in between
// with new positions and the old count; renderOutputStage copes by using the smaller of the
// engine's count and its own list sizes.
void OutputChannelLayoutManager::publishSpeakerCount()
{
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        engine.setRoomParameter(numberOfSpeakersParameter, static_cast<double>(rendererSpeakers.size()));
    }
    processor.markStateChanged();
}

// Shrinking drops the entries at the end with their names and positions, and growing appends
// default ones. The edit is reported after the locks are released, because that emits a signal.
void OutputChannelLayoutManager::setNumSpeakers(int count)
{
    count = std::clamp(count, 0, maxSpeakers);
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        speakers.resize(static_cast<size_t>(count));
        updateSpeakerPositions();
    }
    publishSpeakerCount();
    markLayoutEdited();
}

// Switching one speaker shifts the channel numbers of all active speakers after it, hence the full
// update instead of a change to one entry.
void OutputChannelLayoutManager::setSpeakerActive(int index, bool active)
{
    if (index < 0 || index >= static_cast<int>(speakers.size()))
        return;
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        speakers[static_cast<size_t>(index)].active = active;
        updateSpeakerPositions();
    }
    publishSpeakerCount();
    markLayoutEdited();
}

// A bad index or a non-finite angle does nothing; such an angle would otherwise reach the engine
// and the renderer.
void OutputChannelLayoutManager::setSpeakerAzimuth(int index, float degrees)
{
    if (index < 0 || index >= static_cast<int>(speakers.size()) || ! std::isfinite(degrees))
        return;
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        speakers[static_cast<size_t>(index)].azimuth = degrees;
        updateSpeakerPositions();
    }
    publishSpeakerCount();
    markLayoutEdited();
}

// Follows the same steps and refusals as setSpeakerAzimuth.
void OutputChannelLayoutManager::setSpeakerElevation(int index, float degrees)
{
    if (index < 0 || index >= static_cast<int>(speakers.size()) || ! std::isfinite(degrees))
        return;
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        speakers[static_cast<size_t>(index)].elevation = degrees;
        updateSpeakerPositions();
    }
    publishSpeakerCount();
    markLayoutEdited();
}

void OutputChannelLayoutManager::setSpeakerName(int index, const juce::String& name)
{
    // Names are message-thread data: the audio thread never reads them.
    if (index < 0 || index >= static_cast<int>(speakers.size()) || speakers[static_cast<size_t>(index)].name == name)
        return;
    // Reached just when the name differs, so setting the same name again does not mark the layout
    // as edited.
    speakers[static_cast<size_t>(index)].name = name;
    markLayoutEdited();
}

// Signals the step from unedited to edited, not each further edit. Saving or restoring a layout
// clears the flag, and the next edit signals again.
void OutputChannelLayoutManager::markLayoutEdited()
{
    if (layoutEdited)
        return;
    layoutEdited = true;
    speakerLayoutEdited();
}

// Returns the highest peak since the last read, and whether it had been read before. Reading sets
// levelRead, which makes the next block start over: peaks 0.5 and 0.8 give 0.8, and a following
// block of 0.1 then gives 0.1. An unknown index looks like a silent meter already read.
OutputChannelLayoutManager::Level OutputChannelLayoutManager::getSpeakerLevel(int index)
{
    std::lock_guard<std::mutex> lock(kernelLock());
    if (index < 0 || index >= static_cast<int>(speakers.size()))
        return { true, 0.0f };
    auto& speaker = speakers[static_cast<size_t>(index)];
    const Level level { speaker.levelRead, speaker.level };
    speaker.levelRead = true;
    return level;
}

// Works like getSpeakerLevel, with index 0 for the left ear and 1 for the right.
OutputChannelLayoutManager::Level OutputChannelLayoutManager::getBinauralLevel(int index)
{
    std::lock_guard<std::mutex> lock(kernelLock());
    if (index < 0 || index > 1)
        return { true, 0.0f };
    auto& meter = binauralMeters[index];
    const Level level { meter.read, meter.level };
    meter.read = true;
    return level;
}

// restoreFromPreset reports a refusal through layoutRefused and lastLayoutError, so both are
// cleared before the load and looked at afterwards. The handler's own result is not enough, as a
// readable file can still hold a refused layout.
bool OutputChannelLayoutManager::loadSpeakerLayout(const juce::File& file)
{
    layoutRefused = false;
    lastLayoutError.clear();
    bool loaded = speakerLayoutPresets != nullptr && speakerLayoutPresets->loadPreset(file);
    // Fills in a general reason when there is no more precise one from restoreFromPreset.
    if (! loaded && lastLayoutError.isEmpty())
        lastLayoutError = file.existsAsFile() ? "not a speaker layout file" : "file not found";
    loaded = loaded && ! layoutRefused;
    if (! loaded)
        speakerLayoutLoadFailed(file.getFullPathName(), lastLayoutError);
    else
        failedSpeakerLayoutPath.clear(); // the user chose another layout: nothing left to tell
    return loaded;
}

// Writes what restoreFromPreset reads, so names and attributes must change in both together.
// Inactive speakers are written too, which keeps the numbering C0, C1 and so on without gaps.
juce::XmlElement OutputChannelLayoutManager::createPresetXml()
{
    juce::XmlElement root(presetRootTag);
    root.setAttribute("numChannels", static_cast<int>(speakers.size()));
    // The cast cuts off decimals; with 0.1 added, a grid stored as 1.9999 still comes out as 2.
    root.setAttribute("grid", static_cast<int>(engine.getRoomParameter(spatialGridParameter) + 0.1));
    for (size_t i = 0; i < speakers.size(); ++i)
    {
        const auto& speaker = speakers[i];
        auto* child = root.createNewChildElement("C" + juce::String(static_cast<int>(i)));
        child->setAttribute("name", speaker.name);
        child->setAttribute("azimuth", static_cast<double>(speaker.azimuth));
        child->setAttribute("elevation", static_cast<double>(speaker.elevation));
        child->setAttribute("active", speaker.active ? 1 : 0);
    }
    return root;
}

// Collects everything in a local list and touches the engine and `speakers` after the last check
// has passed.
bool OutputChannelLayoutManager::restoreFromPreset(juce::XmlElement& preset)
{
    // A file that fails any check leaves the layout as it is.
    auto refuse = [this](const juce::String& reason) {
        layoutRefused = true;
        lastLayoutError = reason;
        return false;
    };
    layoutRefused = false;
    lastLayoutError.clear();

    if (! preset.hasAttribute("numChannels"))
        return refuse("the layout has no \"numChannels\"");
    // Text that is not a number reads as 0 and is refused below as a layout without speakers.
    const auto announced = parseInteger(preset.getStringAttribute("numChannels"));
    if (announced == 0)
        return refuse("the layout has no speakers");
    if (announced < 0)
        return refuse("the layout's \"numChannels\" is negative");

    // Only the first maxSpeakers entries are used, however many are announced.
    const int count = static_cast<int>(std::min<juce::int64>(announced, maxSpeakers));
    std::vector<SpeakerEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const auto* child = preset.getChildByName("C" + juce::String(i));
        if (child == nullptr)
            return refuse("the layout has no entry \"C" + juce::String(i) + "\"");
        auto& entry = entries[static_cast<size_t>(i)];
        entry.name = child->getStringAttribute("name");
        entry.azimuth = finiteOrZero(child->getDoubleAttribute("azimuth", 0.0));
        entry.elevation = finiteOrZero(child->getDoubleAttribute("elevation", 0.0));
        // An entry without "active" counts as inactive, while missing angles are 0.
        entry.active = parseInteger(child->getStringAttribute("active", "0")) != 0;
    }
    // Unlike the speaker count, a grid out of range is no reason to refuse: 5 becomes 2.
    const auto grid = std::clamp<juce::int64>(parseInteger(preset.getStringAttribute("grid", "0")), 0, 2);

    {
        std::lock_guard<std::mutex> lock(kernelLock());
        engine.setRoomParameter(spatialGridParameter, static_cast<double>(grid));
    }
    processor.markStateChanged();

    // Counted from the entries themselves, so a layout whose speakers are all inactive publishes
    // 0.
    int active = 0;
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        // List and positions change under one lock, so no block sees the new speakers with the old
        // positions.
        speakers = std::move(entries);
        updateSpeakerPositions();
        for (const auto& speaker : speakers)
            active += speaker.active ? 1 : 0;
    }
    layoutEdited = false;
    {
        std::lock_guard<std::mutex> lock(kernelLock());
        engine.setRoomParameter(numberOfSpeakersParameter, static_cast<double>(active));
    }
    processor.markStateChanged();
    return true;
}

// Inside the preset folder the relative path is stored, such as "Studio/Quad.xml", so the name
// still fits when that folder lies elsewhere. For a file outside it the bare file name remains,
// which resolveStoredLayout looks up in the folder.
juce::String OutputChannelLayoutManager::storedLayoutName() const
{
    // The handler's current preset is the layout last applied or saved.
    const auto current = speakerLayoutPresets != nullptr ? speakerLayoutPresets->getCurrentPresetPath() : juce::String();
    if (current.isEmpty())
        return {};
    const juce::File file(current);
    const auto* folder = speakerLayoutPresets != nullptr ? speakerLayoutPresets->getPresetFolder() : nullptr;
    if (folder != nullptr && file.isAChildOf(*folder))
        return file.getRelativePathFrom(*folder);
    return file.getFileName();
}

juce::File OutputChannelLayoutManager::resolveStoredLayout(const juce::String& stored) const
{
    const auto* folder = speakerLayoutPresets != nullptr ? speakerLayoutPresets->getPresetFolder() : nullptr;
    if (folder == nullptr)
        return {};
    const auto name = stored.replaceCharacter('\\', '/');
    juce::File file;
    // On platforms without drive letters isAbsolutePath does not recognise such a path, so it is
    // tested separately.
    const bool driveLetter = name.length() > 1 && name[1] == ':';
    if (juce::File::isAbsolutePath(name) || driveLetter)
    {
        // Projects of older versions stored full paths: inside the folder they
        // stand, elsewhere only their file name is looked up in the folder.
        file = driveLetter ? juce::File() : juce::File(name);
        if (! file.isAChildOf(*folder))
            file = folder->getChildFile(name.fromLastOccurrenceOf("/", false, false));
    }
    else
    {
        // Compares whole path parts, so "a/../b.xml" is refused but "a..b.xml" is not.
        for (const auto& part : juce::StringArray::fromTokens(name, "/", ""))
            if (part == "..")
                return {};
        file = folder->getChildFile(name);
    }
    // Links are followed on both sides. A link in the folder that leads elsewhere is turned away,
    // while a preset folder that is itself a link still matches its own files. The unresolved path
    // is returned.
    const auto target = file.getLinkedTarget();
    if (! target.isAChildOf(folder->getLinkedTarget()) || ! target.existsAsFile())
        return {};
    return file;
}

// Stores the layout by name, not its speakers, so edits that were not saved to a layout file are
// not part of the state.
KZ::ParameterSet OutputChannelLayoutManager::saveState(bool forSlot)
{
    KZ::ParameterSet items;
    items.clear();
    if (forSlot)
        return items;
    items.add(stateKey(), { "presetPath" }, storedLayoutName());
    items.add(stateKey(), { "binaural" }, juce::String(outputMode.load()));
    items.add(stateKey(), { "panlaw" }, panLaw ? "1" : "0");
    return items;
}

// Restores the layout first, then the mode, then the pan law. applyPanningNormalisation comes last
// because its factor depends on both mode and pan law. A layout that cannot be loaded leaves the
// current one in place and does not stop the rest.
void OutputChannelLayoutManager::restoreState(KZ::PluginStateHandler& handler, bool forSlot)
{
    if (forSlot)
        return;
    const auto stored = handler.getStateValue(false, stateKey(), { "presetPath" }).second;
    bool loaded = false;
    juce::String failure;
    if (stored.isNotEmpty())
    {
        const auto file = resolveStoredLayout(stored);
        if (file == juce::File())
            failure = "no such layout in the speaker setups folder";
        else
        {
            layoutRefused = false;
            lastLayoutError.clear();
            // The handler exists here, since without one resolveStoredLayout gives File() and this
            // branch is not reached.
            loaded = speakerLayoutPresets->loadPreset(file) && ! layoutRefused;
            if (! loaded)
                failure = lastLayoutError.isNotEmpty() ? lastLayoutError : juce::String("not a speaker layout file");
        }
    }

    // Empty or unreadable text reads as 0, which means speakers.
    const auto mode = handler.getStateValue(false, stateKey(), { "binaural" }).second;
    // 0 speakers, 1 binaural, 2 and 3 the equalised binaural sets; a stored value outside is the nearest of them.
    outputMode.store(static_cast<int>(std::clamp<juce::int64>(parseInteger(mode), 0, gentleSetMode)));
    {
        // Held because the call may replace the responses that the audio thread filters with.
        std::lock_guard<std::mutex> lock(kernelLock());
        setOutputSampleRate(static_cast<int>(currentSampleRate()));
    }
    outputModeChanged(outputMode.load());

    if (loaded)
    {
        speakerLayoutPath = stored;
        failedSpeakerLayoutPath.clear();
        speakerLayoutLoaded();
    }
    else
    {
        speakerLayoutPath.clear();
        // A state that names no layout is not a failure and emits neither signal.
        if (stored.isNotEmpty())
        {
            failedSpeakerLayoutPath = stored;
            lastLayoutError = failure;
            speakerLayoutRestoreFailed();
        }
    }

    const auto [hasPanLaw, panLawText] = handler.getStateValue(false, stateKey(), { "panlaw" });
    // Without a stored value the pan law is off.
    panLaw = hasPanLaw && parseInteger(panLawText) != 0;
    applyPanningNormalisation();
}

// Fills both impulse buffers from the set that belongs to the mode and hands them to the
// equalisers. The response is padded with zeros to a power of two: set 1 at 48000 Hz has 946
// frames and is used with a length of 1024.
void OutputChannelLayoutManager::loadOutputImpulseResponses(int sampleRate)
{
    const int set = outputMode.load() == gentleSetMode ? 2 : 1;
    const auto resource = BinauralEqResources::find(set, sampleRate);

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (resource.data != nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The false makes the stream read the embedded bytes in place instead of copying them. The
        // reader takes ownership of the stream.
        reader.reset(formats.createReaderFor(
            std::make_unique<juce::MemoryInputStream>(resource.data, resource.size, false)));
    }
    // Our own resources: anything but a short stereo file is a build fault.
    constexpr juce::int64 maxFrames = 1 << 16;
    if (reader != nullptr && (reader->numChannels != 2 || reader->lengthInSamples <= 0 || reader->lengthInSamples > maxFrames))
        reader.reset();

    // Without a response for this rate the equaliser passes the signal at the
    // level the output gain expects (rate / 48000), so the mode keeps its loudness.
    const int frames = reader != nullptr ? static_cast<int>(reader->lengthInSamples) : 1;
    const int length = nextPowerOfTwo(frames);
    // Allocates again just when the length changes. The clear that follows sets the padding to
    // zero in either case.
    for (auto* impulse : { &impulseLeft, &impulseRight })
        if (impulse->getNumChannels() != 1 || impulse->getNumSamples() != length)
            impulse->setSize(1, length);
    impulseLeft.clear();
    impulseRight.clear();
    if (reader != nullptr)
    {
        // The last two flags choose the file's channel, left for the first buffer and right for
        // the second.
        reader->read(&impulseLeft, 0, frames, 0, true, false);
        reader->read(&impulseRight, 0, frames, 0, false, true);
    }
    else
    {
        // A single sample acts as a plain gain. At 32000 Hz it is 0.667, binauralOutputGain gives
        // 2 * 48000 / 32000 = 3 in mode 2, and the product is 2, as in mode 1.
        const float level = sampleRate > 0 ? static_cast<float>(sampleRate) / 48000.0f : 1.0f;
        impulseLeft.setSample(0, 0, level);
        impulseRight.setSample(0, 0, level);
    }
    impulseFrames = frames;
    if (sampleRate > 0)
        equalisationRate = sampleRate;
    equaliserLeft.setImpulseResponse(impulseLeft.getReadPointer(0), length);
    equaliserRight.setImpulseResponse(impulseRight.getReadPointer(0), length);
}

// Mode 1 gives 2.0 at every rate. At 96000 Hz mode 2 gives 2 * 0.5 = 1.0 and mode 3 gives 1.45. A
// rate of 0 or less counts as 48000.
float OutputChannelLayoutManager::binauralOutputGain(int mode, double sampleRate) noexcept
{
    if (mode < firstEqualisedMode)
        return binauralGain;
    const float rate = sampleRate > 0.0 ? static_cast<float>(sampleRate) : 48000.0f;
    const float gain = binauralGain * (48000.0f / rate);
    return mode == gentleSetMode ? gain * gentleSetGain : gain;
}

void OutputChannelLayoutManager::silence(float* wet, int channels, int n) noexcept
{
    Platform::fill(0.0f, wet, channels * n);
}

void OutputChannelLayoutManager::onNonFinite(float* wet, int channels, int n) noexcept
{
    // A broken engine state would stay broken: start it afresh and send
    // silence rather than whatever this block left behind.
    engine.reset();
    silence(wet, channels, n);
}

// Works in place: channel k of the wet buffer occupies samples k * n up to (k + 1) * n. In mode 0
// the engine's channels move up to the places of their speakers; in the other modes they feed the
// renderer, whose ears replace channels 0 and 1. `silentChannels` lets the speaker path skip
// copying when the engine channels it would use are all zero.
void OutputChannelLayoutManager::renderOutputStage(AlignedRingBuffer& wetBuffer, int n, int silentChannels) noexcept
{
    if (n <= 0)
        return;
    float* wet = wetBuffer.data();
    const int capacity = wetBuffer.getSize();
    // The channel count depends on the block size: 4096 samples hold 8 channels of 512. Two is the
    // minimum, as the ears need both.
    const int channelsInBuffer = capacity / n;
    if (channelsInBuffer < 2)
        return;

    const int mode = outputMode.load();
    // A mode change drops what the engine rendered for this block. The silence counters start
    // again too, since they describe the path of the former mode.
    if (mode != renderedMode)
    {
        renderedMode = mode;
        binauralSilentSamples = 0;
        binauralOutputSilent = false;
        binauralResting = false;
        Platform::fill(wetBuffer.getFillValue(), wet, capacity);
    }

    const double announced = engine.getRoomParameter(numberOfSpeakersParameter);
    // A non-finite count becomes 0, and the clamp keeps the cast to int in range.
    const int engineChannels = std::isfinite(announced)
                                   ? static_cast<int>(std::clamp(static_cast<float>(announced), 0.0f, float(maxSpeakers)))
                                   : 0;
    auto channel = [wet, n](int k) { return wet + static_cast<size_t>(k) * static_cast<size_t>(n); };

    if (renderedMode <= 0)
    {
        const int numSpeakers = std::min(static_cast<int>(speakers.size()), channelsInBuffer);
        const int S = std::min(engineChannels, numSpeakers);
        if (S <= silentChannels)
        {
            // Every output would be a copy of a zero channel or a cleared one.
            for (int i = S; i < numSpeakers; ++i)
                Platform::fill(0.0f, channel(i), n);
            for (int i = 0; i < numSpeakers; ++i)
            {
                auto& speaker = speakers[static_cast<size_t>(i)];
                // A peak that nobody has read yet is held; after a read it falls to 0.
                speaker.level = speaker.levelRead ? 0.0f : speaker.level;
                speaker.levelRead = false;
                speakerMeterLevels.publish(i, 0.0f);
            }
            speakerMeterLevels.setNumChannels(numSpeakers);
            return;
        }
        // Number of inactive speakers at or below index i, and so the distance between a speaker
        // and its engine channel. With L, inactive C and R, S is 2 and this starts at 1: R at 2
        // takes channel 1, C is cleared and lowers it to 0, and L stays in place. Going upwards
        // would clear channel 1 before R had been copied from it.
        int inactiveLeft = numSpeakers - S;
        // From the top down: every source channel lies at or below its target.
        for (int i = numSpeakers - 1; i >= 0; --i)
        {
            auto& speaker = speakers[static_cast<size_t>(i)];
            const int source = i - inactiveLeft;
            // The source index can lie outside the engine's channels when its count differs from
            // the number of active speakers; such a speaker gets silence.
            if (speaker.active && source >= 0 && source < S)
            {
                // Without inactive speakers below, every channel is in place.
                if (source != i)
                    Platform::copy(channel(source), channel(i), n);
            }
            else
            {
                Platform::fill(0.0f, channel(i), n);
                if (! speaker.active)
                    --inactiveLeft;
            }
            const float peak = Platform::maximumAbsoluteOrNaN(channel(i), n);
            if (std::isnan(peak))
                return onNonFinite(wet, numSpeakers, n);
            // Keeps the maximum since the last read for getSpeakerLevel, while the line after next
            // publishes the peak of this block alone.
            speaker.level = std::max(peak, speaker.levelRead ? 0.0f : speaker.level);
            speaker.levelRead = false;
            speakerMeterLevels.publish(i, peak);
        }
        speakerMeterLevels.setNumChannels(numSpeakers);
        return;
    }

    const int numRendered = std::min(static_cast<int>(rendererSpeakers.size()), channelsInBuffer);
    const int S = std::min(engineChannels, numRendered);
    // Renderer entries without an engine channel this block play silence.
    for (int j = S; j < numRendered; ++j)
        Platform::fill(0.0f, channel(j), n);

    // `j` counts the renderer's entries, which are the active speakers, and `next` walks the full
    // list. Skipping inactive speakers brings the peak of channel j to the right meter: with C
    // inactive between L and R, channel 1 belongs to speaker 2.
    size_t next = 0;
    bool silentInput = true;
    for (int j = 0; j < numRendered; ++j)
    {
        // Set for every block, because the start of a channel moves with n.
        rendererSpeakers[static_cast<size_t>(j)].audio = channel(j);
        const float peak = Platform::maximumAbsoluteOrNaN(channel(j), n);
        silentInput = silentInput && peak == 0.0f;
        // Checked before the renderer, whose filters would keep the NaN.
        if (std::isnan(peak))
            return onNonFinite(wet, std::max(2, numRendered), n);
        while (next < speakers.size() && ! speakers[next].active)
        {
            speakers[next].level = 0.0f;
            speakers[next].levelRead = false;
            ++next;
        }
        if (next < speakers.size())
        {
            speakerMeterLevels.publish(static_cast<int>(next), peak);
            auto& speaker = speakers[next++];
            speaker.level = std::max(peak, speaker.levelRead ? 0.0f : speaker.level);
            speaker.levelRead = false;
        }
    }
    // The loop above stops at the last rendered channel, so inactive speakers after it get their
    // zero level here.
    for (; next < speakers.size(); ++next)
        if (! speakers[next].active)
        {
            speakers[next].level = 0.0f;
            speakers[next].levelRead = false;
        }

    float* left = channel(0);
    float* right = channel(1);
    // Exact silence in (the engine idles) for longer than the renderer and
    // the equalisers ring, and exact silence out: their state is all zeros,
    // so running them would give zeros again.
    const long drained = static_cast<long>(binauralDrainSeconds * currentSampleRate());
    // Counts samples, not blocks, and a single non-zero input sample starts it again from 0.
    binauralSilentSamples = silentInput ? binauralSilentSamples + n : 0;
    // binauralOutputSilent still describes the last rendered block here. Both conditions are
    // needed: long silence at the input does not show that the filters have faded out completely.
    binauralResting = binauralSilentSamples > drained && binauralOutputSilent;
    if (binauralResting)
    {
        // The renderer's inputs are zeros already; only the ears remain.
        silence(wet, 2, n);
        for (auto& meter : binauralMeters)
        {
            meter.level = meter.read ? 0.0f : meter.level;
            meter.read = false;
        }
        return;
    }
    // The ears are written to channels 0 and 1, the same memory that the first two speakers are
    // read from.
    if (binauralRenderer != nullptr)
        binauralRenderer->process(rendererSpeakers, left, right, n);
    else
        silence(wet, 2, n);

    if (renderedMode >= firstEqualisedMode)
    {
        equaliserLeft.process(left, left, n);
        equaliserRight.process(right, right, n);
    }
    // Applied after the equalisers, whose responses have a level that grows with the rate; the
    // gain takes that out again.
    const float gain = binauralOutputGain(renderedMode, currentSampleRate());
    Platform::scale(left, gain, left, n);
    Platform::scale(right, gain, right, n);

    // These channels still hold speaker feeds, which must not reach the outputs beside the ear
    // signals.
    for (int k = 2; k < numRendered; ++k)
        Platform::fill(0.0f, channel(k), n);

    for (int ear = 0; ear < 2; ++ear)
    {
        const float peak = Platform::maximumAbsoluteOrNaN(channel(ear), n);
        // A second test is needed although the inputs were checked, because the renderer and the
        // equalisers could produce a NaN themselves.
        if (std::isnan(peak))
            return onNonFinite(wet, std::max(2, numRendered), n);
        auto& meter = binauralMeters[ear];
        meter.level = std::max(peak, meter.read ? 0.0f : meter.level);
        meter.read = false;
        earPeaks[ear] = peak;
        binauralMeterLevels.publish(ear, peak);
    }
    // Measured after equaliser and gain, so a tail that still sounds keeps the stage running. The
    // next block uses it to decide whether it may rest.
    binauralOutputSilent = earPeaks[0] == 0.0f && earPeaks[1] == 0.0f;
}

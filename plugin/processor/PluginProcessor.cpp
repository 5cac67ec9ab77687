/*
 * Builds one plug-in instance: it creates the managers, wires them to each other through callbacks
 * that capture this, and takes them down in a fixed order. The callbacks look the managers up when
 * they are called, so a callback may be installed before the manager it uses exists, but must not
 * run before then. A mode change stores the flag and then announces it; the first receiver adapts
 * the sources and the distance controls. State restore goes through the same path, so a loaded
 * session and a user's click have the same effect.
 */
#include "plugin/processor/PluginProcessor.h"

#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SnapshotManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/ReverbManager.h"

#include <algorithm>
#include <mutex>

PluginProcessor::PluginProcessor()
    : PluginProcessorBase(makeBusesProperties(), productName, *this), KZ::PluginStateDataSource(stateHandler.get())
{
    // Registration hands out the id that the later calls to the connection manager need. From here
    // on the manager can call this instance back, although the other managers are still null.
    connectionManager = ConnectionManager::getOrCreate();
    instanceId = connectionManager->registerInstance(this);

    createManagers();
    createDefaultScene();
    // The editor rebuilds its pages on it.
    stateHandler->afterRestore.forbidEmissionUnder(getKernel().getLock(), "afterRestore under the kernel lock");

    // After a whole state is restored the flag is announced once more, so late
    // receivers see the final value.
    stateHandler->afterRestore.connect(this, [this] { auxModeChanged(auxMode); });
    // First receiver: the model follows the mode before any page hears of it.
    auxModeChanged.connect(this, [this](bool on) { onAuxModeChanged(on); });
    // Comes after the default scene, so that building it does not count as a change to the state,
    // and before the timer starts.
    forgetStateChanged();
    startStateTimer();
}

PluginProcessor::~PluginProcessor()
{
    // The timer, the registration and the kernel's stages are the ways in from outside; they are
    // closed before the first manager goes, so that none of them reaches a deleted one.
    stopStateTimer();
    connectionManager->unregisterInstance(instanceId);
    getKernel().disconnectStages();
    mpeghManager.reset();
    snapshotManager.reset();
    outputChannelLayoutManager.reset();
    // The automation manager holds a plain pointer to the panner manager and outlives it, so the
    // pointer is cleared first.
    automationManager->setSourceSelection(nullptr);
    pannerManager.reset();
    // The sources refer to the engine the reverb manager owns.
    sourcesManager.reset();
    reverbManager.reset();
    automationManager.reset();
}

void PluginProcessor::createManagers()
{
    auto& kernel = getKernel();
    // The automation manager comes first because every other manager registers
    // its parameters with it; its state is moved behind theirs below, so lanes
    // are restored after the parameters they name.
    automationManager = std::make_unique<AutomationManager>(*this);
    // The reverb manager owns the engine. The sources and the output layout are given references
    // to it below, so it is made before them.
    reverbManager = std::make_unique<ReverbManager>(QRT3DReverb::create(), this);
    reverbManager->setEngineReady = [&kernel](bool ready) { kernel.engineReady = ready; };
    sourcesManager = std::make_unique<SourcesManager>(*automationManager, reverbManager->getEngine(), kernel.getLock(),
                                                      reverbManager.get(), stateHandler.get());
    sourcesManager->getModel().outputGain = &kernel.getOutputGain();
    outputChannelLayoutManager = std::make_unique<OutputChannelLayoutManager>(*this, reverbManager->getEngine());
    stateHandler->removeSource(automationManager.get());
    stateHandler->addSource(automationManager.get());
    snapshotManager = std::make_unique<SnapshotManager>(*this, *automationManager);
    mpeghManager = std::make_unique<MPEGHManager>(makeMpeghHost(), stateHandler.get());

    reverbManager->createReverbParameters(*automationManager);
    // Needs the parameters of the line above. Both calls emit roomChanged while they set start
    // values; connecting afterwards keeps those first emissions from reaching onRoomChanged.
    reverbManager->completeSetup();
    reverbManager->roomChanged.connect(this, [this] { onRoomChanged(); });

    pannerManager = std::make_unique<PannerManager>(*sourcesManager, stateHandler.get());
    automationManager->setSourceSelection(pannerManager.get());
    automationManager->readSourceAutomationMode = [this] { return connectionManager->getSourceAutomationMode(); };
    automationManager->applySourceAutomationMode = [this](int mode) {
        connectionManager->setSourceAutomationMode(mode);
    };

    outputChannelLayoutManager->createParameters();
    sourcesManager->setUpListenerParameters();
    // Hands out mpeghManager and installs callbacks into pannerManager, so both have to exist by
    // now.
    connectSourcesManager();
    // Last step: the kernel gets references to all five stages, which must be complete before it
    // may run them.
    kernel.connectStages({ *connectionManager, *sourcesManager, *reverbManager, *outputChannelLayoutManager,
                           *mpeghManager });
}

void PluginProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The base class prepares first; the delay is set after it. A block size of zero or less gives
    // no delay, and one above maxLatency is cut to it.
    PluginProcessorBase::prepareToPlay(sampleRate, maximumExpectedSamplesPerBlock);
    // The host may run a send before or after this instance in a period: a
    // block's worth of delay lets both orders deliver at the same time.
    connectionManager->setInstanceLatency(
        instanceId, std::clamp(maximumExpectedSamplesPerBlock, 0, ConnectionManager::maxLatency));
}

// Gives the sources manager what it needs from the rest of the instance without it knowing this
// class. The two raw pointers handed over, this and mpeghManager, are not owned by it.
void PluginProcessor::connectSourcesManager()
{
    auto& sources = *sourcesManager;
    sources.markStateChanged = [this] { markStateChanged(); };
    sources.getNumInputChannels = [this] { return getTotalNumInputChannels(); };
    sources.getInputChannelTypeName = [this](int channel) {
        // Channel names are given for a single input bus only. With several buses, or a channel
        // outside the bus, the empty string says there is no name.
        if (getBusCount(true) != 1)
            return juce::String();
        const auto set = getChannelLayoutOfBus(true, 0);
        if (channel < 0 || channel >= set.size())
            return juce::String();
        return juce::AudioChannelSet::getChannelTypeName(set.getTypeOfChannel(channel));
    };
    sources.refreshPanner = [this] { pannerManager->displayChanged(); };
    sources.postWarning = [this](const juce::String& key, const juce::StringArray& lines) {
        postWarning(key, std::vector<juce::String>(lines.begin(), lines.end()));
    };
    sources.resendMpeghLayout = [this] { mpeghManager->sendSourceLayout(true); };
    sources.getSelectedRenderLevel = [this] { return mpeghManager->getRenderLevel(); };
    sources.isMpeghSwitchedOn = [this] { return mpeghManager->isHandOverActive(); };
    sources.setSendAudioSource(this);
    sources.setSeparatedObjectSink(mpeghManager.get());
    sources.connectToLink(*connectionManager);
}

void PluginProcessor::readSendAudio(std::int64_t sendId, int channel, float* destination, int n) noexcept
{
    // Adds this instance's id, because the connection manager keeps a separate copy of a send's
    // audio for each instance.
    connectionManager->readInstanceAudio(instanceId, sendId, channel, destination, n);
}

// Collects everything the MPEG-H manager may ask of this instance. It runs while the managers are
// still being made, when pannerManager is null, so nothing here may call a manager straight away;
// the lambdas do so later.
MPEGHManager::Host PluginProcessor::makeMpeghHost()
{
    MPEGHManager::Host host;
    // Reads the model only: the announcement may run with the hand-over's mutex held.
    host.getSourceLayout = [this] {
        MPEGHManager::SourceLayout layout;
        auto& sources = *sourcesManager;
        for (int s = 0; s < sources.getNumSources(); ++s)
        {
            MPEGHManager::SourceLayout::Source entry;
            entry.name = sources.getSourceName(s);
            const auto names = sources.getObjectNames(s);
            entry.objectNames.assign(names.begin(), names.end());
            entry.separate = sources.getSource(s)->separate;
            layout.sources.push_back(std::move(entry));
        }
        layout.numSpeakers = static_cast<int>(outputChannelLayoutManager->getSpeakers().size());
        return layout;
    };
    host.getSpeakerSetupsFolder = [] {
        return KZ::PresetHandler::presetFolderFor(OutputChannelLayoutManager::makerName,
                                                  OutputChannelLayoutManager::presetSubFolder);
    };
    host.loadSpeakerLayout = [this](const juce::File& file) {
        return outputChannelLayoutManager->loadSpeakerLayout(file);
    };
    host.getOutputFormat = [this] { return outputChannelLayoutManager->getOutputFormat(); };
    host.setOutputFormat = [this](int mode) { outputChannelLayoutManager->setOutputFormat(mode); };
    host.isClassicMode = [this] { return auxMode; };
    host.setClassicMode = [this](bool on) { setMode(on); };
    host.setSourceSeparate = [this](int source, int level, bool on) {
        sourcesManager->setSourceSeparate(source, level, on);
    };
    host.refreshSourceRendering = [this] { sourcesManager->refreshSourceRendering(); };
    host.resetEngine = [this] { reverbManager->getEngine().reset(); };
    // The return type is spelled out because a deduced one would drop the reference and try to
    // copy the mutex, which does not compile.
    host.getKernelLock = [this]() -> std::mutex& { return getKernel().getLock(); };
    host.setMpeghReady = [this](bool ready) { getKernel().mpeghReady.store(ready); };
    return host;
}

// The scene of a new instance: one source with two objects, fed by input channels 0 and 1 and
// placed at azimuths +30 and -30 degrees. Source and objects must exist before their values can be
// set, which fixes the order of the steps.
void PluginProcessor::createDefaultScene()
{
    auto& sources = *sourcesManager;
    sources.addSource();
    sources.setNumObjects(0, 2);
    sources.setObjectInputChannel(0, 0, 0);
    sources.setObjectInputChannel(0, 1, 1);
    auto* source = sources.getSource(0);
    source->azimuthParameter->setChannelValue(0, 30.0f, true, true);
    source->azimuthParameter->setChannelValue(1, -30.0f, true, true);
    source->updateAllObjects();
    sources.setSourceColour(0, juce::Colour(0xFFFF6400));
    {
        // The guard covers this scope only; setObjectParameter below runs without the kernel lock.
        const std::lock_guard<std::mutex> guard(getKernel().getLock());
        source->zParameter->setChannelValue(0, 0.5f, false, true);
        source->updateObjects(true);
        sources.objectParameterChanged(0, 0);
    }
    sources.setObjectParameter(0, 1, 0.5f);
}

// Switching on leaves only the first source, sets the four distance controls to plain 0 and takes
// them out of automation. Switching off makes them automatable again but brings back neither
// removed sources nor old values. A restore announces the flag twice, so a second run with the
// same value must change nothing more.
void PluginProcessor::onAuxModeChanged(bool on)
{
    auto& reverb = *reverbManager;
    AutomatableParameter* distance[] = { reverb.distanceGainDryParameter.get(), reverb.distanceGainWetParameter.get(),
                                         reverb.distanceSpreadRadiusParameter.get(),
                                         reverb.distanceSpreadCurveParameter.get() };
    for (auto* p : distance)
        automationManager->setParameterAutomatable(p, ! on);
    if (on)
    {
        // Removes index 1 until one source is left. Without the break a refused removal would loop
        // for ever.
        while (sourcesManager->getNumSources() > 1)
            if (! sourcesManager->removeSource(1))
                break;
        for (auto* p : distance)
            p->setValue(0.0f, true, true, true);
    }
    sourcesManager->matchSourcesToInput(on, currentOutputLayoutFile());
}

void PluginProcessor::onRoomChanged()
{
    if (! auxMode)
        return;
    // The rebuild takes the kernel lock, which the emitter may hold; it also
    // must not outlive the instance.
    juce::WeakReference<PluginProcessor> self(this);
    // By the time the message thread gets here the instance may be gone; the weak reference then
    // gives null and the call does nothing.
    juce::MessageManager::callAsync([self] {
        if (auto* p = self.get())
            p->sourcesManager->loadSourcesLayout(nullptr, true);
    });
}

juce::File PluginProcessor::currentOutputLayoutFile() const
{
    auto* presets = outputChannelLayoutManager->getPresetHandler();
    const auto path = presets != nullptr ? presets->getCurrentPresetPath() : juce::String();
    // juce::File expects an absolute path, so an empty or relative one becomes the empty File,
    // meaning no layout file.
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

void PluginProcessor::setNonRealtime(bool isNonRealtime) noexcept
{
    PluginProcessorBase::setNonRealtime(isNonRealtime);
    // May be called when there is no reverb manager; then only the base class learns of the
    // change.
    if (reverbManager != nullptr)
        reverbManager->getEngine().setNonRealtime(isNonRealtime);
}

bool PluginProcessor::hasSourceBoundTo(std::int64_t uid) const
{
    // Registration comes before the managers exist.
    return sourcesManager != nullptr && sourcesManager->isSendBound(uid);
}

juce::AudioProcessor::BusesProperties PluginProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

double PluginProcessor::getTailLengthSeconds() const
{
    return reverbManager != nullptr ? reverbManager->getTailSeconds() : 0.0;
}

bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return isLayoutSupportedFor(wrapperType, layouts);
}

namespace
{
// Channel types below 62 are the named speaker positions.
bool hasNamedChannel(const juce::AudioChannelSet& set)
{
    // One named position is enough. An empty set gives false.
    for (auto type : set.getChannelTypes())
        if (static_cast<int>(type) < 62)
            return true;
    return false;
}
} // namespace

// Audio Units need a named position or discrete channel 0 on both sides, AAX needs a named
// position, other formats only have to fit the channel limit. So 16 discrete channels in and out
// pass as an Audio Unit but fail as AAX.
bool PluginProcessor::isLayoutSupportedFor(WrapperType wrapper, const BusesLayout& layouts)
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    auto fits = [](const juce::AudioChannelSet& set) { return set.size() <= maxChannelsPerBus; };
    // The kernel cannot run without both sides.
    if (in.isDisabled() || out.isDisabled())
        return false;
    switch (wrapper)
    {
        case wrapperType_AudioUnit:
        {
            auto namedOrDiscrete = [](const juce::AudioChannelSet& set) {
                return hasNamedChannel(set) || set.getChannelTypes().contains(juce::AudioChannelSet::discreteChannel0);
            };
            return namedOrDiscrete(in) && namedOrDiscrete(out) && fits(in) && fits(out);
        }
        case wrapperType_AAX:
            return hasNamedChannel(in) && hasNamedChannel(out) && fits(in) && fits(out);
        default:
            return fits(in) && fits(out);
    }
}

void PluginProcessor::setMode(bool classicMode)
{
    // Stored before it is announced, so a receiver that asks getMode sees the new value. An
    // unchanged value is announced too.
    auxMode = classicMode;
    auxModeChanged(auxMode);
}

void PluginProcessor::postWarning(const juce::String& key, const std::vector<juce::String>& lines)
{
    if (lines.empty())
    {
        warnings.erase(key);
        return;
    }
    // Stored first, so a receiver can look the key up in getWarnings.
    warnings[key] = lines;
    warningsChanged(key);
}

namespace
{
const juce::Identifier& globalStateKey()
{
    // Made on first use, so it does not depend on the order in which static objects are built.
    static const juce::Identifier id { "GlobalPluginState" };
    return id;
}
} // namespace

KZ::ParameterSet PluginProcessor::saveState(bool forSlot)
{
    KZ::ParameterSet items;
    items.clear();
    // The mode belongs to the whole state only. A slot leaves it out, and restoreState ignores
    // slots in turn, so recalling one does not switch the mode.
    if (! forSlot)
        items.add(globalStateKey(), { "auxmode" }, auxMode ? "true" : "false");
    return items;
}

void PluginProcessor::hostRestoreBegins()
{
    // Holds the announcements until hostRestoreEnds releases them; the two calls must stay paired.
    if (automationManager != nullptr)
        automationManager->holdLaneAnnouncements();
}

void PluginProcessor::hostRestoreEnds()
{
    if (automationManager != nullptr)
        automationManager->releaseLaneAnnouncements();
}

void PluginProcessor::restoreState(KZ::PluginStateHandler& handler, bool forSlot)
{
    if (forSlot)
        return;
    // Any text other than "true" switches the mode off. setMode has receivers remove sources and
    // zero the distance controls at once, during the restore.
    setMode(handler.getStateValue(false, globalStateKey(), { "auxmode" }).second == "true");
}

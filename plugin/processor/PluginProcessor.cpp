#include "plugin/processor/PluginProcessor.h"

#include "framework/core/PluginStateHandler.h"
#include "plugin/editor/shell/PluginEditor.h"

PluginProcessor::PluginProcessor()
    : PluginProcessorBase(makeBusesProperties(), productName, *this), KZ::PluginStateDataSource(stateHandler.get())
{
    connectionManager = ConnectionManager::getOrCreate();
    mpeghManager = std::make_unique<MPEGHManager>();
    instanceId = connectionManager->registerInstance(this);
    // While a send's configuration is applied every instance of the process is silent.
    auto& kernel = getKernel();
    connectionManager->sendsReady.connect(&kernel, [&kernel](bool ready) {
        const std::lock_guard<std::mutex> guard(kernel.getLock());
        kernel.linkReady = ready;
    });

    // After a whole state is restored the flag is announced once more, so late
    // receivers see the final value.
    stateHandler->afterRestore.connect(this, [this] { auxModeChanged(auxMode); });
}

PluginProcessor::~PluginProcessor()
{
    connectionManager->unregisterInstance(instanceId);
}

bool PluginProcessor::hasSourceBoundTo(std::int64_t) const
{
    // No source model yet: nothing takes a send's audio.
    return false;
}

juce::AudioProcessor::BusesProperties PluginProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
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
    for (auto type : set.getChannelTypes())
        if (static_cast<int>(type) < 62)
            return true;
    return false;
}
} // namespace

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
    warnings[key] = lines;
    warningsChanged(key);
}

namespace
{
const juce::Identifier& globalStateKey()
{
    static const juce::Identifier id { "GlobalPluginState" };
    return id;
}
} // namespace

KZ::ParameterSet PluginProcessor::saveState(bool forSlot)
{
    KZ::ParameterSet items;
    items.clear();
    if (! forSlot)
        items.add(globalStateKey(), { "auxmode" }, auxMode ? "true" : "false");
    return items;
}

void PluginProcessor::restoreState(KZ::PluginStateHandler& handler, bool forSlot)
{
    if (forSlot)
        return;
    setMode(handler.getStateValue(false, globalStateKey(), { "auxmode" }).second == "true");
}

/*
 * Ties the reverb's controls to its engine and keeps them in states and preset files. Tables
 * describe the single controls; from them the parameters are created, given their conversions and
 * connected to callbacks that write each change into the engine in its own units. The bands'
 * reverb times and equaliser cells are made the same way in loops. Setters and restores change
 * values under the kernel lock, while signals that must not be sent under it follow after release.
 * createReverbParameters has to run before completeSetup, and processReverb then renders into one
 * shared buffer.
 */
#include "plugin/processor/ReverbManager.h"

#include "framework/core/AudioKernelCommons.h"
#include "framework/core/PluginProcessorCommons.h"
#include "framework/core/PluginStateHandler.h"
#include "framework/core/UntrustedXml.h"
#include "platform/VectorMath.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/StateText.h"
#include "reverb/model/ReverbParameterIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <filesystem>

namespace
{
// How a control's 0..1 value maps onto its plain value.
enum class Family
{
    // With this family the control's plain value is the engine's value, without scaling.
    engineRange, // the engine's own range and steps
    // Shown as 0..100 for an engine value of 0..1.
    percent,
    // Shown as -100..100 for an engine value of 0..1: -100 is 0, 0 is 0.5 and 100 is 1.
    bipolarPercent,
    // Four steps shown as 1..4, which the callback turns into 8, 16, 32 or 64 for the engine.
    complexity
};

// What the change callback writes into the engine.
enum class Callback
{
    plain,
    percent,
    bipolarPercent,
    // Writes like plain, then announces that the room has changed.
    roomSize,
    complexity
};

// One row makes one control. Family and callback have to agree on the scaling: a percent family
// with a plain callback would send 50 to the engine where it expects 0.5.
struct SingleRow
{
    const char* id;
    const char* name;
    const char* unit;
    const char* group;
    const char* lane;
    // Has to be unique within the table, because the lookups by index take the first row that
    // matches.
    int roomIndex;
    Family family;
    Callback callback;
    bool onOffText;
    // The start position as a 0..1 value, not in the unit shown. Complexity's 0.6666667 becomes
    // step 3 and so 32 for the engine.
    float start;
    // Names the ReverbManager member that will hold the parameter, so that loops can reach each
    // control without a switch.
    ReverbManager::Parameter ReverbManager::*member;
};

using RM = ReverbManager;
// Controls are created in this order. Room parameters 3 and 24 to 27 have no row; reading or
// writing them by index goes straight to the engine.
const SingleRow singleRows[] = {
    { "Width (X)", "Width (X)", "m", "Room Character", "Width (X)", 0, Family::engineRange, Callback::roomSize, false, 0.08163265f, &RM::widthParameter },
    { "Length (Y)", "Length (Y)", "m", "Room Character", "Length (Y)", 1, Family::engineRange, Callback::roomSize, false, 0.06122449f, &RM::lengthParameter },
    { "Height (Z)", "Height (Z)", "m", "Room Character", "Height (Z)", 2, Family::engineRange, Callback::roomSize, false, 0.040816326f, &RM::heightParameter },
    { "Pre Delay", "Pre Delay", "ms", "Mixing", "Pre-Delay", 4, Family::engineRange, Callback::plain, false, 0.0f, &RM::preDelayParameter },
    { "Density", "Density", "%", "Room Character", "Density", 5, Family::percent, Callback::percent, false, 1.0f, &RM::densityParameter },
    { "Dry/Wet Ratio", "Dry/Wet", "", "Mixing", "Dry/Wet", 6, Family::bipolarPercent, Callback::bipolarPercent, false, 0.5f, &RM::dryWetParameter },
    { "Dry On/Off", "Dry On/Off", "", "Mixing", "Dry On/Off", 7, Family::engineRange, Callback::plain, true, 1.0f, &RM::dryOnParameter },
    { "Wet On/Off", "Wet On/Off", "", "Mixing", "Wet On/Off", 8, Family::engineRange, Callback::plain, true, 1.0f, &RM::wetOnParameter },
    { "Wet Volume", "Wet Gain", "dB", "Mixing", "Wet Gain", 9, Family::engineRange, Callback::plain, false, 0.5f, &RM::wetGainParameter },
    { "Room Modes", "Room Modes", "", "Room Character", "Room Modes", 10, Family::engineRange, Callback::plain, true, 1.0f, &RM::roomModesParameter },
    { "Direct Delay", "Distance Delay", "", "Rendering", "Distance Delay", 11, Family::engineRange, Callback::plain, true, 0.0f, &RM::distanceDelayParameter },
    { "Dist Gain Dry", "Dist Gain Dry", "dB", "Rendering", "Distance Gain Dry", 12, Family::engineRange, Callback::plain, false, 1.0f, &RM::distanceGainDryParameter },
    { "Dist Gain Wet", "Dist Gain Wet", "dB", "Rendering", "Distance Gain Wet", 13, Family::engineRange, Callback::plain, false, 0.33333334f, &RM::distanceGainWetParameter },
    { "Complexity", "Complexity", "", "Room Character", "Complexity", 14, Family::complexity, Callback::complexity, false, 0.6666667f, &RM::complexityParameter },
    { "Direction Focus", "Direction Focus", "%", "Rendering", "Direction Focus", 15, Family::percent, Callback::percent, false, 0.5f, &RM::directionFocusParameter },
    { "Modulation Frequency", "Modulation Frequency", "Hz", "Modulation", "Modulation Frequency", 16, Family::engineRange, Callback::plain, false, 0.0f, &RM::modulationFrequencyParameter },
    { "Modulation Amplitude", "Modulation Amplitude", "", "Modulation", "Modulation Amplitude", 17, Family::percent, Callback::percent, false, 0.0f, &RM::modulationAmplitudeParameter },
    { "Use Modulation", "Modulation On/Off", "", "Modulation", "Modulation On/Off", 18, Family::engineRange, Callback::plain, true, 0.0f, &RM::modulationOnParameter },
    { "Diffuse Early Reflections", "Diffuse Earlies", "", "Room Character", "Diffuse Earlies", 19, Family::engineRange, Callback::plain, true, 0.0f, &RM::diffuseEarliesParameter },
    { "Late Reverberation", "Enable Tail", "", "Reverb Time", "Enable Tail", 20, Family::engineRange, Callback::plain, true, 1.0f, &RM::enableTailParameter },
    { "Dist Spread Radius", "Dist Spread Radius", "m", "Rendering", "Distance Spread Radius", 21, Family::engineRange, Callback::plain, false, 0.0f, &RM::distanceSpreadRadiusParameter },
    { "Dist Spread Exponent", "Dist Spread Curve", "dB", "Rendering", "Distance Spread Curve", 22, Family::engineRange, Callback::plain, false, 0.5f, &RM::distanceSpreadCurveParameter },
    { "Moving Reflections", "Individual Earlies", "%", "Rendering", "Individual Earlies", 23, Family::percent, Callback::percent, false, 1.0f, &RM::individualEarliesParameter },
    { "Matrix Seed", "Matrix Seed", "", "Room Character", "Matrix Seed", 28, Family::engineRange, Callback::plain, false, 0.0f, &RM::matrixSeedParameter },
};

// bandText and directionText build parameter ids as well as names from these texts, so a changed
// label changes an id. Their order is the band and direction index used everywhere else here.
const char* const bandLabels[ReverbManager::numBands] = { "62.5", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };
const char* const directionTexts[ReverbManager::numDirections] = { "Front", "Back", "Front Left", "Front Right",
                                                                   "Back Left", "Back Right", "Top", "Bottom" };

const juce::Identifier& stateKey()
{
    static const juce::Identifier key { "Reverb" };
    return key;
}

// The single controls in the state, each under one path word. "RoomLength"
// holds the X size and "RoomWidth" the Y size: stored states rely on it.
struct StateRow
{
    const char* word;
    ReverbManager::Parameter ReverbManager::*member;
};

// Used for saving and for restoring alike. A changed word makes stored states lose that value,
// whereas the order of the rows matters only for the order of the items.
const StateRow stateRows[] = {
    { "RoomLength", &RM::widthParameter },
    { "RoomWidth", &RM::lengthParameter },
    { "RoomHeight", &RM::heightParameter },
    { "PreDelay", &RM::preDelayParameter },
    { "Density", &RM::densityParameter },
    { "DryWetRatio", &RM::dryWetParameter },
    { "DryToggle", &RM::dryOnParameter },
    { "WetToggle", &RM::wetOnParameter },
    { "Volume", &RM::wetGainParameter },
    { "RoomModes", &RM::roomModesParameter },
    { "DirectDelay", &RM::distanceDelayParameter },
    { "FallOffDry", &RM::distanceGainDryParameter },
    { "FallOffWet", &RM::distanceGainWetParameter },
    { "Complexity", &RM::complexityParameter },
    { "DirectionFocus", &RM::directionFocusParameter },
    { "ModulationFrequency", &RM::modulationFrequencyParameter },
    { "ModulationAmplitude", &RM::modulationAmplitudeParameter },
    { "UseModulation", &RM::modulationOnParameter },
    { "randomizeEarlyReflections", &RM::diffuseEarliesParameter },
    { "EnableLateReverberation", &RM::enableTailParameter },
    { "DistanceSpreadRadius", &RM::distanceSpreadRadiusParameter },
    { "DistanceSpreadExponent", &RM::distanceSpreadCurveParameter },
    { "RatioOfMovingEarlyReflections", &RM::individualEarliesParameter },
    { "matrixSeed", &RM::matrixSeedParameter },
};

// Root attributes of a preset file after the reverb times, with the room
// parameter each holds. Diffusion has no control: it is written, never read.
struct PresetRow
{
    const char* attribute;
    int roomIndex;
    ReverbManager::Parameter ReverbManager::*member; // null: not read back
};

constexpr int diffusionRoomIndex = 3;

// A preset describes the room and the tail. Controls without a row, such as dry/wet, the distance
// gains and direction focus, keep their value when a preset is loaded.
const PresetRow presetRows[] = {
    { "RoomSizeX", 0, &RM::widthParameter },
    { "RoomSizeY", 1, &RM::lengthParameter },
    { "RoomSizeZ", 2, &RM::heightParameter },
    { "Diffusion", diffusionRoomIndex, nullptr },
    { "PreDelay", 4, &RM::preDelayParameter },
    { "Density", 5, &RM::densityParameter },
    { "Volume", 9, &RM::wetGainParameter },
    { "RoomModes", 10, &RM::roomModesParameter },
    { "Complexity", 14, &RM::complexityParameter },
    { "ModulationFrequency", 16, &RM::modulationFrequencyParameter },
    { "ModulationAmplitude", 17, &RM::modulationAmplitudeParameter },
    { "UseModulation", 18, &RM::modulationOnParameter },
    { "randomizeEarlyReflections", 19, &RM::diffuseEarliesParameter },
    { "EnableLateReverberation", 20, &RM::enableTailParameter },
    { "matrixSeed", 28, &RM::matrixSeedParameter },
};

juce::Identifier number(int n)
{
    return juce::Identifier(juce::String(n));
}

juce::String presetText(float plain)
{
    return StateText::fromFloat(static_cast<double>(plain));
}

// A preset value as a finite float: a missing attribute or text without a
// number reads 0 (as does "nan", which the toolkit would parse); anything
// beyond float's range stays at its edge, where the conversions clamp it.
float presetValue(const juce::XmlElement* element, const juce::String& attribute)
{
    const double v = element != nullptr ? element->getDoubleAttribute(attribute, 0.0) : 0.0;
    if (std::isnan(v))
        return 0.0f;
    // Limited while still a double, because converting a double beyond float's range to float is
    // undefined. Infinity ends up at the edge as well.
    return static_cast<float>(juce::jlimit(-static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX), v));
}

// The first child whose tag matches ignoring case (stored files vary in case).
const juce::XmlElement* childIgnoringCase(const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;
    return nullptr;
}

float clampUnit(float x)
{
    // NaN fails the first comparison and becomes 0, so the result is always a number within 0..1.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// Sets a control from a plain value the way the editor does, keeping the
// stored value inside 0..1 so the next save writes what is heard.
void setFromPlain(AutomatableParameter& p, float plain)
{
    // The last argument false says that the value is already normalised; setPlainValue passes true
    // for a plain one.
    p.setValue(clampUnit(p.toNormalised(plain)), true, true, false);
}

// A damaged state may hold values out of 0..1 or NaN; the engine already got
// the clamped value through the change callback, so only the store is mended.
void keepStoredValueInRange(AutomatableParameter& p)
{
    const float raw = p.getRawValue();
    // Written as a negated range test because NaN fails both comparisons and so is caught too. The
    // flags are off, so mending the value sends no new change.
    if (! (raw >= 0.0f && raw <= 1.0f))
        p.setValue(clampUnit(raw), false, false, false);
}

float signOf(float u)
{
    // Zero counts as positive. The reverb time curves multiply the sign by a power of the same
    // number, so at zero it makes no difference.
    return u >= 0.0f ? 1.0f : -1.0f;
}

void installEngineRange(AutomatableParameter& p, int index)
{
    // The conversions are static functions of the engine class and the index is captured by value,
    // so the parameter holds no pointer to an engine.
    p.toNormalised = [index](float v) { return static_cast<float>(QRT3DReverb::convertTo0to1(index, v)); };
    p.fromNormalised = [index](float x) { return static_cast<float>(QRT3DReverb::convertFrom0to1(index, x)); };
}

// Installs the two conversions between the 0..1 position and the plain value. They must undo each
// other, since a value is stored by one and read back by the other.
void installFamily(AutomatableParameter& p, Family family, int index)
{
    switch (family)
    {
        case Family::engineRange:
            installEngineRange(p, index);
            break;
        case Family::percent:
            p.toNormalised = [index](float v) { return static_cast<float>(QRT3DReverb::convertTo0to1(index, v / 100.0)); };
            p.fromNormalised = [index](float x) {
                return static_cast<float>(QRT3DReverb::convertFrom0to1(index, x) * 100.0);
            };
            break;
        case Family::bipolarPercent:
            p.toNormalised = [index](float v) {
                // 50 percent becomes 50 / 200 + 0.5 = 0.75 before the engine's own conversion.
                return static_cast<float>(QRT3DReverb::convertTo0to1(index, v / 200.0 + 0.5));
            };
            p.fromNormalised = [index](float x) {
                return static_cast<float>(QRT3DReverb::convertFrom0to1(index, x) * 200.0 - 100.0);
            };
            break;
        case Family::complexity:
            p.toNormalised = [](float v) {
                // Converting a float beyond int (or NaN) to int is undefined; 1..4 is all there is.
                v = std::isnan(v) ? 1.0f : juce::jlimit(1.0f, 4.0f, v);
                // Adding 0.1 before cutting to int keeps a value just under a whole number on its
                // step: 2.99 gives int(3.09) - 1 = 2, and 2 / 3 is the position of step 3.
                return static_cast<float>(static_cast<int>(v + 0.1f) - 1) / 3.0f;
            };
            // The inverse, with the same margin: position 0.6667 gives int(3.1) = 3, and position
            // 1 gives int(4.1) = 4. The result is a whole number, which the complexity callback
            // relies on when it compares for equality.
            p.fromNormalised = [](float x) { return static_cast<float>(static_cast<int>(x * 3.0f + 1.1f)); };
            break;
    }
}

void installOnOffText(AutomatableParameter& p)
{
    p.valueToText = [](float v) { return juce::String(v > 0.5f ? "on" : "off"); };
    // Only the exact text "on" switches on; anything else, including "On", reads as off.
    p.textToValue = [](const juce::String& text) { return text == "on" ? 1.0f : 0.0f; };
}

// Room parameters 0 .. 31 (engine indices 1879 ..).
constexpr int numRoomParameters = 32;

// A stored value out of 0..1 (a damaged state) reads as the nearest end.
float plainValueOf(AutomatableParameter* p)
{
    return p->getValue(true, true);
}
} // namespace

// The owner may be null. Then there is no kernel to lock, no state handler to register with and
// nothing to mark as changed, and the code below checks for that wherever it uses the processor.
ReverbManager::ReverbManager(std::unique_ptr<QRT3DReverb> reverbEngine, KZ::PluginProcessorCommons* owner)
    : KZ::PluginStateDataSource(owner != nullptr ? &owner->getStateHandler() : nullptr),
      engine(std::move(reverbEngine)),
      wetBuffer(std::make_unique<AlignedRingBuffer>(wetBufferSize, 0.0f)),
      processor(owner)
{
    // Null when the engine is of another class; it is asked about idleness and channel counts only
    // in processReverb's silent case. The cast reads the member, since the constructor's argument
    // has been moved from.
    idleEngine = dynamic_cast<QRT3DReverbImpl*>(engine.get());
    // The preset widget follows these.
    if (auto* kernel = processor != nullptr ? processor->getAudioKernel() : nullptr)
    {
        presetNameChanged.forbidEmissionUnder(kernel->getLock(), "ReverbManager::presetNameChanged under the kernel lock");
        presetLoadFailed.forbidEmissionUnder(kernel->getLock(), "ReverbManager::presetLoadFailed under the kernel lock");
    }
}

// Renders one chunk into wetBuffer. The wet output takes the first S * n samples and region B the
// next S * n, so with 2 speakers and 64 samples region B starts at 128. The result is left in the
// first region, with region B added only when panning is on.
void ReverbManager::processReverb(const float* objectBlocks, int n) noexcept
{
    constexpr int speakerCountIndex = ReverbParameterIndex::numberOfSpeakers - ReverbParameterIndex::roomSizeX;
    constexpr int usePanningIndex = ReverbParameterIndex::usePanning - ReverbParameterIndex::roomSizeX;
    // The buffer has a fixed size, so the chunk length is limited before it is used to place
    // region B. A negative length becomes 0.
    n = std::clamp(n, 0, KZ::AudioKernelCommons::maxChunkSamples);
    const double announced = engine->getRoomParameter(speakerCountIndex);
    // A damaged value must not move region B outside the buffer.
    const int S = std::isfinite(announced) ? std::clamp(static_cast<int>(announced), 1, 256) : 1;
    float* wet = wetBuffer->data();
    float* regionB = wet + static_cast<size_t>(S) * static_cast<size_t>(n);
    const bool wasIdle = engineIsIdle();
    // Reset before the engine runs, so a chunk with sound never keeps the count of a silent one
    // before it.
    silentChannels = 0;
    engine->process(n, objectBlocks, regionB, wet);
    // Idle before and after: the engine filled both outputs with zeros, so
    // their sum is zero too.
    if (wasIdle && n > 0 && idleEngine->isIdle() && idleEngine->getDryChannels() >= S
        && idleEngine->getWetChannels() >= S)
    {
        // Tells the reader that this many channels hold nothing but zeros. The channel counts were
        // compared with S because the engine clears only as many channels as it has itself.
        silentChannels = S;
        return;
    }
    if (engine->getRoomParameter(usePanningIndex) != 0.0)
        Platform::addInPlace(regionB, wet, S * n);
}

ReverbManager::~ReverbManager() = default;

const AutomatableParameter* ReverbManager::getRoomSizeParameter(int axis) const
{
    // Axis 0 is X and 1 is Y; any other value gives Z. The result is null until the parameters
    // have been created.
    return axis == 0 ? widthParameter.get() : axis == 1 ? lengthParameter.get() : heightParameter.get();
}

// The tail is the longest band time plus the pre-delay: 2.5 s and 40 ms give 2.54 s. Called after
// changes to either kind of control, also during creation when only some bands exist, so it goes
// over the bands there are.
void ReverbManager::updateTail() noexcept
{
    double longest = 0.0;
    for (const auto& band : reverbTimeParameters)
        longest = std::max(longest, static_cast<double>(plainValueOf(band.get())));
    const double preDelayMs = preDelayParameter != nullptr ? static_cast<double>(plainValueOf(preDelayParameter.get())) : 0.0;
    const double tail = longest + preDelayMs / 1000.0;
    // A sum that is not finite, or not above zero, is stored as 0, so the host is never told a
    // meaningless length.
    tailSeconds.store(std::isfinite(tail) && tail > 0.0 ? tail : 0.0);
}

juce::String ReverbManager::bandText(int band)
{
    return juce::String(bandLabels[band]) + "Hz";
}

juce::String ReverbManager::directionText(int direction)
{
    return directionTexts[direction];
}

float ReverbManager::reverbTimeFromNormalised(float x, float ratio)
{
    const float u = 2.0f * std::pow(x, 0.4f) - 1.0f;
    // The power is taken of the absolute value and the sign put back, because a negative base with
    // a fractional exponent gives NaN.
    const float e = 0.5f + 0.5f * signOf(u) * std::pow(std::abs(u), 1.5f);
    return 0.01f * std::pow(ratio, e);
}

// Inverse of reverbTimeFromNormalised: the exponents 2/3 and 2.5 undo its 1.5 and 0.4. Whoever
// changes one curve has to change the other, or stored positions and shown times drift apart.
float ReverbManager::reverbTimeToNormalised(float seconds, float ratio)
{
    // The curve is defined on 0.01 .. 30 s only; outside it the formula gives no number.
    const float s = juce::jlimit(0.01f, 0.01f * ratio, std::isnan(seconds) ? 0.01f : seconds);
    const float w = 2.0f * std::log(100.0f * s) / std::log(ratio) - 1.0f;
    return std::pow(0.5f + 0.5f * signOf(w) * std::pow(std::abs(w), 2.0f / 3.0f), 2.5f);
}

void ReverbManager::createReverbParameters(AutomationManager& automation)
{
    // The single controls come first, because the bands' callbacks update the tail, which includes
    // the pre-delay, and the line after the bands uses preDelayParameter without a check.
    createSingleParameters(automation);
    createBandedParameters(automation);
    preDelayParameter->parameterChanged.connect(this, [this](AutomatableParameter*) { updateTail(); });
    // The pre-delay's own start value was announced before its tail callback was connected, so the
    // tail is worked out once more here.
    updateTail();
}

// For each row the order is fixed: create the parameter, install its conversions, connect the
// engine callback, then announce the start value. The callback reads the plain value and so
// depends on the conversions.
void ReverbManager::createSingleParameters(AutomationManager& automation)
{
    for (const auto& row : singleRows)
    {
        const int index = QRT3DReverb::getRoomParameterIndex(row.roomIndex);
        KZ::ParameterDescriptor d;
        d.defaultValue = row.start;
        d.id = row.id;
        d.name = row.name;
        d.unit = row.unit;
        // Room sizes are given 0 steps; the other controls take the engine's step count.
        d.numberOfSteps = row.callback == Callback::roomSize ? 0 : QRT3DReverb::getParameterNumSteps(index);
        d.inSlotPart = true;
        d.savedInState = true;

        auto& member = this->*(row.member);
        member = automation.createParameter(d, "", row.lane, row.group);
        auto& p = *member;
        installFamily(p, row.family, index);

        // The callbacks capture this index by value, as the loop variable is gone by the time they
        // run.
        const int k = row.roomIndex;
        switch (row.callback)
        {
            case Callback::plain:
                p.parameterChanged.connect(this, [this, k](AutomatableParameter* q) {
                    engine->setRoomParameter(k, plainValueOf(q));
                });
                break;
            case Callback::percent:
                p.parameterChanged.connect(this, [this, k](AutomatableParameter* q) {
                    engine->setRoomParameter(k, plainValueOf(q) / 100.0);
                });
                break;
            case Callback::bipolarPercent:
                p.parameterChanged.connect(this, [this, k](AutomatableParameter* q) {
                    // Undoes the shown scale of -100..100, so the engine gets 0..1. It has to
                    // match the bipolarPercent family.
                    engine->setRoomParameter(k, plainValueOf(q) / 200.0 + 0.5);
                });
                break;
            case Callback::roomSize:
                p.parameterChanged.connect(this, [this, k](AutomatableParameter* q) {
                    engine->setRoomParameter(k, plainValueOf(q));
                    // Can be sent with the kernel lock held, since setParameterValue changes the
                    // control under it. A receiver must not take that lock itself and has to put
                    // such work off.
                    roomChanged();
                });
                break;
            case Callback::complexity:
                p.parameterChanged.connect(this, [this, k](AutomatableParameter* q) {
                    const float plain = plainValueOf(q);
                    // Steps 1, 2 and 3 give 8, 16 and 32; whatever is left is step 4 and gives 64.
                    const int lines = plain == 1.0f ? 8 : plain == 2.0f ? 16 : plain == 3.0f ? 32 : 64;
                    engine->setRoomParameter(k, lines);
                });
                break;
        }
        // Sends the signal by hand, so the engine starts with the control's value instead of its
        // own. Without this the two would differ until the first change.
        p.parameterChanged(&p);
        if (row.onOffText)
            installOnOffText(p);
    }
}

// Creates, for each band, its reverb time followed by one equaliser cell per direction. The grid
// is indexed by direction first and band second, the other way round from the loops.
void ReverbManager::createBandedParameters(AutomationManager& automation)
{
    // Longest time over shortest, taken from the first band and used for all of them.
    const auto ratio = static_cast<float>(QRT3DReverb::convertFrom0to1(reverbTimeIndex, 1.0)
                                          / QRT3DReverb::convertFrom0to1(reverbTimeIndex, 0.0));
    for (int b = 0; b < numBands; ++b)
    {
        const auto band = bandText(b);
        KZ::ParameterDescriptor time;
        time.defaultValue = 0.3f;
        time.id = band;
        time.name = band;
        time.unit = "s";
        time.numberOfSteps = QRT3DReverb::getParameterNumSteps(reverbTimeIndex + b);
        time.inSlotPart = true;
        time.savedInState = true;
        reverbTimeParameters.push_back(automation.createParameter(time, "", "Reverb Time", "Reverb Time"));
        // Refers to the parameter itself and not to the vector's element, so it stays valid as the
        // vector grows.
        auto& t = *reverbTimeParameters.back();
        t.toNormalised = [ratio](float s) { return reverbTimeToNormalised(s, ratio); };
        t.fromNormalised = [ratio](float x) { return reverbTimeFromNormalised(x, ratio); };
        t.parameterChanged.connect(this, [this, b](AutomatableParameter* q) {
            engine->setReverbTime(b, plainValueOf(q));
            updateTail();
        });
        // Also runs updateTail, at a point where the later bands do not exist yet.
        t.parameterChanged(&t);

        for (int d = 0; d < numDirections; ++d)
        {
            const int index = QRT3DReverb::getSpectralBandParameterIndex(d, b, false);
            KZ::ParameterDescriptor cell;
            cell.defaultValue = 1.0f;
            cell.id = directionText(d) + " " + band;
            cell.name = directionText(d);
            cell.unit = "dB";
            cell.numberOfSteps = QRT3DReverb::getParameterNumSteps(index);
            cell.inSlotPart = true;
            cell.savedInState = true;
            // The first band adds a row per direction, and d counts up from 0, so the row just
            // added is the one that is used next.
            if (b == 0)
                spatialEQParameters.emplace_back();
            spatialEQParameters[static_cast<size_t>(d)].push_back(
                automation.createParameter(cell, "", "Tail EQ Band " + band, "Spatial EQ"));
            auto& c = *spatialEQParameters[static_cast<size_t>(d)].back();
            installEngineRange(c, index);
            c.parameterChanged.connect(this, [this, index](AutomatableParameter* q) {
                engine->setParameter(index, plainValueOf(q));
            });
            c.parameterChanged(&c);
        }
    }
}

// Called once the parameters exist: creates the preset handler, hooks the output fade to preset
// loads and gives the engine a basic setup to run with.
void ReverbManager::completeSetup()
{
    presetHandler = std::make_unique<KZ::PresetHandler>(this, presetSubFolder, presetRootTag, true, defaultPresetFile,
                                                        makerName);
    // Loading and saving both make the file the current preset. The path is kept for the saved
    // state and stored before the announcement, so receivers that ask for it get the new one.
    auto onPreset = [this](const juce::String& name, const juce::String& path) {
        presetName = path;
        presetNameChanged(name);
    };
    presetHandler->presetLoaded.connect(this, onPreset);
    presetHandler->presetSaved.connect(this, onPreset);
    if (auto* kernel = processor != nullptr ? processor->getAudioKernel() : nullptr)
    {
        // The handler waits 20 ms after beforeLoad, so the output is silent when the settings jump.
        presetHandler->beforeLoad.connect(this, [kernel] { kernel->getOutputGain().setTarget(0.0f, loadFadeSeconds); });
        presetHandler->afterLoad.connect(this, [kernel] { kernel->getOutputGain().setTarget(1.0f, loadFadeSeconds); });
    }
    // The handler may already have a current preset when it is created, before the callbacks above
    // were connected, so its path is fetched here.
    presetName = presetHandler->getCurrentPresetPath();

    engine->setUpdateInterval(64);
    engine->setup(1, 256);
    // A starting value; setSampleRate replaces it.
    engine->setSamplingFrequency(44100.0);
    engine->setRoomParameter(29, 1.0);
    engine->setRoomParameter(30, 2.0);
    // Speaker kinds: 0 azimuth, 1 elevation. Source kinds: 0..2 X, Y, Z, 3 dry/wet, 4 spread.
    engine->setSpeakerParameter(0, 0, -30.0);
    // Together these four calls place two speakers at 30 degrees to either side, at ear height.
    engine->setSpeakerParameter(0, 1, 0.0);
    engine->setSpeakerParameter(1, 0, 30.0);
    engine->setSpeakerParameter(1, 1, 0.0);
    // In the order of the source kinds named above: X, Y and Z, then dry/wet, then spread.
    const double source[] = { 0.5, 0.75, 0.5, 0.5, 0.0 };
    for (int kind = 0; kind < 5; ++kind)
        engine->setSourceParameter(0, kind, source[kind]);
    roomChanged();
}

// The caller keeps the lock by holding the returned object; dropping the result would release it
// at once. Without a kernel it returns an empty lock that holds nothing. std::mutex is not
// recursive, so nothing called under it here may call lockKernel again.
std::unique_lock<std::mutex> ReverbManager::lockKernel()
{
    if (auto* kernel = processor != nullptr ? processor->getAudioKernel() : nullptr)
        return std::unique_lock<std::mutex>(kernel->getLock());
    return {};
}

void ReverbManager::markStateChanged()
{
    if (processor != nullptr)
        processor->markStateChanged();
}

// Gives the control's plain value where there is a control, and otherwise the engine's number. The
// units can differ: a density of 50 percent reads 50 from the control, while the engine holds 0.5.
float ReverbManager::getParameterValue(int k) const
{
    for (const auto& row : singleRows)
        if (row.roomIndex == k)
        {
            if (const auto& member = this->*(row.member))
                return member->getValue(true, true);
            break;
        }
    return static_cast<float>(engine->getRoomParameter(k));
}

// The one list of what is stored, shared by saveState and restoreState, so both use the same
// paths. Parameters not yet created are skipped.
void ReverbManager::forEachStoredParameter(
    const std::function<void(AutomatableParameter&, std::vector<juce::Identifier>)>& visit)
{
    // The order of the state items: per band its reverb time and the equaliser cells, then the singles.
    auto each = [&visit](const Parameter& p, std::vector<juce::Identifier> path) {
        if (p != nullptr)
            visit(*p, std::move(path));
    };
    for (size_t b = 0; b < reverbTimeParameters.size(); ++b)
    {
        // Band 2 is stored under "RT", "2", and its cell for direction 5 under "Spc5", "2".
        each(reverbTimeParameters[b], { "RT", number(static_cast<int>(b)) });
        for (size_t d = 0; d < spatialEQParameters.size(); ++d)
            if (b < spatialEQParameters[d].size())
                each(spatialEQParameters[d][b], { juce::Identifier("Spc" + juce::String(static_cast<int>(d))),
                                                  number(static_cast<int>(b)) });
    }
    for (const auto& row : stateRows)
        each(this->*(row.member), { row.word });
}

// Returns null both for an index without a row and for a control not yet created, and the caller
// then writes to the engine directly.
ReverbManager::Parameter* ReverbManager::memberFor(int k) const
{
    for (const auto& row : singleRows)
        if (row.roomIndex == k)
        {
            auto& member = const_cast<ReverbManager*>(this)->*(row.member);
            return member != nullptr ? &member : nullptr;
        }
    return nullptr;
}

// Takes the value in the unit shown. A parameter that is not attached has its change marked here;
// for an attached one no mark is set at this point. The callers in this class hold the kernel lock
// around it.
void ReverbManager::setPlainValue(AutomatableParameter& parameter, float plain)
{
    parameter.setValue(plain, true, true, true);
    if (! parameter.isAttached())
        markStateChanged();
}

void ReverbManager::setParameterValue(int k, float plain)
{
    if (k < 0 || k >= numRoomParameters)
        return;
    // Complexity takes its own way, and does so before the lock is taken below, because
    // setComplexity locks the kernel itself.
    if (k == complexityRoomParameter && complexityParameter != nullptr)
    {
        setComplexity(plain);
        return;
    }
    // Lane values reach the host after the lock is released.
    const AutomatableParameter::DeferredLaneOutput lanes;
    // Declared after lanes on purpose: objects are destroyed in reverse order, so the lock is
    // released first and the lane values go out after that. Swapping the two would send them with
    // the lock held.
    const auto guard = lockKernel();
    if (auto* member = memberFor(k))
        setPlainValue(**member, plain);
    else
    {
        // No control holds this value, so it goes to the engine in the engine's own units.
        engine->setRoomParameter(k, plain);
        markStateChanged();
    }
}

// Changes the complexity with the engine taken out of use: under the lock it is declared not ready
// and the value is set, then silence is run through it without the lock, and only then is it
// declared ready again. Reordering these steps would let audio into an engine that is still being
// flushed.
void ReverbManager::setComplexity(float plain)
{
    // The gesture and the lane value reach the host outside the kernel lock.
    complexityParameter->beginChangeGesture();
    {
        const AutomatableParameter::DeferredLaneOutput lanes;
        const auto guard = lockKernel();
        // Under the lock: no chunk is inside the engine when the silence starts.
        if (setEngineReady)
            setEngineReady(false);
        // The parameter's callback, run from here, passes the new number of lines to the engine.
        complexityParameter->setValue(plain, true, true, true);
        if (! complexityParameter->isAttached())
            markStateChanged();
    }
    complexityParameter->endChangeGesture();
    // Silent input, so the flush leaves nothing in the network; two separate
    // output regions of the engine's largest channel count.
    constexpr size_t region = static_cast<size_t>(flushSamples) * 256;
    // Three regions: silent input, then the two outputs. Kept as a member, so later changes need
    // no new memory.
    engineScratch.resize(3 * region, 0.0f);
    // Growing the vector zeroes new elements only, so the input region is cleared again for each
    // flush.
    std::fill(engineScratch.begin(), engineScratch.begin() + static_cast<std::ptrdiff_t>(region), 0.0f);
    engine->process(flushSamples, engineScratch.data(), engineScratch.data() + region,
                    engineScratch.data() + 2 * region);
    // Comes after the flush, never before it.
    if (setEngineReady)
        setEngineReady(true);
}

float ReverbManager::getReverbTimeValue(int band) const
{
    // The index numBands is allowed and stands for all bands together. Before the bands have been
    // created the answer is 0.
    if (band < 0 || band > numBands || reverbTimeParameters.size() != static_cast<size_t>(numBands))
        return 0.0f;
    if (band < numBands)
        return plainValueOf(reverbTimeParameters[static_cast<size_t>(band)].get());
    float product = 1.0f;
    for (const auto& p : reverbTimeParameters)
        product *= plainValueOf(p.get());
    // The geometric mean of the nine bands: nine times 2 s multiply to 512, and its ninth root is
    // 2. The 9 is numBands written out and has to follow it.
    return std::pow(product, 1.0f / 9.0f);
}

void ReverbManager::setReverbTimeValue(int band, float seconds)
{
    if (band < 0 || band > numBands || reverbTimeParameters.size() != static_cast<size_t>(numBands))
        return;
    // Lane values reach the host after the lock is released.
    const AutomatableParameter::DeferredLaneOutput lanes;
    const auto guard = lockKernel();
    if (band < numBands)
    {
        setPlainValue(*reverbTimeParameters[static_cast<size_t>(band)], seconds);
        return;
    }
    // Every band keeps its ratio to the others; one at a limit of the range stops there.
    const float mean = getReverbTimeValue(numBands);
    // Raising the mean from 1 s to 2 s doubles each band, so 0.5 s becomes 1 s, while 20 s stops
    // at 30 s. Taken before the loop, as the mean moves with every band set. A mean of 0 leaves
    // the bands alone.
    const float factor = mean > 0.0f ? seconds / mean : 1.0f;
    for (auto& p : reverbTimeParameters)
        setPlainValue(*p, plainValueOf(p.get()) * factor);
}

// The indices numDirections and numBands stand for "all", so this returns a single cell, the mean
// of a direction, the mean of a band or the mean of the whole grid. The means are plain averages
// of the dB values. It takes no lock, which lets setSpatialEQValue call it while holding one.
float ReverbManager::getSpatialEQValue(int direction, int band) const
{
    if (direction < 0 || direction > numDirections || band < 0 || band > numBands)
        return 0.0f;
    const auto& grid = spatialEQParameters;
    auto cell = [&grid](int d, int b) { return plainValueOf(grid[static_cast<size_t>(d)][static_cast<size_t>(b)].get()); };
    if (direction < numDirections && static_cast<size_t>(direction) >= grid.size())
        return 0.0f;
    if (direction < numDirections && band < numBands)
        return cell(direction, band);
    if (direction < numDirections)
    {
        float sum = 0.0f;
        for (int b = 0; b < numBands; ++b)
            sum += cell(direction, b);
        return sum / static_cast<float>(numBands);
    }
    if (grid.empty())
        return 0.0f;
    float sum = 0.0f;
    for (int d = 0; d < static_cast<int>(grid.size()); ++d)
        for (int b = 0; b < numBands; ++b)
            if (band == numBands || b == band)
                sum += cell(d, b);
    // 72 is 8 directions times 9 bands, and 0.125 is one eighth for the directions of a single
    // band. Both have to follow numDirections and numBands.
    return band == numBands ? sum / 72.0f : sum * 0.125f;
}

void ReverbManager::setSpatialEQValue(int direction, int band, float dB)
{
    if (direction < 0 || direction > numDirections || band < 0 || band > numBands)
        return;
    auto& grid = spatialEQParameters;
    if (direction < numDirections && static_cast<size_t>(direction) >= grid.size())
        return;
    // Lane values reach the host after the lock is released.
    const AutomatableParameter::DeferredLaneOutput lanes;
    const auto guard = lockKernel();
    if (direction < numDirections && band < numBands)
    {
        setPlainValue(*grid[static_cast<size_t>(direction)][static_cast<size_t>(band)], dB);
        return;
    }
    // Read once, before any covered cell moves.
    const float before = getSpatialEQValue(direction, band);
    // Goes over the whole grid and picks the cells that are covered, which serves a row, a column
    // and the full grid with one loop.
    for (int d = 0; d < static_cast<int>(grid.size()); ++d)
        for (int b = 0; b < numBands; ++b)
        {
            const bool covered = (direction == numDirections || d == direction) && (band == numBands || b == band);
            if (! covered)
                continue;
            auto& cell = *grid[static_cast<size_t>(d)][static_cast<size_t>(b)];
            // Overwriting sets each covered cell to dB. Otherwise all move by the same amount: a
            // mean of -3 dB set to -1 dB raises each cell by 2 dB and keeps their differences.
            setPlainValue(cell, spatialEQOverwrite ? dB : plainValueOf(&cell) + (dB - before));
        }
}

void ReverbManager::resetSpatialEQ()
{
    // Each call takes and releases the kernel lock, so audio chunks can run in between and may
    // hear a partly reset equaliser.
    for (int d = 0; d < numDirections; ++d)
        for (int b = 0; b < numBands; ++b)
            setSpatialEQValue(d, b, 0.0f);
}

void ReverbManager::setSampleRate(int hertz)
{
    engine->setSamplingFrequency(static_cast<double>(hertz));
}

// Like the listener and speaker setters below, it writes straight to the engine: it neither takes
// the kernel lock nor marks the state as changed.
void ReverbManager::setSourceParameter(int source, int kind, float value)
{
    engine->setSourceParameter(source, kind, static_cast<double>(value));
}

void ReverbManager::setListenerParameter(int kind, float value)
{
    engine->setListenerParameter(kind, static_cast<double>(value));
}

void ReverbManager::setSpeakerParameter(int speaker, int kind, float value)
{
    engine->setSpeakerParameter(speaker, kind, static_cast<double>(value));
}

float ReverbManager::getSpeakerParameter(int speaker, int kind) const
{
    return static_cast<float>(engine->getSpeakerParameter(speaker, kind));
}

KZ::ParameterSet ReverbManager::saveState(bool forSlot)
{
    KZ::ParameterSet items;
    items.clear();
    // The reverb belongs to the slot part only, so a request for the rest gets an empty set.
    if (! forSlot)
        return items;
    forEachStoredParameter([&](AutomatableParameter& p, std::vector<juce::Identifier> path) {
        KZ::ParameterSet::Item anchor { stateKey(), std::move(path), {} };
        p.saveState(anchor, items, true);
    });
    items.add(stateKey(), { "presetName" }, presetName);
    return items;
}

void ReverbManager::restoreState(KZ::PluginStateHandler& handler, bool forSlot)
{
    if (! forSlot)
        return;
    // Remembered so that the name is announced only when the restore really changes it.
    const auto previousName = presetName;
    {
        const AutomatableParameter::DeferredLaneOutput lanes;
        const auto lock = lockKernel();
        forEachStoredParameter([&](AutomatableParameter& p, std::vector<juce::Identifier> path) {
            // Builds the same path as saveState did for this parameter.
            p.restoreState({ stateKey(), std::move(path), {} }, handler, true);
            keepStoredValueInRange(p);
        });
        // Only read here. The announcement waits until the scope has closed, because
        // presetNameChanged must not be sent under the kernel lock.
        presetName = handler.getStateValue(true, stateKey(), { "presetName" }).second;
    }
    roomChanged();
    // The preset display follows the restored settings.
    if (presetName != previousName)
        presetNameChanged(KZ::PresetHandler::presetNameOf(presetName));
}

// Writes plain values, not 0..1 positions, so a file holds seconds, dB and metres.
juce::XmlElement ReverbManager::createPresetXml()
{
    juce::XmlElement root(presetRootTag);
    for (size_t b = 0; b < reverbTimeParameters.size(); ++b)
        root.setAttribute("RTBand" + juce::String(static_cast<int>(b)),
                          presetText(reverbTimeParameters[b]->getValue(true, true)));
    for (size_t d = 0; d < spatialEQParameters.size(); ++d)
    {
        auto* direction = root.createNewChildElement("Spc_Direction" + juce::String(static_cast<int>(d)));
        for (size_t b = 0; b < spatialEQParameters[d].size(); ++b)
            direction->setAttribute("Band" + juce::String(static_cast<int>(b)),
                                    presetText(spatialEQParameters[d][b]->getValue(true, true)));
    }
    // Going by index and not by member lets Diffusion be written too: it has no control, so
    // getParameterValue takes it from the engine.
    for (const auto& row : presetRows)
        root.setAttribute(row.attribute, presetText(getParameterValue(row.roomIndex)));
    return root;
}

bool ReverbManager::restoreFromPreset(juce::XmlElement& preset)
{
    {
        // Looked up once: a hostile file may hold very many children. A missing
        // direction reads like missing attributes (0 dB), so a preset sounds
        // the same whatever was loaded before it.
        std::vector<const juce::XmlElement*> directions;
        for (size_t d = 0; d < spatialEQParameters.size(); ++d)
            directions.push_back(childIgnoringCase(preset, "Spc_Direction" + juce::String(static_cast<int>(d))));

        const AutomatableParameter::DeferredLaneOutput lanes;
        const auto lock = lockKernel();
        for (size_t b = 0; b < reverbTimeParameters.size(); ++b)
        {
            const auto band = juce::String(static_cast<int>(b));
            // A missing time reads 0, which the conversion lifts to the shortest time, 0.01 s.
            setFromPlain(*reverbTimeParameters[b], presetValue(&preset, "RTBand" + band));
            for (size_t d = 0; d < spatialEQParameters.size(); ++d)
                if (b < spatialEQParameters[d].size())
                    setFromPlain(*spatialEQParameters[d][b], presetValue(directions[d], "Band" + band));
        }
        for (const auto& row : presetRows)
            if (row.member != nullptr)
                if (const auto& p = this->*(row.member))
                    setFromPlain(*p, presetValue(&preset, row.attribute));
    }
    // Sent once more after the lock is gone, when all three sizes are in place.
    roomChanged();
    markStateChanged();
    return true;
}

bool ReverbManager::loadPreset(const juce::File& file)
{
    // Cleared first, so a message from an earlier failure does not survive a success.
    lastPresetError.clear();
    if (presetHandler != nullptr && presetHandler->loadPreset(file))
        return true;
    failPresetLoad(file);
    return false;
}

bool ReverbManager::savePreset(const juce::File& file)
{
    lastPresetError.clear();
    if (presetHandler != nullptr && presetHandler->savePreset(file))
        return true;
    // A failed save is reported through the return value and this text only; no signal is sent,
    // unlike for a failed load.
    lastPresetError = "cannot write " + file.getFullPathName();
    return false;
}

void ReverbManager::failPresetLoad(const juce::File& file)
{
    // The handler only says no; find out why, for the editor's message.
    if (presetHandler == nullptr)
        lastPresetError = "the reverb is not set up yet";
    else if (! file.existsAsFile())
        lastPresetError = "file not found";
    else if (const auto element = KZ::parseUntrustedXmlFile(file); element == nullptr)
        lastPresetError = "not a readable XML file";
    else if (element->getTagName() != presetRootTag)
        lastPresetError = "not a reverb preset (root element \"" + element->getTagName() + "\")";
    else
        lastPresetError = "the preset was refused";
    // By now the text is set, so a receiver can also ask for it. The file was read a second time
    // just to find the reason, which happens on failure only.
    presetLoadFailed(file.getFullPathName(), lastPresetError);
}

bool ReverbManager::isInsidePresetFolder(const juce::String& path) const
{
    const auto* root = presetHandler != nullptr ? presetHandler->getPresetFolder() : nullptr;
    if (root == nullptr || ! juce::File::isAbsolutePath(path))
        return false;
    // Compared after resolving links and "..", so a stored name cannot lead out.
    std::error_code fileError, rootError;
    // weakly_canonical also accepts a path whose last parts do not exist. The error code keeps it
    // from throwing on a file system error.
    const auto file = std::filesystem::weakly_canonical(std::filesystem::path(path.toStdString()), fileError);
    const auto base = std::filesystem::weakly_canonical(std::filesystem::path(root->getFullPathName().toStdString()),
                                                        rootError);
    if (fileError || rootError)
        return false;
    // With the folder /p, the file /p/a/x.xml gives a/x.xml and is inside, and /p/../q/x.xml gives
    // ../q/x.xml and is not. A single "." means the folder itself, and an empty result means that
    // no relative path exists.
    const auto relative = file.lexically_relative(base);
    return ! relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// Finds the folder to step through and the preset to step from. The path is empty when there is no
// current preset, and both are empty without a handler or preset folder.
std::pair<juce::File, juce::String> ReverbManager::stepStart() const
{
    const auto* root = presetHandler != nullptr ? presetHandler->getPresetFolder() : nullptr;
    if (root == nullptr)
        return {};
    // The handler's preset was chosen by the user; a restored state's name is
    // followed only inside the preset folder.
    auto current = presetHandler->getCurrentPresetPath();
    if (presetName != current && isInsidePresetFolder(presetName))
        current = presetName;
    if (current.isNotEmpty())
        return { juce::File(current).getParentDirectory(), current };
    // With no current preset, stepping begins in the factory folder, or in the preset folder
    // itself if there is none.
    const auto factory = root->getChildFile(factoryFolder);
    return { factory.isDirectory() ? factory : *root, {} };
}

bool ReverbManager::stepPreset(bool forward)
{
    lastPresetError.clear();
    const auto [folder, currentPath] = stepStart();
    // Without a handler the folder is empty, so no files are found and the loop that uses
    // presetHandler does not run.
    auto files = folder.isDirectory() ? folder.findChildFiles(juce::File::findFiles, false, "*.xml")
                                      : juce::Array<juce::File>();
    struct NaturalOrder
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            // Natural order ignores case and compares digits as numbers, so "Hall 2" comes before
            // "Hall 10".
            return a.getFullPathName().compareNatural(b.getFullPathName(), false);
        }
    } order;
    files.sort(order);

    const int n = files.size();
    // Stays -1 if the current preset is not in the folder, for example because it was deleted.
    int current = -1;
    for (int k = 0; k < n; ++k)
        if (files[k].getFullPathName() == currentPath)
            current = k;

    // A damaged file in the folder must not stop the stepping there.
    for (int tries = 1; tries <= n; ++tries)
    {
        // Without a current preset, forward starts at the first file and backward at the last.
        // Otherwise it wraps around: with 5 files, one step back from 0 gives (-1 % 5 + 5) % 5 =
        // 4. The added n is needed because % keeps the minus sign in C++.
        const int position = current < 0 ? (forward ? tries - 1 : n - tries)
                                          : ((current + (forward ? tries : -tries)) % n + n) % n;
        // Back at the start: the other files have all been tried.
        if (position == current)
            break;
        // Asks the handler directly and not this class's loadPreset, which would announce a
        // failure for each damaged file that is skipped. One announcement follows below if none
        // loads.
        if (presetHandler->loadPreset(files[position]))
            return true;
    }
    lastPresetError = n == 0 ? juce::String("no presets in ") + folder.getFullPathName()
                             : juce::String("no other preset in ") + folder.getFullPathName() + " loads";
    presetLoadFailed(folder.getFullPathName(), lastPresetError);
    return false;
}

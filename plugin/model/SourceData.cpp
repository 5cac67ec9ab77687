/*
 * Builds one source's automatable parameters and keeps two descriptions of its objects' places in
 * step: X, Y, Z in the room, and azimuth, elevation and distance from the listener. The
 * automatable set leads. When a main value in it changes, the other set is recomputed and the
 * objects are announced through the model's objectParameterChanged. Position parameters carry one
 * channel per object, so setNumObjects changes the object list and the channels together.
 * Conversions read the room size and listener from the model at each call, and a source finds its
 * own index there too.
 */
#include "plugin/model/SourceData.h"

#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourcesModel.h"
#include "reverb/engine/QRT3DReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.1415926536f;
constexpr int engineSpreadKind = 4;

// Current value and target are made equal, so the ramp starts at rest and the first block does not
// glide in from some other value.
void settle(GainRamp& ramp, float value)
{
    ramp.setSampleRate(44100.0f);
    ramp.setCurrent(value);
    ramp.setTarget(value, SourceObject::rampSeconds);
}

// A room size of zero would make the position maps divide by zero.
float safeRatio(float value, float size) { return size > 0.0f ? value / size : 0.0f; }
} // namespace

SourceObject::SourceObject()
    : wetRamp(std::make_unique<GainRamp>()),
      dryRamp(std::make_unique<GainRamp>()),
      delayRamp(std::make_unique<GainRamp>()),
      delayLine(delayLineLength, 0.0f)
{
    settle(*wetRamp, 1.0f);
    settle(*dryRamp, 1.0f);
    settle(*delayRamp, 0.0f);
}

// Delegates to the default constructor for new ramps and a zeroed delay line, then takes over
// routing, name and peak. Declaring the copy operations suppresses the implicit move, so a vector
// of objects that reallocates also comes through here.
SourceObject::SourceObject(const SourceObject& other) : SourceObject()
{
    inputChannel = other.inputChannel;
    name = other.name;
    peakRead = other.peakRead;
    peak = other.peak;
}

// The target keeps its own ramps and delay line untouched; the pointers in other are never taken.
SourceObject& SourceObject::operator=(const SourceObject& other)
{
    if (this != &other)
    {
        inputChannel = other.inputChannel;
        name = other.name;
        peakRead = other.peakRead;
        peak = other.peak;
    }
    return *this;
}

SourceData::SourceData(SourcesModel& owningModel, int place) : model(owningModel)
{
    // The objects' X, Y, Z follow a loaded layout.
    formatHandler.layoutChanged.connect(this, [this] { updateAllObjects(); });
    // The source is not in the model's list yet, so place() cannot serve here. Names count from
    // one: place 0 gives "1 - ".
    const int number = (place >= 0 ? place : model.getNumSources()) + 1;
    createSourceParameters(juce::String(number) + " - ");
}

// Parameters go in the reverse of their declaration order while the model reference and
// formatHandler still exist. Their destruction takes the kernel lock, so the caller must not hold
// it.
SourceData::~SourceData()
{
    objects.clear();
    distanceParameter.reset();
    elevationParameter.reset();
    azimuthParameter.reset();
    volumeParameter.reset();
    dryWetParameter.reset();
    spreadParameter.reset();
    zParameter.reset();
    yParameter.reset();
    xParameter.reset();
    soloParameter.reset();
    muteParameter.reset();
}

// Looked up at each call rather than stored, because removing an earlier source shifts the index.
int SourceData::place() const { return model.indexOfSource(this); }

// The default is normalised, not in the unit shown: 0.5 for dry/wet means 0 %. The id doubles as
// the display name, and instance is the prefix that tells the sources apart.
SourceData::Parameter SourceData::makeParameter(const juce::String& id, const juce::String& unit,
                                                float defaultValue, int steps, const juce::String& group,
                                                const juce::String& instance)
{
    KZ::ParameterDescriptor d;
    d.defaultValue = defaultValue;
    d.id = id;
    d.name = id;
    d.unit = unit;
    d.numberOfSteps = steps;
    d.inSlotPart = false;
    d.savedInState = true;
    return model.getAutomation().createParameter(d, instance, group, group);
}

void SourceData::createSourceParameters(const juce::String& instance)
{
    const juce::String degree = juce::String::charToString(juce::juce_wchar(0x00b0));
    auto& automation = model.getAutomation();
    SourcesModel* m = &model;

    muteParameter = makeParameter("mute", {}, 0.0f, 1, "Source Mute", instance);
    muteParameter->valueToText = [](float v) { return juce::String(v > 0.5f ? "muted" : "demuted"); };
    // Text other than exactly "muted" reads as not muted.
    muteParameter->textToValue = [](const juce::String& t) { return t == "muted" ? 1.0f : 0.0f; };
    muteParameter->addChannel(muteParameter->getRawValue(), false);

    soloParameter = makeParameter("solo", {}, 0.0f, 1, "Source Solo", instance);
    soloParameter->valueToText = [](float v) { return juce::String(v > 0.5f ? "solo on" : "solo off"); };
    soloParameter->textToValue = [](const juce::String& t) { return t == "solo on" ? 1.0f : 0.0f; };
    soloParameter->addChannel(soloParameter->getRawValue(), false);

    // The range comes from the engine's parameter for source 0 and the index is captured by value,
    // so the mapping does not change when this source moves in the list.
    const int spreadIndex = QRT3DReverb::getSourceParameterIndex(engineSpreadKind, 0);
    spreadParameter = makeParameter("spread", degree, 0.0f, 0, "Source Spread", instance);
    spreadParameter->fromNormalised = [spreadIndex](float v) {
        return static_cast<float>(QRT3DReverb::convertFrom0to1(spreadIndex, v));
    };
    spreadParameter->toNormalised = [spreadIndex](float p) {
        return static_cast<float>(QRT3DReverb::convertTo0to1(spreadIndex, p));
    };
    spreadParameter->addChannel(spreadParameter->getRawValue(), false);
    spreadParameter->parameterChanged.connect(spreadParameter.get(), [this, m](AutomatableParameter*) {
        m->spreadChanged(place());
    });
    // An edit of the channel is passed on as a change of the parameter, so writes through
    // setChannelValue reach the model's spreadChanged as well.
    spreadParameter->channelChanged.connect(spreadParameter.get(),
                                            [](AutomatableParameter* p, int) { p->parameterChanged(p); });

    dryWetParameter = makeParameter("dry/wet", "%", 0.5f, 0, "Source Dry/Wet", instance);
    // Normalised 0, 0.5 and 1 give -100, 0 and 100 %.
    dryWetParameter->fromNormalised = [](float v) { return v * 200.0f - 100.0f; };
    dryWetParameter->toNormalised = [](float p) { return p / 200.0f + 0.5f; };
    dryWetParameter->addChannel(dryWetParameter->getRawValue(), false);
    dryWetParameter->parameterChanged.connect(dryWetParameter.get(), [this, m](AutomatableParameter*) {
        m->dryWetChanged(place());
    });
    dryWetParameter->channelChanged.connect(dryWetParameter.get(),
                                            [](AutomatableParameter* p, int) { p->parameterChanged(p); });

    const juce::String cartesianGroup = "Position (X, Y, Z)";
    // The position parameters get no channel here; setNumObjects adds one per object. The room
    // size is read inside the maps, so a stored 0.5 is 5 m in a room 10 m wide and 6 m once it is
    // 12 m wide.
    xParameter = makeParameter("X", "m", 0.5f, 0, cartesianGroup, instance);
    xParameter->fromNormalised = [m](float v) { return v * m->getRoomWidth(); };
    xParameter->toNormalised = [m](float x) { return safeRatio(x, m->getRoomWidth()); };
    yParameter = makeParameter("Y", "m", 0.6f, 0, cartesianGroup, instance);
    yParameter->fromNormalised = [m](float v) { return v * m->getRoomLength(); };
    yParameter->toNormalised = [m](float y) { return safeRatio(y, m->getRoomLength()); };
    zParameter = makeParameter("Z", "m", 0.5f, 0, cartesianGroup, instance);
    zParameter->fromNormalised = [m](float v) { return v * m->getRoomHeight(); };
    zParameter->toNormalised = [m](float z) { return safeRatio(z, m->getRoomHeight()); };
    for (auto* p : { xParameter.get(), yParameter.get(), zParameter.get() })
        p->parameterChanged.connect(p, [this](AutomatableParameter* q) {
            // The set that is not automatable merely follows, so a change to it must not drive the
            // other set back.
            if (! q->isAutomatable())
                return;
            emitForEveryObject();
            // Forced, because the unforced call does nothing for a source in spherical mode.
            updateObjects(true);
        });

    const juce::String sphericalGroup = "Position (Azi, Ele, Dist)";
    azimuthParameter = makeParameter("Azi", degree, 0.0f, 0, sphericalGroup, instance);
    // Runs backwards: 0 is 180 degrees, 0.5 is straight ahead and 1 is -180 degrees.
    azimuthParameter->fromNormalised = [](float v) { return 180.0f - v * 360.0f; };
    azimuthParameter->toNormalised = [](float a) { return 0.5f - a / 360.0f; };
    elevationParameter = makeParameter("Ele", degree, 0.0f, 0, sphericalGroup, instance);
    elevationParameter->fromNormalised = [](float v) { return v * 360.0f - 180.0f; };
    elevationParameter->toNormalised = [](float e) { return e / 360.0f + 0.5f; };
    distanceParameter = makeParameter("Dist", "m", 0.0f, 0, sphericalGroup, instance);
    // Distance is signed, with zero at 0.5. With a diagonal of 10 m, 0.75 gives 5 m and 0.25 gives
    // -5 m.
    distanceParameter->fromNormalised = [m](float v) { return m->getRoomDiagonal() * (2.0f * v - 1.0f); };
    distanceParameter->toNormalised = [m](float d) { return safeRatio(d, m->getRoomDiagonal()) * 0.5f + 0.5f; };
    for (auto* p : { azimuthParameter.get(), elevationParameter.get(), distanceParameter.get() })
    {
        p->parameterChanged.connect(p, [this](AutomatableParameter* q) {
            if (! q->isAutomatable())
                return;
            // X, Y, Z are brought up to date before the signal, so that a receiver reading them
            // finds the new place.
            updateAllObjects();
            emitForEveryObject();
        });
        // Matches the initial spherical == false; setSphericalPositioning swaps the two sets
        // later.
        automation.setParameterAutomatable(p, false);
    }

    volumeParameter = makeParameter("volume", "dB", 0.6666667f, 0, "Source Volume", instance);
    // Spans -48 to 24 dB; the default 0.6666667 lands on 0 dB.
    volumeParameter->fromNormalised = [](float v) { return v * 72.0f - 48.0f; };
    volumeParameter->toNormalised = [](float g) { return (g + 48.0f) / 72.0f; };
    volumeParameter->addChannel(0.0f, true);
}

std::array<AutomatableParameter*, 11> SourceData::getParameters() const
{
    return { muteParameter.get(),     soloParameter.get(),      spreadParameter.get(),   dryWetParameter.get(),
             xParameter.get(),        yParameter.get(),         zParameter.get(),        azimuthParameter.get(),
             elevationParameter.get(), distanceParameter.get(), volumeParameter.get() };
}

bool SourceData::ownsParameter(const AutomatableParameter* parameter) const
{
    const auto all = getParameters();
    // The null test comes first because a null argument would match an entry that holds no
    // parameter.
    return parameter != nullptr && std::find(all.begin(), all.end(), parameter) != all.end();
}

void SourceData::emitForEveryObject()
{
    const int source = place();
    for (int j = 0; j < getNumObjects(); ++j)
        model.objectParameterChanged(source, j);
}

void SourceData::setName(const juce::String& newName)
{
    name = newName;
    // Rebuilds the prefix from the present index: the source at index 0 named "Drums" becomes "1 -
    // Drums".
    const juce::String instance = juce::String(place() + 1) + " - " + name;
    for (auto* p : getParameters())
        p->setInstance(instance);
}

void SourceData::setNumObjects(int count)
{
    count = std::clamp(count, 0, maxObjects);
    const int previous = getNumObjects();
    // Resized before the channels are added, since updateObjectSpherical ignores an index that is
    // not yet a valid object.
    objects.resize(static_cast<size_t>(count));

    float lx, ly, lz;
    model.getListenerPosition(lx, ly, lz);
    AutomatableParameter* positions[] = { xParameter.get(),        yParameter.get(),         zParameter.get(),
                                          azimuthParameter.get(), elevationParameter.get(), distanceParameter.get() };
    // The distance starts just above zero so that its sign reads as positive.
    const float starts[] = { 0.5f, 0.6f, 0.5f, 0.0f, 0.0f, 0.5001f };
    for (int k = previous; k < count; ++k)
    {
        for (int a = 0; a < 6; ++a)
            positions[a]->addChannel(starts[a], false);
        // Derives the angles and distance from the start X, Y, Z. Not forced, so a source in
        // spherical mode keeps the start values.
        updateObjectSpherical(k, false, lx, ly, lz);
    }
    // From the last channel down, so that a removal does not shift those still to go: from 5
    // objects to 3, channel 4 goes before 3.
    for (int k = previous - 1; k >= count; --k)
        for (auto* p : positions)
            p->removeChannel(k);

    // Fills in empty names alone; names already set survive a change of count.
    for (int n = 1; n <= count; ++n)
        if (objects[static_cast<size_t>(n - 1)].name.isEmpty())
            objects[static_cast<size_t>(n - 1)].name = "Channel " + juce::String(n);
}

void SourceData::updateObject(int i)
{
    if (! isValidObject(i))
        return;
    const float az = azimuthParameter->getChannelValue(i, true, false);
    // Main value plus offset can pass the poles, and the parameter itself spans 360 degrees, so
    // elevation is limited here.
    const float el = std::clamp(elevationParameter->getChannelValue(i, true, false), -90.0f, 90.0f);
    const float d = distanceParameter->getChannelValue(i, true, false);
    float x, y, z;
    model.toCartesianRelativeToListener(az, el, d, x, y, z);

    // Turns the object's offset from the listener with the head: roll mixes X and Z, pitch Y and
    // Z, yaw X and Y, in that order. With yaw 90 and no pitch or roll, an object 2 m ahead (0, 2,
    // 0) ends up at (2, 0, 0). The stored angles are left alone, so they stay relative to the
    // head.
    if (spherical && relativeToListener)
    {
        float lx, ly, lz;
        model.getListenerPosition(lx, ly, lz);
        const auto radians = [](float degrees) { return degrees / 180.0f * 3.1415927f; };
        const float yaw = radians(model.listenerYaw ? model.listenerYaw->getValue(true, true) : 0.0f);
        const float pitch = radians(model.listenerPitch ? model.listenerPitch->getValue(true, true) : 0.0f);
        const float roll = radians(model.listenerRoll ? model.listenerRoll->getValue(true, true) : 0.0f);
        const float dx = x - lx, dy = y - ly, dz = z - lz;
        const float ux = std::cos(roll) * dx + std::sin(roll) * dz;
        const float uz = std::cos(roll) * dz - std::sin(roll) * dx;
        const float vy = std::cos(pitch) * dy - std::sin(pitch) * uz;
        const float vz = std::sin(pitch) * dy + std::cos(pitch) * uz;
        const float a = -yaw;
        const float wy = std::cos(a) * vy + std::sin(a) * ux;
        const float wx = std::cos(a) * ux - std::sin(a) * vy;
        x = lx + wx;
        y = ly + wy;
        z = lz + vz;
    }
    xParameter->setChannelValue(i, x, true, true);
    yParameter->setChannelValue(i, y, true, true);
    zParameter->setChannelValue(i, z, true, true);
}

// In spherical mode the angles are the master and are left alone unless the caller forces the
// update. A negative distance keeps its sign, so an object does not flip its angles while it is
// dragged.
void SourceData::updateObjectSpherical(int i, bool force, float lx, float ly, float lz)
{
    if (spherical && ! force)
        return;
    if (! isValidObject(i))
        return;
    const float dx = xParameter->getChannelValue(i, true, false) - lx;
    const float dy = yParameter->getChannelValue(i, true, false) - ly;
    const float dz = zParameter->getChannelValue(i, true, false) - lz;
    const bool negative = distanceParameter->getChannelValue(i, false, false) < 0.5f;
    float r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (negative)
        r = -r;
    // A non-finite position (a damaged value) must not spread into the angles.
    if (! std::isfinite(r))
        return;
    // At the listener's own place no direction exists: the angles keep their last values and just
    // the distance is written.
    if (r != 0.0f)
    {
        // Rounding can push the ratio slightly past 1, where asin would return NaN.
        const float el = std::asin(std::clamp(dz / r, -1.0f, 1.0f)) * 180.0f / pi;
        float az = -std::atan2(dx, dy) * 180.0f / pi;
        // A negative distance points the opposite way: 2 m behind the listener becomes azimuth 0
        // at -2 m.
        if (negative)
            az += 180.0f;
        // Brings the sum back into range: 90 + 180 = 270 becomes -90.
        if (az > 180.0f)
            az -= 360.0f;
        azimuthParameter->setChannelValue(i, az, true, true);
        elevationParameter->setChannelValue(i, el, true, true);
    }
    distanceParameter->setChannelValue(i, r, true, true);
}

void SourceData::updateObjects(bool force)
{
    float lx, ly, lz;
    model.getListenerPosition(lx, ly, lz);
    for (int i = 0; i < getNumObjects(); ++i)
        updateObjectSpherical(i, force, lx, ly, lz);
}

void SourceData::updateAllObjects()
{
    for (int i = 0; i < getNumObjects(); ++i)
        updateObject(i);
}

void SourceData::setSphericalPositioning(bool on)
{
    spherical = on;
    // Works when switching to Cartesian, where it refreshes the angles from X, Y, Z. When
    // switching to spherical the flag set above makes it return at once, and the angles already
    // held take over.
    updateObjects(false);
    auto& automation = model.getAutomation();
    automation.setParameterAutomatable(azimuthParameter.get(), on);
    automation.setParameterAutomatable(elevationParameter.get(), on);
    automation.setParameterAutomatable(distanceParameter.get(), on);
    automation.setParameterAutomatable(xParameter.get(), ! on);
    automation.setParameterAutomatable(yParameter.get(), ! on);
    automation.setParameterAutomatable(zParameter.get(), ! on);
    // The set that has just lost its automatable state is handed to the automation manager for
    // removal.
    if (on)
        automation.removeInactivePositionSet({ xParameter.get(), yParameter.get(), zParameter.get() });
    else
        automation.removeInactivePositionSet(
            { azimuthParameter.get(), elevationParameter.get(), distanceParameter.get() });
}

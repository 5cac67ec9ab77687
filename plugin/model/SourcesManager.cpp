/*
 * Owns the model's sources for the editor and the engine: adds, removes and resizes them, and
 * reads and writes their levels, positions and switches. Edits of values the audio thread reads
 * run under the kernel lock. Changes to positions, dry/wet and spread travel as signals from the
 * model to this class and on to its push methods. A structural change updates the engine's layout
 * inside its own lock and tells the editor after releasing it. Source index -1 stands for the
 * listener in the position methods.
 */
#include "plugin/model/SourcesManager.h"

#include "plugin/model/AutomationManager.h"
#include "plugin/model/KernelEdit.h"
#include "reverb/engine/QRT3DReverb.h"

#include <algorithm>
#include <cmath>

SourcesManager::SourcesManager(AutomationManager& automationManager, QRT3DReverb& reverbEngine, std::mutex& lock,
                               RoomControls* reverb, KZ::PluginStateHandler* stateHandler)
    : KZ::PluginStateDataSource(stateHandler),
      automation(automationManager),
      engine(reverbEngine),
      kernelLock(lock),
      model(automationManager, reverbEngine, reverb)
{
    // The model's signals are repeated on this class's own signals, and the push methods hang on
    // the latter. A change announced here directly, as setPosition or setSourceSeparate does,
    // therefore takes the same path to the engine as one that began in a parameter.
    model.objectParameterChanged.connect(this, [this](int s, int o) { objectParameterChanged(s, o); });
    model.dryWetChanged.connect(this, [this](int s) { dryWetChanged(s); });
    model.spreadChanged.connect(this, [this](int s) { spreadChanged(s); });

    dryWetChanged.connect(this, [this](int s) { pushDryWet(s); });
    spreadChanged.connect(this, [this](int s) { pushSpread(s); });
    objectParameterChanged.connect(this, [this](int s, int o) { pushObjectPosition(s, o); });
    // The editor follows these: they go out after the kernel lock is released.
    // (Global object indices move with every structural change; the engine's
    // layout follows inside the change's own lock.)
    sourceAdded.forbidEmissionUnder(kernelLock, "SourcesManager::sourceAdded under the kernel lock");
    // The three signals that lead to the push methods are not on this list: they are emitted while
    // the lock is held, for example from setPosition, so their receivers must not take it again.
    sourceRemoved.forbidEmissionUnder(kernelLock, "SourcesManager::sourceRemoved under the kernel lock");
    objectsChanged.forbidEmissionUnder(kernelLock, "SourcesManager::objectsChanged under the kernel lock");
    sourcesChanged.forbidEmissionUnder(kernelLock, "SourcesManager::sourcesChanged under the kernel lock");
    sourceConnectionChanged.forbidEmissionUnder(kernelLock,
                                                "SourcesManager::sourceConnectionChanged under the kernel lock");
    listenerOrientationChanged.forbidEmissionUnder(kernelLock,
                                                   "SourcesManager::listenerOrientationChanged under the kernel lock");
    // Without room controls there is no room signal to follow. When the room changes, X, Y, Z are
    // worked out again from the angles and the normalised distance. An object at 0.75 is 5 m away
    // with a diagonal of 10 m and 10 m away with one of 20 m.
    if (reverb != nullptr)
        reverb->getRoomChangedSignal().connect(this, [this] {
            for (int i = 0; i < getNumSources(); ++i)
            {
                getSource(i)->updateAllObjects();
                pushSourcePositions(i);
            }
        });
}

SourcesManager::~SourcesManager() = default;

void SourcesManager::setUpListenerParameters()
{
    // Not announced from the parameters' own signal: host automation changes
    // them under the kernel lock, on any thread. The panner reads them each frame.
    model.createListenerParameters();
}

// The hook is optional; without one the call does nothing. The same holds for resendLayout.
void SourcesManager::notifyStateChanged()
{
    if (markStateChanged)
        markStateChanged();
}

void SourcesManager::resendLayout()
{
    if (resendMpeghLayout)
        resendMpeghLayout();
}

// Builds and wires a source without putting it in the list; the caller appends it under the lock.
// The handlers capture the source's pointer and look up its index when they run, because the index
// shifts when an earlier source is removed.
std::unique_ptr<SourceData> SourcesManager::makeSource(int place)
{
    auto made = model.createSource(place);
    auto* source = made.get();
    // A loaded layout file changes the count within the object limit.
    source->formatHandler.applyObjectCount = [this, source](int count) {
        // Goes through this class rather than the source itself, so that the shared object limit,
        // the lock and the engine layout are respected.
        return setNumObjects(model.indexOfSource(source), count);
    };
    // After the source's own reaction has moved the objects.
    source->formatHandler.layoutChanged.connect(this, [this, source] {
        pushSourcePositions(model.indexOfSource(source));
    });
    return made;
}

// Announces the objects one by one so that each is pushed; an index without a source does nothing.
void SourcesManager::pushSourcePositions(int source)
{
    if (auto* s = getSource(source))
        for (int j = 0; j < s->getNumObjects(); ++j)
            objectParameterChanged(source, j);
}

// A new source brings one object, so both the object total and the source count need room, else -1
// is returned and nothing changes. The source is built and given its object before the lock is
// taken, which keeps the locked part down to the append and the layout update.
int SourcesManager::addSource()
{
    // Only the message thread changes the list, so it can be read here unlocked.
    if (getTotalNumObjects() + 1 > maxObjects || getNumSources() >= maxSources)
        return -1;
    // The source will land at the end of the list, so its future index is the present count.
    auto made = makeSource(getNumSources());
    made->setNumObjects(1);
    int index = -1;
    {
        const KernelEdit edit(kernelLock);
        model.appendSource(std::move(made));
        index = getNumSources() - 1;
        updateEngineSourceLayout(false);
    }
    sourceAdded(index, 1, true);
    notifyStateChanged();
    resendLayout();
    return index;
}

bool SourcesManager::removeSource(int source)
{
    // Only the message thread changes the list, so it can be read here unlocked.
    if (getSource(source) == nullptr)
        return false;
    // Off the lanes while the lanes' rows still find the source at its place;
    // the manager takes the lock for that itself and tells the host after it.
    automation.removeSourceFromLanes(source);
    // Declared outside the locked block, so that the block's end does not destroy the source while
    // the lock is held.
    std::unique_ptr<SourceData> removed;
    {
        const KernelEdit edit(kernelLock);
        removed = model.takeSource(source);
        updateEngineSourceLayout(false);
    }
    // Destroyed unlocked: its parameters take the kernel lock themselves to leave their lanes.
    removed.reset();
    // Carries the index the source had; the sources behind it have already moved down by one.
    sourceRemoved(source);
    notifyStateChanged();
    resendLayout();
    return true;
}

bool SourcesManager::setNumObjects(int source, int count)
{
    {
        const KernelEdit edit(kernelLock);
        auto* s = getSource(source);
        // The limit is shared by all sources. If the others leave room for 6 objects, a count of 6
        // passes and 7 is refused, whatever this source holds now. Zero is allowed. A refusal
        // returns before anything is changed or announced.
        if (s == nullptr || count < 0 || count > maxObjects - countObjectsExcept(source))
            return false;
        s->setNumObjects(count);
        updateEngineSourceLayout(false);
    }
    objectsChanged(true, source);
    resendLayout();
    return true;
}

int SourcesManager::getNumObjects(int source) const
{
    // The listener counts as a single object, so loops over objects work for it too.
    if (source == -1)
        return 1;
    const auto* s = getSource(source);
    return s != nullptr ? s->getNumObjects() : 0;
}

// No source has index -1, so nothing is left out of the sum.
int SourcesManager::getTotalNumObjects() const { return countObjectsExcept(-1); }

int SourcesManager::countObjectsExcept(int source) const
{
    int total = 0;
    for (int i = 0; i < getNumSources(); ++i)
        if (i != source)
            total += getSource(i)->getNumObjects();
    return total;
}

// Numbers the objects through all sources in list order. With 2, 3 and 1 objects, object 2 of
// source 1 is 2 + 2 = 4 and object 0 of source 2 is 5. The result holds until the next change to
// the list or to an object count.
int SourcesManager::getGlobalObjectIndex(int source, int object) const
{
    const auto* s = getSource(source);
    if (s == nullptr || ! s->isValidObject(object))
        return -1;
    return countObjectsBefore(source) + object;
}

// Expects source to be no larger than the number of sources, as the sources before it are used
// without a null check; getGlobalObjectIndex tests this first.
int SourcesManager::countObjectsBefore(int source) const
{
    int total = 0;
    for (int i = 0; i < source; ++i)
        total += getSource(i)->getNumObjects();
    return total;
}

bool SourcesManager::isValidObject(int source, int object) const
{
    const auto* s = getSource(source);
    return s != nullptr && s->isValidObject(object);
}

// Looks at solo alone; mute has no part in it.
bool SourcesManager::anySourceToggleOn() const
{
    for (int i = 0; i < getNumSources(); ++i)
        if (isSourceSoloed(i))
            return true;
    return false;
}

// The callers hold the kernel lock around this and emit sourcesChanged once it is released.
void SourcesManager::setSwitch(AutomatableParameter& parameter, bool on)
{
    parameter.setValue(on ? 1.0f : 0.0f, true, true, false);
}

// Clears solo on all sources under one lock, followed by a single signal instead of one per
// source.
void SourcesManager::resetSourceSwitchA()
{
    {
        const KernelEdit edit(kernelLock);
        for (auto& s : model.sources)
            setSwitch(*s->soloParameter, false);
    }
    sourcesChanged();
}

// The same for mute.
void SourcesManager::resetSourceSwitchB()
{
    {
        const KernelEdit edit(kernelLock);
        for (auto& s : model.sources)
            setSwitch(*s->muteParameter, false);
    }
    sourcesChanged();
}

void SourcesManager::setSourceSolo(int source, bool on)
{
    {
        const KernelEdit edit(kernelLock);
        auto* s = getSource(source);
        // An unknown index leaves the method altogether, so no signal goes out for a change that
        // did not happen.
        if (s == nullptr)
            return;
        setSwitch(*s->soloParameter, on);
    }
    sourcesChanged();
}

void SourcesManager::setSourceMute(int source, bool on)
{
    {
        const KernelEdit edit(kernelLock);
        auto* s = getSource(source);
        if (s == nullptr)
            return;
        setSwitch(*s->muteParameter, on);
    }
    sourcesChanged();
}

bool SourcesManager::isSourceSoloed(int source) const
{
    auto* s = getSource(source);
    return s != nullptr && s->soloParameter->getRawValue() > 0.5f;
}

bool SourcesManager::isSourceMuted(int source) const
{
    auto* s = getSource(source);
    return s != nullptr && s->muteParameter->getRawValue() > 0.5f;
}

juce::String SourcesManager::getSourceName(int source) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->getName() : juce::String();
}

void SourcesManager::setSourceName(int source, const juce::String& name)
{
    if (auto* s = getSource(source))
    {
        s->setName(name);
        resendLayout();
        notifyStateChanged();
    }
}

bool SourcesManager::isSourceSphericalPositioning(int source) const
{
    auto* s = getSource(source);
    return s != nullptr && s->isSphericalPositioning();
}

void SourcesManager::setSourceSphericalPositioning(int source, bool on)
{
    if (auto* s = getSource(source))
    {
        s->setSphericalPositioning(on);
        if (refreshPanner)
            refreshPanner();
        notifyStateChanged();
    }
}

bool SourcesManager::isSourceRelativePositioning(int source) const
{
    auto* s = getSource(source);
    return s != nullptr && s->isRelativePositioning();
}

void SourcesManager::setSourceRelativePositioning(int source, bool on)
{
    if (auto* s = getSource(source))
    {
        // The flag itself moves nothing: SourceData::updateObject reads it the next time it runs,
        // and there it counts in spherical mode only.
        s->setRelativePositioning(on);
        if (refreshPanner)
            refreshPanner();
        notifyStateChanged();
    }
}

void SourcesManager::setSourceSeparate(int source, int level, bool on)
{
    auto* s = getSource(source);
    if (s == nullptr || level < 0 || level >= static_cast<int>(s->separate.size()))
        return;
    s->separate[static_cast<size_t>(level)] = on;
    // Emitted although the dry/wet value is unchanged, because this signal is what leads to
    // pushDryWet.
    dryWetChanged(source);
}

bool SourcesManager::isSourceParameter(int source, const AutomatableParameter* parameter) const
{
    auto* s = getSource(source);
    return s != nullptr && s->ownsParameter(parameter);
}

// The values are in display units: dB, degrees and percent. The middle argument picks the
// parameter in setSourcesLevel.
void SourcesManager::setSourceVolume(int source, float gainDb) { setSourcesLevel({ source }, 0, gainDb); }
void SourcesManager::setSourceSpread(int source, float degrees) { setSourcesLevel({ source }, 1, degrees); }
void SourcesManager::setSourceDryWet(int source, float percent) { setSourcesLevel({ source }, 2, percent); }

// Level 0 is volume, 1 is spread, and any other number is dry/wet. The whole group is written
// under one lock, so the audio thread does not see it half changed. Indices without a source are
// skipped and the rest still apply.
void SourcesManager::setSourcesLevel(const std::vector<int>& indices, int level, float value)
{
    // The object stage reads the levels on the audio thread: written under the lock like positions.
    const KernelEdit edit(kernelLock);
    for (const int source : indices)
        if (auto* s = getSource(source))
        {
            auto& p = level == 0 ? *s->volumeParameter : level == 1 ? *s->spreadParameter : *s->dryWetParameter;
            // These parameters have a single channel, number 0. For spread and dry/wet the write
            // also raises the source's change signal, so the push happens here, under the lock.
            p.setChannelValue(0, value, true, true);
        }
}

std::vector<juce::String> SourcesManager::getObjectNames(int source) const
{
    std::vector<juce::String> names;
    if (auto* s = getSource(source))
        for (int j = 0; j < s->getNumObjects(); ++j)
            names.push_back(s->getObjectName(j));
    return names;
}

void SourcesManager::setObjectName(int source, int object, const juce::String& name)
{
    if (! isValidObject(source, object))
        return;
    getSource(source)->getObjectName(object) = name;
    resendLayout();
    notifyStateChanged();
}

// Returns the flag as it was before this call together with the peak, then marks the peak as read.
// A first element of false therefore means a value not yet fetched. An invalid object answers as
// already read, with a peak of 0. The lock keeps flag and value a matching pair.
std::pair<bool, float> SourcesManager::readObjectPeak(int source, int object)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    if (! isValidObject(source, object))
        return { true, 0.0f };
    auto& o = getSource(source)->getObject(object);
    const std::pair<bool, float> result { o.peakRead, o.peak };
    o.peakRead = true;
    return result;
}

// Axis 0 is X, 1 is Y and anything else falls to Z. For the listener the result is null until
// setUpListenerParameters has run.
AutomatableParameter* SourcesManager::positionParameter(int source, int axis) const
{
    if (source == -1)
        return axis == 0 ? model.listenerX.get() : axis == 1 ? model.listenerY.get() : model.listenerZ.get();
    auto* s = getSource(source);
    if (s == nullptr)
        return nullptr;
    return axis == 0 ? s->xParameter.get() : axis == 1 ? s->yParameter.get() : s->zParameter.get();
}

// The caller must hold the kernel lock. For an object the value is normalised, so 0.5 is the
// middle of the room on that axis. NaN and infinity are dropped before they can reach the stored
// position.
void SourcesManager::setPosition(int source, int object, int axis, float value)
{
    if (! std::isfinite(value))
        return;
    if (source == -1)
    {
        if (auto* p = positionParameter(-1, axis))
            p->setValue(value, true, true, false);
        return;
    }
    if (! isValidObject(source, object))
        return;
    auto* s = getSource(source);
    positionParameter(source, axis)->setChannelValue(object, value, false, true);
    // Only this object's spherical values follow: a whole-source update here
    // would make a group edit quadratic in the source's objects.
    float lx, ly, lz;
    model.getListenerPosition(lx, ly, lz);
    // Forced, so that the angles follow in spherical mode too; otherwise the next updateObject
    // would put the object back where the old angles point.
    s->updateObjectSpherical(object, true, lx, ly, lz);
    objectParameterChanged(source, object);
}

// For callers that already hold the kernel lock: a std::mutex cannot be taken twice by one thread.
// The axis is checked here because positionParameter would treat a bad one as Z.
void SourcesManager::setObjectPositionLocked(int source, int object, int axis, float value)
{
    if (axis >= 0 && axis <= 2)
        setPosition(source, object, axis, value);
}

void SourcesManager::setObjectPositionX(int source, int object, float value)
{
    const KernelEdit edit(kernelLock);
    setPosition(source, object, 0, value);
}

void SourcesManager::setObjectPositionY(int source, int object, float value)
{
    const KernelEdit edit(kernelLock);
    setPosition(source, object, 1, value);
}

// Moves the object along Z, the third axis beside setObjectPositionX and setObjectPositionY.
void SourcesManager::setObjectParameter(int source, int object, float z)
{
    const KernelEdit edit(kernelLock);
    setPosition(source, object, 2, z);
}

// Both axes change under one lock, so the audio thread cannot meet the new X with the old Y. The
// object is announced twice, the first time before Y has moved; the second call leaves the final
// state.
void SourcesManager::setObjectPositionXY(int source, int object, float x, float y)
{
    const KernelEdit edit(kernelLock);
    setPosition(source, object, 0, x);
    setPosition(source, object, 1, y);
}

// The listener has one value per axis and no channels, so the object index is ignored for it. A
// missing parameter, source or object reads as 0, which is also a valid position: callers that
// must tell them apart check isValidObject first.
float SourcesManager::positionValue(int source, int object, int axis, bool mapped, bool clamp) const
{
    auto* p = positionParameter(source, axis);
    if (p == nullptr)
        return 0.0f;
    if (source == -1)
        return p->getValue(mapped, clamp);
    if (! isValidObject(source, object))
        return 0.0f;
    return p->getChannelValue(object, mapped, clamp);
}

float SourcesManager::getObjectPositionValue1(int source, int object, bool mapped, bool clamp) const
{
    return positionValue(source, object, 0, mapped, clamp);
}

float SourcesManager::getObjectPositionValue2(int source, int object, bool mapped, bool clamp) const
{
    return positionValue(source, object, 1, mapped, clamp);
}

float SourcesManager::getObjectPositionValue3(int source, int object, bool mapped, bool clamp) const
{
    return positionValue(source, object, 2, mapped, clamp);
}

juce::Colour SourcesManager::getSourceColour(int source) const
{
    auto* s = getSource(source);
    // An unknown source gives the default colour, which is fully transparent.
    return s != nullptr ? s->colour : juce::Colour();
}

void SourcesManager::setSourceColour(int source, juce::Colour colour)
{
    if (auto* s = getSource(source))
    {
        s->colour = colour;
        if (refreshPanner)
            refreshPanner();
        notifyStateChanged();
    }
}

// The volume in dB, limited to the parameter's range. An unknown source gives 0, the same as unity
// gain.
float SourcesManager::getSourceDisplayValue(int source) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->volumeParameter->getChannelValue(0, true, true) : 0.0f;
}

// Spread, in degrees when mapped and otherwise normalised.
float SourcesManager::getObjectValueA(int source, bool mapped) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->spreadParameter->getChannelValue(0, mapped, true) : 0.0f;
}

// Dry/wet, from -100 to 100 when mapped and otherwise normalised.
float SourcesManager::getObjectValueB(int source, bool mapped) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->dryWetParameter->getChannelValue(0, mapped, true) : 0.0f;
}

namespace
{
// What happens to a normalised value that a move takes out of 0..1: elevation stops at the ends,
// azimuth goes round, and distance is left to run on.
enum class Rule
{
    clamp,
    wrap,
    free
};

float applyRule(float v, Rule rule)
{
    if (rule == Rule::clamp)
        return std::clamp(v, 0.0f, 1.0f);
    // Takes off or adds a single turn: 0.95 + 0.1 = 1.05 becomes 0.05, and 0.05 - 0.1 becomes
    // 0.95. From a value within 0..1 this covers steps of up to one full turn.
    if (rule == Rule::wrap)
    {
        if (v > 1.0f)
            v -= 1.0f;
        else if (v < 0.0f)
            v += 1.0f;
    }
    return v;
}

// Reads the value unclamped, so a distance already outside the range goes on from where it is.
// After the write, updateObject derives X, Y, Z from the new angles and distance.
void moveComponent(SourceData& s, AutomatableParameter& p, int object, float delta, Rule rule)
{
    const float v = applyRule(p.getChannelValue(object, false, false) + delta, rule);
    p.setChannelValue(object, v, false, true);
    s.updateObject(object);
}
} // namespace

// The caller holds the kernel lock. The delta is normalised: 0.25 on azimuth is 90 degrees, from
// 0.5 (ahead) to 0.75 (-90), and on distance it is half the room diagonal. Component 0 is azimuth,
// 1 elevation, and anything else distance.
void SourcesManager::moveObjectComponentLocked(int source, int object, int component, float delta)
{
    if (! isValidObject(source, object) || ! std::isfinite(delta))
        return;
    auto* s = getSource(source);
    if (component == 0)
        moveComponent(*s, *s->azimuthParameter, object, delta, Rule::wrap);
    else if (component == 1)
        moveComponent(*s, *s->elevationParameter, object, delta, Rule::clamp);
    else
        moveComponent(*s, *s->distanceParameter, object, delta, Rule::free);
    // Sent after the move has updated X, Y, Z, so that the push finds the new place.
    objectParameterChanged(source, object);
}

// Moves the elevation by delta; it does not set an absolute value.
void SourcesManager::setObjectPositionComponent(int source, int object, float delta)
{
    const KernelEdit edit(kernelLock);
    moveObjectComponentLocked(source, object, 1, delta);
}

// Moves the azimuth by delta, going round past the ends.
void SourcesManager::moveObjectPositionComponent(int source, int object, float delta)
{
    const KernelEdit edit(kernelLock);
    moveObjectComponentLocked(source, object, 0, delta);
}

void SourcesManager::moveObjectDistance(int source, int object, float delta)
{
    const KernelEdit edit(kernelLock);
    moveObjectComponentLocked(source, object, 2, delta);
}

// The flag chooses clamping here and the result is normalised, whereas the flag of
// getObjectElevationValue chooses degrees and its result is always clamped.
float SourcesManager::getObjectAzimuthValue(int source, int object, bool clamp) const
{
    return isValidObject(source, object) ? getSource(source)->azimuthParameter->getChannelValue(object, false, clamp)
                                         : 0.0f;
}

float SourcesManager::getObjectElevationValue(int source, int object, bool mapped) const
{
    return isValidObject(source, object)
               ? getSource(source)->elevationParameter->getChannelValue(object, mapped, true)
               : 0.0f;
}

// Normalised: 0.5 is the listener's place and values below it are negative distances.
float SourcesManager::getObjectDistanceValue(int source, int object) const
{
    return isValidObject(source, object) ? getSource(source)->distanceParameter->getChannelValue(object, false, true)
                                         : 0.0f;
}

// Yaw; it reads as 0 until the listener's parameters have been created. Pitch and roll below do
// the same.
float SourcesManager::getListenerValue1(bool mapped) const
{
    return model.listenerYaw ? model.listenerYaw->getValue(mapped, true) : 0.0f;
}

float SourcesManager::getListenerValue2(bool mapped) const
{
    return model.listenerPitch ? model.listenerPitch->getValue(mapped, true) : 0.0f;
}

float SourcesManager::getListenerValue3() const
{
    return model.listenerRoll ? model.listenerRoll->getValue(true, true) : 0.0f;
}

void SourcesManager::setListenerOrientation(AutomatableParameter* p, float degrees)
{
    if (p == nullptr || ! std::isfinite(degrees))
        return;
    {
        // The turn moves the listener-relative sources' objects, which the audio thread reads.
        const KernelEdit edit(kernelLock);
        p->setValue(degrees, true, true, true);
    }
    // Sent once the block above has released the lock, since this signal is forbidden under it.
    listenerOrientationChanged();
}

void SourcesManager::setListenerValue1(float degrees) { setListenerOrientation(model.listenerYaw.get(), degrees); }
void SourcesManager::setListenerValue2(float degrees) { setListenerOrientation(model.listenerPitch.get(), degrees); }
void SourcesManager::setListenerValue3(float degrees) { setListenerOrientation(model.listenerRoll.get(), degrees); }

// Uses the same geometry as SourceData::updateObjectSpherical, for any point and listener place
// given. With negate the distance turns negative and the angles point the opposite way. With raw
// the results are metres and degrees.
void SourcesManager::toSphericalRelativeToListener(float x, float y, float z, float& azimuth, float& elevation,
                                                   float& distance, bool negate, bool raw, float lx, float ly,
                                                   float lz) const
{
    constexpr float pi = 3.1415926536f;
    const float dx = x - lx, dy = y - ly, dz = z - lz;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (negate)
        distance = -distance;
    // At zero or non-finite distance the angles are not written, so the caller's own values stay
    // in azimuth and elevation and should be set beforehand.
    if (distance != 0.0f && std::isfinite(distance))
    {
        elevation = std::asin(std::clamp(dz / distance, -1.0f, 1.0f)) * 180.0f / pi;
        azimuth = -std::atan2(dx, dy) * 180.0f / pi;
        if (negate)
            azimuth += 180.0f;
        if (azimuth > 180.0f)
            azimuth -= 360.0f;
    }
    if (raw)
        return;
    // These scales differ from those of the source's parameters, so the results cannot be written
    // into their channels. With a 10 m diagonal, 5 m gives 1.0 here and 0.75 there; azimuth 90
    // gives 0.75 here and 0.25 there; elevation 90 gives 1.0 here and 0.75 there. A room without
    // size yields 0.5 for the distance instead of a division by zero.
    const float diagonal = model.getRoomDiagonal();
    distance = diagonal > 0.0f ? distance / diagonal + 0.5f : 0.5f;
    elevation = elevation / 180.0f + 0.5f;
    azimuth = azimuth / 360.0f + 0.5f;
}

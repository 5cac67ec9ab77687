#include "plugin/model/SourcesManager.h"

#include "link/ConnectionManager.h"
#include "plugin/model/AutomationManager.h"
#include "reverb/engine/QRT3DReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int engineDryWetKind = 3;
constexpr int engineSpreadKind = 4;
constexpr int engineSourceCountParameter = 29;
} // namespace

SourcesManager::SourcesManager(AutomationManager& automationManager, QRT3DReverb& reverbEngine, std::mutex& lock,
                               RoomControls* reverb, KZ::PluginStateHandler* stateHandler)
    : KZ::PluginStateDataSource(stateHandler),
      automation(automationManager),
      engine(reverbEngine),
      kernelLock(lock),
      model(automationManager, reverbEngine, reverb)
{
    model.objectParameterChanged.connect(this, [this](int s, int o) { objectParameterChanged(s, o); });
    model.dryWetChanged.connect(this, [this](int s) { dryWetChanged(s); });
    model.spreadChanged.connect(this, [this](int s) { spreadChanged(s); });

    dryWetChanged.connect(this, [this](int s) { pushDryWet(s); });
    spreadChanged.connect(this, [this](int s) { pushSpread(s); });
    objectParameterChanged.connect(this, [this](int s, int o) { pushObjectPosition(s, o); });
    // Global object indices move with every structural change.
    sourceAdded.connect(this, [this](int, int, bool lockFlag) {
        if (! restoringState)
            updateEngineSourceLayout(lockFlag);
    });
    sourceRemoved.connect(this, [this](int) { updateEngineSourceLayout(false); });
    objectsChanged.connect(this, [this](bool lockFlag, int) { updateEngineSourceLayout(lockFlag); });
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
    model.createListenerParameters();
    for (auto* p : { model.listenerYaw.get(), model.listenerPitch.get(), model.listenerRoll.get() })
        p->parameterChanged.connect(this, [this](AutomatableParameter*) { listenerOrientationChanged(); });
}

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

std::unique_ptr<SourceData> SourcesManager::makeSource(int place)
{
    auto made = model.createSource(place);
    auto* source = made.get();
    // A loaded layout file changes the count within the object limit.
    source->formatHandler.applyObjectCount = [this, source](int count) {
        return setNumObjects(model.indexOfSource(source), count);
    };
    // After the source's own reaction has moved the objects.
    source->formatHandler.layoutChanged.connect(this, [this, source] {
        pushSourcePositions(model.indexOfSource(source));
    });
    return made;
}

void SourcesManager::pushSourcePositions(int source)
{
    if (auto* s = getSource(source))
        for (int j = 0; j < s->getNumObjects(); ++j)
            objectParameterChanged(source, j);
}

int SourcesManager::addSource()
{
    // Only the message thread changes the list, so it can be read here unlocked.
    if (getTotalNumObjects() + 1 > maxObjects || getNumSources() >= maxSources)
        return -1;
    auto made = makeSource(getNumSources());
    made->setNumObjects(1);
    int index = -1;
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        model.appendSource(std::move(made));
        index = getNumSources() - 1;
    }
    sourceAdded(index, 1, true);
    refreshSourceRendering();
    notifyStateChanged();
    resendLayout();
    return index;
}

bool SourcesManager::removeSource(int source)
{
    std::unique_ptr<SourceData> removed;
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        if (getSource(source) == nullptr)
            return false;
        automation.removeSourceFromLanes(source, true);
        removed = model.takeSource(source);
        sourceRemoved(source);
        refreshSourceRendering();
    }
    // Destroyed unlocked: its parameters take the kernel lock themselves to leave their lanes.
    removed.reset();
    notifyStateChanged();
    resendLayout();
    return true;
}

bool SourcesManager::setNumObjects(int source, int count)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    auto* s = getSource(source);
    if (s == nullptr || count < 0 || count > maxObjects - countObjectsExcept(source))
        return false;
    s->setNumObjects(count);
    objectsChanged(false, source);
    refreshSourceRendering();
    resendLayout();
    return true;
}

int SourcesManager::getNumObjects(int source) const
{
    if (source == -1)
        return 1;
    const auto* s = getSource(source);
    return s != nullptr ? s->getNumObjects() : 0;
}

int SourcesManager::getTotalNumObjects() const { return countObjectsExcept(-1); }

int SourcesManager::countObjectsExcept(int source) const
{
    int total = 0;
    for (int i = 0; i < getNumSources(); ++i)
        if (i != source)
            total += getSource(i)->getNumObjects();
    return total;
}

int SourcesManager::getGlobalObjectIndex(int source, int object) const
{
    const auto* s = getSource(source);
    if (s == nullptr || ! s->isValidObject(object))
        return -1;
    return countObjectsBefore(source) + object;
}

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

int SourcesManager::inputCount() const
{
    return getNumInputChannels ? std::max(0, getNumInputChannels()) : 0;
}

bool SourcesManager::setObjectInputChannel(int source, int object, int channel)
{
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        if (! isValidObject(source, object) || channel < -1 || channel >= inputCount())
            return false;
        getSource(source)->getObject(object).inputChannel = channel;
    }
    sourcesChanged();
    refreshSourceRendering();
    notifyStateChanged();
    return true;
}

juce::BigInteger SourcesManager::getFreeInputChannels(int source)
{
    const int count = inputCount();
    juce::BigInteger free;
    if (count > 0)
        free.setRange(0, count, true);
    for (int i = 0; i < getNumSources(); ++i)
    {
        auto* s = getSource(i);
        for (int j = 0; j < s->getNumObjects(); ++j)
        {
            int& c = s->getObject(j).inputChannel;
            if (c >= count)
                c = -1; // left over from a larger input layout
            else if (c >= 0 && i != source)
                free.clearBit(c);
        }
    }
    return free;
}

void SourcesManager::autoAssignLocked(int source)
{
    auto* s = getSource(source);
    if (s == nullptr || s->getNumObjects() == 0)
        return;
    int start = s->getObject(0).inputChannel;
    for (int j = 0; j < s->getNumObjects(); ++j)
        s->getObject(j).inputChannel = -1;
    const auto free = getFreeInputChannels(source);
    if (start < 0)
    {
        start = free.findNextSetBit(0);
        if (start < 0)
            return;
    }
    const int count = inputCount();
    int skip = 0;
    for (int j = 0; j < s->getNumObjects() && start + j < count && free[start + j]; ++j)
    {
        // With one input bus the LFE channels are passed over.
        if (getInputChannelTypeName && getInputChannelTypeName(start + j + skip).contains("LFE"))
            ++skip;
        s->getObject(j).inputChannel = start + j + skip;
    }
}

void SourcesManager::autoAssignInputChannels(int source)
{
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        if (getSource(source) == nullptr)
            return;
        autoAssignLocked(source);
    }
    sourcesChanged();
    notifyStateChanged();
}

void SourcesManager::reassignAllInputChannels()
{
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        for (int i = 0; i < getNumSources(); ++i)
            for (int j = 0; j < getSource(i)->getNumObjects(); ++j)
                getSource(i)->getObject(j).inputChannel = -1;
        for (int i = 0; i < getNumSources(); ++i)
            autoAssignLocked(i);
    }
    sourcesChanged();
    notifyStateChanged();
}

std::vector<int> SourcesManager::getObjectChannelList(int source) const
{
    std::vector<int> channels;
    if (auto* s = getSource(source))
        for (int j = 0; j < s->getNumObjects(); ++j)
            channels.push_back(s->getObject(j).inputChannel);
    return channels;
}

bool SourcesManager::anySourceToggleOn() const
{
    for (int i = 0; i < getNumSources(); ++i)
        if (isSourceSoloed(i))
            return true;
    return false;
}

void SourcesManager::setSwitch(AutomatableParameter& parameter, bool on)
{
    parameter.setValue(on ? 1.0f : 0.0f, true, true, false);
}

void SourcesManager::resetSourceSwitchA()
{
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        for (auto& s : model.sources)
            setSwitch(*s->soloParameter, false);
    }
    sourcesChanged();
}

void SourcesManager::resetSourceSwitchB()
{
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        for (auto& s : model.sources)
            setSwitch(*s->muteParameter, false);
    }
    sourcesChanged();
}

void SourcesManager::setSourceSolo(int source, bool on)
{
    {
        std::lock_guard<std::mutex> guard(kernelLock);
        auto* s = getSource(source);
        if (s == nullptr)
            return;
        setSwitch(*s->soloParameter, on);
    }
    sourcesChanged();
}

void SourcesManager::setSourceMute(int source, bool on)
{
    {
        std::lock_guard<std::mutex> guard(kernelLock);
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
    dryWetChanged(source);
}

bool SourcesManager::isSourceParameter(int source, const AutomatableParameter* parameter) const
{
    auto* s = getSource(source);
    return s != nullptr && s->ownsParameter(parameter);
}

void SourcesManager::setSourceVolume(int source, float gainDb)
{
    if (auto* s = getSource(source))
        s->volumeParameter->setChannelValue(0, gainDb, true, true);
}

void SourcesManager::setSourceSpread(int source, float degrees)
{
    if (auto* s = getSource(source))
        s->spreadParameter->setChannelValue(0, degrees, true, true);
}

void SourcesManager::setSourceDryWet(int source, float percent)
{
    if (auto* s = getSource(source))
        s->dryWetParameter->setChannelValue(0, percent, true, true);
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
    if (isValidObject(source, object))
        getSource(source)->getObjectName(object) = name;
}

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

AutomatableParameter* SourcesManager::positionParameter(int source, int axis) const
{
    if (source == -1)
        return axis == 0 ? model.listenerX.get() : axis == 1 ? model.listenerY.get() : model.listenerZ.get();
    auto* s = getSource(source);
    if (s == nullptr)
        return nullptr;
    return axis == 0 ? s->xParameter.get() : axis == 1 ? s->yParameter.get() : s->zParameter.get();
}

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
    s->updateObjects(true);
    objectParameterChanged(source, object);
}

void SourcesManager::setObjectPositionX(int source, int object, float value)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    setPosition(source, object, 0, value);
}

void SourcesManager::setObjectPositionY(int source, int object, float value)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    setPosition(source, object, 1, value);
}

void SourcesManager::setObjectParameter(int source, int object, float z)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    setPosition(source, object, 2, z);
}

void SourcesManager::setObjectPositionXY(int source, int object, float x, float y)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    setPosition(source, object, 0, x);
    setPosition(source, object, 1, y);
}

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

void SourcesManager::refreshSourceRendering()
{
    for (int i = 0; i < getNumSources(); ++i)
    {
        dryWetChanged(i);
        spreadChanged(i);
    }
}

void SourcesManager::updateEngineSourceLayout(bool lock)
{
    std::unique_lock<std::mutex> guard(kernelLock, std::defer_lock);
    if (lock)
        guard.lock();
    const int total = std::min(getTotalNumObjects(), QRT3DReverb::getMaxChannels());
    // The count first: the position push skips objects beyond it.
    engine.setRoomParameter(engineSourceCountParameter, static_cast<double>(std::max(total, 1)));
    for (int i = 0; i < getNumSources(); ++i)
        pushSourcePositions(i);
    refreshSourceRendering();
}

bool SourcesManager::isSeparated(SourceData& s)
{
    const int level = getSelectedRenderLevel ? getSelectedRenderLevel() : 0;
    if (level < 1 || level > 3 || ! s.separate[static_cast<size_t>(level - 1)])
        return false;
    // Only a running hand-over takes the dry part; otherwise it would be lost.
    return isMpeghSwitchedOn && isMpeghSwitchedOn();
}

void SourcesManager::pushDryWet(int source)
{
    auto* s = getSource(source);
    if (s == nullptr)
        return;
    const float d = isSeparated(*s) ? 1.0f : s->dryWetParameter->getChannelValue(0, false, true);
    const int first = countObjectsBefore(source);
    for (int j = 0; j < s->getNumObjects(); ++j)
    {
        const int g = first + j;
        if (g >= QRT3DReverb::getMaxChannels())
            return; // a larger index would land on another parameter kind
        engine.setSourceParameter(g, engineDryWetKind,
                                  QRT3DReverb::convertFrom0to1(QRT3DReverb::getSourceParameterIndex(engineDryWetKind, g), d));
    }
}

void SourcesManager::pushSpread(int source)
{
    auto* s = getSource(source);
    if (s == nullptr)
        return;
    const int first = countObjectsBefore(source);
    const bool separated = isSeparated(*s);
    const float v = s->spreadParameter->getChannelValue(0, false, true);
    for (int j = 0; j < s->getNumObjects(); ++j)
    {
        const int g = first + j;
        if (g >= QRT3DReverb::getMaxChannels())
            return;
        const double plain = separated
                                 ? 0.0
                                 : QRT3DReverb::convertFrom0to1(QRT3DReverb::getSourceParameterIndex(engineSpreadKind, g), v);
        engine.setSourceParameter(g, engineSpreadKind, plain);
    }
}

void SourcesManager::pushObjectPosition(int source, int object)
{
    if (source == -1)
    {
        if (model.listenerX == nullptr)
            return;
        engine.setListenerParameter(0, model.listenerX->getValue(false, true));
        engine.setListenerParameter(1, model.listenerY->getValue(false, true));
        engine.setListenerParameter(2, model.listenerZ->getValue(false, true));
        for (int i = 0; i < getNumSources(); ++i)
            if (getSource(i)->isSphericalPositioning())
                for (int j = 0; j < getSource(i)->getNumObjects(); ++j)
                    objectParameterChanged(i, j);
        return;
    }
    const int g = getGlobalObjectIndex(source, object);
    const double engineSources = engine.getRoomParameter(engineSourceCountParameter);
    if (g < 0 || g >= QRT3DReverb::getMaxChannels() || ! std::isfinite(engineSources) || g >= engineSources)
        return;
    auto* s = getSource(source);
    engine.setSourceParameter(g, 0, s->xParameter->getChannelValue(object, false, true));
    engine.setSourceParameter(g, 1, s->yParameter->getChannelValue(object, false, true));
    engine.setSourceParameter(g, 2, s->zParameter->getChannelValue(object, false, true));
}

juce::Colour SourcesManager::getSourceColour(int source) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->colour : juce::Colour();
}

void SourcesManager::setSourceColour(int source, juce::Colour colour)
{
    if (auto* s = getSource(source))
    {
        s->colour = colour;
        if (refreshPanner)
            refreshPanner();
    }
}

float SourcesManager::getSourceDisplayValue(int source) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->volumeParameter->getChannelValue(0, true, true) : 0.0f;
}

float SourcesManager::getObjectValueA(int source, bool mapped) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->spreadParameter->getChannelValue(0, mapped, true) : 0.0f;
}

float SourcesManager::getObjectValueB(int source, bool mapped) const
{
    auto* s = getSource(source);
    return s != nullptr ? s->dryWetParameter->getChannelValue(0, mapped, true) : 0.0f;
}

namespace
{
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
    if (rule == Rule::wrap)
    {
        if (v > 1.0f)
            v -= 1.0f;
        else if (v < 0.0f)
            v += 1.0f;
    }
    return v;
}

void moveComponent(SourceData& s, AutomatableParameter& p, int object, float delta, Rule rule)
{
    const float v = applyRule(p.getChannelValue(object, false, false) + delta, rule);
    p.setChannelValue(object, v, false, true);
    s.updateObject(object);
}
} // namespace

void SourcesManager::setObjectPositionComponent(int source, int object, float delta)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    if (! isValidObject(source, object) || ! std::isfinite(delta))
        return;
    auto* s = getSource(source);
    moveComponent(*s, *s->elevationParameter, object, delta, Rule::clamp);
    objectParameterChanged(source, object);
}

void SourcesManager::moveObjectPositionComponent(int source, int object, float delta)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    if (! isValidObject(source, object) || ! std::isfinite(delta))
        return;
    auto* s = getSource(source);
    moveComponent(*s, *s->azimuthParameter, object, delta, Rule::wrap);
    objectParameterChanged(source, object);
}

void SourcesManager::moveObjectDistance(int source, int object, float delta)
{
    std::lock_guard<std::mutex> guard(kernelLock);
    if (! isValidObject(source, object) || ! std::isfinite(delta))
        return;
    auto* s = getSource(source);
    moveComponent(*s, *s->distanceParameter, object, delta, Rule::free);
    objectParameterChanged(source, object);
}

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

float SourcesManager::getObjectDistanceValue(int source, int object) const
{
    return isValidObject(source, object) ? getSource(source)->distanceParameter->getChannelValue(object, false, true)
                                         : 0.0f;
}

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

void SourcesManager::setListenerValue1(float degrees)
{
    if (model.listenerYaw && std::isfinite(degrees))
        model.listenerYaw->setValue(degrees, true, true, true);
}

void SourcesManager::setListenerValue2(float degrees)
{
    if (model.listenerPitch && std::isfinite(degrees))
        model.listenerPitch->setValue(degrees, true, true, true);
}

void SourcesManager::setListenerValue3(float degrees)
{
    if (model.listenerRoll && std::isfinite(degrees))
        model.listenerRoll->setValue(degrees, true, true, true);
}

void SourcesManager::toSphericalRelativeToListener(float x, float y, float z, float& azimuth, float& elevation,
                                                   float& distance, bool negate, bool raw, float lx, float ly,
                                                   float lz) const
{
    constexpr float pi = 3.1415926536f;
    const float dx = x - lx, dy = y - ly, dz = z - lz;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (negate)
        distance = -distance;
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
    const float diagonal = model.getRoomDiagonal();
    distance = diagonal > 0.0f ? distance / diagonal + 0.5f : 0.5f;
    elevation = elevation / 180.0f + 0.5f;
    azimuth = azimuth / 360.0f + 0.5f;
}

void SourcesManager::loadSourcesLayout(const juce::XmlElement* layout, bool lock)
{
    if (layout == nullptr)
    {
        auto* first = getSource(0);
        if (first == nullptr)
            return;
        auto* presets = first->formatHandler.getPresetHandler();
        const auto file = first->formatHandler.getCurrentFile();
        reloadingLayout = ! lock;
        if (file.existsAsFile())
        {
            if (presets != nullptr && file.getFullPathName() == presets->getCurrentPresetPath())
                presets->loadPreset(file);
            else
                first->formatHandler.loadFile(file);
        }
        reloadingLayout = false;
        return;
    }

    auto made = makeSource(0);
    std::vector<std::unique_ptr<SourceData>> previous;
    {
        std::unique_lock<std::mutex> guard(kernelLock, std::defer_lock);
        if (lock)
            guard.lock();
        previous.swap(model.sources);
        auto* s = model.appendSource(std::move(made));
        for (auto* p : { model.listenerX.get(), model.listenerY.get(), model.listenerZ.get() })
            if (p != nullptr)
                p->setValue(0.45f, true, true, false);

        // A damaged count reads as none, a huge one as the object limit.
        const auto announced = layout->getStringAttribute("numChannels", "0").trim().getLargeIntValue();
        const int n = static_cast<int>(std::clamp<juce::int64>(announced, 0, maxObjects));
        const float distance = FormatHandler::distanceFactor
                               * std::min({ model.getRoomWidth(), model.getRoomLength(), model.getRoomHeight() });
        s->setNumObjects(n);
        for (int t = 0; t < n; ++t)
        {
            const auto* child = layout->getChildByName("C" + juce::String(t));
            const auto finite = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
            const float az = child != nullptr ? finite(child->getDoubleAttribute("azimuth")) : 0.0f;
            const float el = child != nullptr ? finite(child->getDoubleAttribute("elevation")) : 0.0f;
            s->azimuthParameter->setChannelValue(t, az, true, true);
            s->elevationParameter->setChannelValue(t, el, true, true);
            s->distanceParameter->setChannelValue(t, distance, true, true);
            auto& object = s->getObject(t);
            object.inputChannel = child != nullptr && child->getBoolAttribute("active") ? t : -1;
            object.name = child != nullptr ? child->getStringAttribute("name") : juce::String();
        }
        s->updateAllObjects();
    }
    previous.clear();
    objectsChanged(false, -1);
    refreshSourceRendering();
    resendLayout();
}

bool SourcesManager::restoreFromPreset(juce::XmlElement& element)
{
    const auto announced = element.getStringAttribute("numChannels", "0").trim().getLargeIntValue();
    if (announced == 0)
        return true;
    // A negative count can only be damage: the sources stay as they are.
    if (announced < 0)
        return false;
    loadSourcesLayout(&element, ! reloadingLayout);
    return true;
}

void SourcesManager::connectToLink(ConnectionManager& link)
{
    getSends = [&link] {
        std::vector<SendInfo> sends;
        for (const auto& c : link.getClients())
            sends.push_back({ c.uid, c.instanceName,
                              c.groups.empty() ? 0 : static_cast<int>(c.groups.front().objects.size()) });
        return sends;
    };
    announceSendName = [&link](juce::int64 id, const juce::String& name) { link.instanceNameChanged(id, name); };
    link.configurationChanged.connect(this, [this](int x) { handleSendConfigChanged(x); });
    link.instanceNameChanged.connect(this,
                                     [this](std::int64_t id, const juce::String& n) { handleSendNameChanged(id, n); });
    link.clientRemoved.connect(this, [this](std::int64_t id) { handleSendRemoved(id); });
}

bool SourcesManager::setSourceSendConnection(int source, int sendIndex)
{
    auto* s = getSource(source);
    if (s == nullptr)
        return false;
    bool bound = true;
    if (sendIndex == 0)
        s->inputUID = 0;
    else
    {
        const auto sends = getSends ? getSends() : std::vector<SendInfo>();
        if (sendIndex < 0 || sendIndex > static_cast<int>(sends.size())
            || sends[static_cast<size_t>(sendIndex - 1)].numObjects > maxObjects - countObjectsExcept(source))
        {
            s->inputUID = 0;
            bound = false;
        }
        else
        {
            const auto& send = sends[static_cast<size_t>(sendIndex - 1)];
            s->inputUID = send.id;
            if (send.id > 0)
            {
                {
                    std::lock_guard<std::mutex> guard(kernelLock);
                    for (int j = 0; j < s->getNumObjects(); ++j)
                        s->getObject(j).inputChannel = -1;
                }
                if (s->getNumObjects() > 0)
                    setObjectInputChannel(source, 0, -1);
                // Before the send has announced a group its count is left as it is.
                if (send.numObjects > 0)
                    setNumObjects(source, send.numObjects);
                s->setName(send.name);
                resendLayout();
                if (announceSendName)
                    announceSendName(send.id, send.name);
                else
                    handleSendNameChanged(send.id, send.name);
            }
        }
    }
    sourceConnectionChanged(source);
    notifyStateChanged();
    return bound;
}

int SourcesManager::getSourceSendIndex(int source) const
{
    auto* s = getSource(source);
    if (s == nullptr || s->inputUID == 0 || ! getSends)
        return 0;
    const auto sends = getSends();
    for (size_t i = 0; i < sends.size(); ++i)
        if (sends[i].id == s->inputUID)
            return static_cast<int>(i) + 1;
    return 0;
}

bool SourcesManager::isSendBound(juce::int64 sendId) const
{
    for (const auto& s : model.sources)
        if (s->inputUID == sendId)
            return true;
    return false;
}

void SourcesManager::handleSendConfigChanged(int listIndex)
{
    const auto sends = getSends ? getSends() : std::vector<SendInfo>();
    if (listIndex < 0 || listIndex >= static_cast<int>(sends.size()))
        return;
    const auto& send = sends[static_cast<size_t>(listIndex)];
    bool over = false, any = false;
    for (int i = 0; i < getNumSources(); ++i)
    {
        auto* s = getSource(i);
        if (s->inputUID <= 0 || s->inputUID != send.id)
            continue;
        any = true;
        const int total = send.numObjects + countObjectsExcept(i);
        if (total <= maxObjects)
            setSourceSendConnection(i, listIndex + 1);
        else
        {
            setSourceSendConnection(i, 0);
            over = true;
        }
    }
    if (! any || ! postWarning)
        return;
    if (over)
        postWarning("overChannels",
                    juce::StringArray { "The channel count of at least one Send plugin has increased",
                                        "causing the number of objects in this plugin to exceed",
                                        "the maximum (" + juce::String(maxObjects) + "). Therefore the input",
                                        "of at least one source has been changed to the plugins",
                                        "audio input. Check your sources to see what has been changed." });
    else
        postWarning("overChannels", {});
}

void SourcesManager::handleSendNameChanged(juce::int64 sendId, const juce::String& name)
{
    for (auto& s : model.sources)
        if (sendId != 0 && s->inputUID == sendId)
            s->setName(name);
}

void SourcesManager::handleSendRemoved(juce::int64 sendId)
{
    for (auto& s : model.sources)
        if (s->inputUID == sendId)
            s->inputUID = 0;
}

namespace
{
// The hand-over's dry/wet law: 0 dB at 1, -30 dB at 0.02, fading linearly to nothing below.
float dryWetLaw(float x) noexcept
{
    if (x > 0.02f)
        return std::pow(10.0f, -30.0f * (1.0f - (x - 0.02f) / 0.98f) / 20.0f);
    return std::pow(10.0f, -1.5f) * x / 0.02f;
}

constexpr float speedOfSound = 343.0f;
constexpr int engineDirectDelayRoomParameter = 11;
constexpr int engineDryFallOffRoomParameter = 12;
} // namespace

void SourcesManager::updatePeak(SourceObject& object, float measured) noexcept
{
    const float start = object.peakRead ? 0.0f : object.peak;
    object.peak = std::max(start, measured);
    object.peakRead = false;
}

void SourcesManager::processObjects(const float* const* inputs, int numInputs, const AudioChunk& chunk)
{
    const int n = std::clamp(chunk.numSamples, 0, KZ::AudioKernelCommons::maxChunkSamples);
    const int total = std::min(getTotalNumObjects(), maxObjects);
    std::fill(objectBlocks.begin(), objectBlocks.begin() + static_cast<std::ptrdiff_t>(n) * std::max(total, 1), 0.0f);
    if (n == 0)
        return;
    const bool anySoloed = anySourceToggleOn();
    float* gains = gainBlock.data();

    // Read once a block for the sources handed to the MPEG-H program on their own.
    const int level = chunk.renderLevel;
    const bool handOverOn = level >= 1 && level <= 3 && chunk.handOverActive;
    float distanceGainDb = 0.0f;
    bool delayOn = false;
    float lx = 0.0f, ly = 0.0f, lz = 0.0f;
    if (handOverOn)
    {
        auto* reverb = model.getReverb();
        const auto* gainDry = reverb != nullptr ? reverb->getDistanceGainDryParameter() : nullptr;
        const auto* delay = reverb != nullptr ? reverb->getDistanceDelayParameter() : nullptr;
        distanceGainDb = gainDry != nullptr
                             ? gainDry->getValue(true, true)
                             : static_cast<float>(engine.getRoomParameter(engineDryFallOffRoomParameter));
        delayOn = (delay != nullptr ? delay->getValue(true, true)
                                    : static_cast<float>(engine.getRoomParameter(engineDirectDelayRoomParameter)))
                  > 0.5f;
        model.getListenerPosition(lx, ly, lz);
    }

    int g = 0;
    for (int k = 0; k < getNumSources() && g < total; ++k)
    {
        auto* s = getSource(k);
        if (s->getNumObjects() == 0)
            continue;
        const bool audible = (! anySoloed || s->soloParameter->getRawValue() > 0.5f)
                             && s->muteParameter->getRawValue() <= 0.5f;
        const float volumeDb = s->volumeParameter->getChannelValue(0, true, true);
        const float gain = audible ? std::pow(10.0f, volumeDb / 20.0f) : 0.0f;

        if (handOverOn && s->separate[static_cast<size_t>(level - 1)])
        {
            g = processSeparatedSource(k, *s, g, total, gain, inputs, numInputs, n, distanceGainDb, delayOn, lx, ly, lz);
            continue;
        }

        // The first object's dry ramp is the whole source's gain ramp.
        auto& ramp = s->getObjectDryRamp(0);
        if (ramp.getSampleRate() != sampleRate)
            ramp.setSampleRate(sampleRate);
        if (ramp.getTarget() != gain)
            ramp.setTarget(gain, rampSeconds);
        ramp.fill(gains, n);

        for (int j = 0; j < s->getNumObjects() && g < total; ++j, ++g)
        {
            float* block = objectBlocks.data() + static_cast<std::ptrdiff_t>(g) * n;
            auto& object = s->getObject(j);
            if (s->inputUID == 0)
            {
                const int c = object.inputChannel;
                if (c < 0)
                {
                    object.peak = 0.0f;
                    continue;
                }
                if (c < numInputs && inputs != nullptr && inputs[c] != nullptr)
                    for (int i = 0; i < n; ++i)
                        block[i] = inputs[c][i] * gains[i];
            }
            else if (sendAudio != nullptr)
            {
                sendAudio->readSendAudio(s->inputUID, j, block, n);
                for (int i = 0; i < n; ++i)
                    block[i] *= gains[i];
            }

            float peak = 0.0f;
            for (int i = 0; i < n; ++i)
                peak = std::max(peak, std::abs(block[i]));
            updatePeak(object, peak);
        }
    }
}

int SourcesManager::processSeparatedSource(int k, SourceData& s, int g, int total, float gain,
                                           const float* const* inputs, int numInputs, int n, float distanceGainDb,
                                           bool delayOn, float lx, float ly, float lz) noexcept
{
    // Only the wet part enters the reverb; the dry part, with distance gain
    // and delay, goes to the authoring program with the object's position.
    const float r = s.dryWetParameter->getChannelValue(0, false, true);
    const float dryGain = dryWetLaw(std::min(1.0f, 2.0f * (1.0f - r)));
    const float wetGain = dryWetLaw(std::min(1.0f, 2.0f * r));
    float* gains = gainBlock.data();
    float* scratch = objectScratch.data();

    for (int j = 0; j < s.getNumObjects() && g < total; ++j, ++g)
    {
        float* block = objectBlocks.data() + static_cast<std::ptrdiff_t>(g) * n;
        auto& object = s.getObject(j);
        for (auto* ramp : { object.wetRamp.get(), object.dryRamp.get(), object.delayRamp.get() })
            if (ramp->getSampleRate() != sampleRate)
                ramp->setSampleRate(sampleRate);

        const float x = s.xParameter->getChannelValue(j, true, true);
        const float y = s.yParameter->getChannelValue(j, true, true);
        const float z = s.zParameter->getChannelValue(j, true, true);
        const float d = std::sqrt((x - lx) * (x - lx) + (y - ly) * (y - ly) + (z - lz) * (z - lz));
        const float distanceGain = d > 1.0f ? std::pow(10.0f, distanceGainDb * std::log2(d) / 20.0f) : 1.0f;

        if (object.wetRamp->getTarget() != wetGain * gain)
            object.wetRamp->setTarget(wetGain * gain, rampSeconds);
        object.wetRamp->fill(gains, n);

        const int c = s.inputUID == 0 ? object.inputChannel : -1;
        if (s.inputUID == 0 && c < 0)
        {
            object.peak = 0.0f;
            continue;
        }
        std::fill(scratch, scratch + n, 0.0f);
        if (s.inputUID == 0)
        {
            if (c < numInputs && inputs != nullptr && inputs[c] != nullptr)
                std::copy(inputs[c], inputs[c] + n, scratch);
        }
        else if (sendAudio != nullptr)
            sendAudio->readSendAudio(s.inputUID, j, scratch, n);
        // A plug-in input beyond the inputs leaves the object silent.
        if (s.inputUID == 0 && c >= numInputs)
        {
            updatePeak(object, 0.0f);
            continue;
        }

        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            peak = std::max(peak, std::abs(scratch[i]));
            block[i] = scratch[i] * gains[i];
        }
        const float dryTarget = distanceGain * gain * dryGain;
        if (object.dryRamp->getTarget() != dryTarget)
            object.dryRamp->setTarget(dryTarget, rampSeconds);
        object.dryRamp->fill(gains, n);
        for (int i = 0; i < n; ++i)
            gains[i] *= scratch[i];
        updatePeak(object, peak);

        if (delayOn)
        {
            auto& line = object.delayLine;
            const int length = line.getSize();
            // A far object at a high rate must not read past the line.
            const float delaySamples = std::min(d / speedOfSound * sampleRate, static_cast<float>(length - 1));
            if (object.delayRamp->getTarget() != delaySamples)
                object.delayRamp->setTarget(delaySamples, rampSeconds);
            float* data = line.data();
            int write = line.getWritePosition();
            for (int i = 0; i < n; ++i)
            {
                data[write] = gains[i];
                write = (write + 1) % length;
                int read = (write - static_cast<int>(object.delayRamp->next(false))) % length;
                if (read < 0)
                    read += length;
                gains[i] = data[read];
            }
            line.setWritePosition(write);
        }

        if (separatedObjects != nullptr)
        {
            float azimuth = 0.0f, elevation = 0.0f, distance = 0.0f;
            toSphericalRelativeToListener(x, y, z, azimuth, elevation, distance, false, true, lx, ly, lz);
            separatedObjects->writeObjectBlock(k, j, gains, azimuth, elevation, distance, n);
        }
    }
    return g;
}

void SourcesManager::matchSourcesToInput(bool classicMode, const juce::File& outputLayoutFile)
{
    if (classicMode)
    {
        if (getNumSources() == 0)
            addSource();
        auto* first = getSource(0);
        if (first == nullptr)
            return;
        first->inputUID = 0;
        if (outputLayoutFile.existsAsFile())
            first->formatHandler.loadFile(outputLayoutFile);
        autoAssignInputChannels(0);
    }
    auto* first = getSource(0);
    if (first == nullptr)
        return;
    const bool spherical = first->isSphericalPositioning();
    for (auto* p : { first->azimuthParameter.get(), first->elevationParameter.get(), first->distanceParameter.get() })
        automation.setParameterAutomatable(p, spherical);
    for (auto* p : { first->muteParameter.get(), first->soloParameter.get(), first->spreadParameter.get(),
                     first->dryWetParameter.get(), first->volumeParameter.get() })
        automation.setParameterAutomatable(p, ! classicMode);
    for (auto* p : { first->xParameter.get(), first->yParameter.get(), first->zParameter.get() })
        automation.setParameterAutomatable(p, ! classicMode && ! spherical);
    for (auto* p : { model.listenerX.get(), model.listenerY.get(), model.listenerZ.get() })
        automation.setParameterAutomatable(p, ! classicMode);
}

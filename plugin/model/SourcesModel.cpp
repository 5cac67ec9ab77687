/*
 * Keeps the sources and the listener's six automatable parameters, and converts between normalised
 * values, metres and degrees. Room sizes are read anew for each conversion, from the room controls
 * if they give a parameter and otherwise from the engine. Handlers connected in
 * createListenerParameters carry a listener change to the engine and, depending on its kind, to
 * the sources. A source joins the list directly or is built apart and appended; taking it out
 * hands its ownership to the caller.
 */
#include "plugin/model/SourcesModel.h"

#include "plugin/model/AutomationManager.h"
#include "reverb/engine/QRT3DReverb.h"

#include <algorithm>
#include <cmath>

SourcesModel::SourcesModel(AutomationManager& automationManager, QRT3DReverb& reverbEngine,
                           RoomControls* reverbManager)
    : automation(automationManager), engine(reverbEngine), reverb(reverbManager)
{
}

SourcesModel::~SourcesModel()
{
    // Sources first: their handlers read the listener.
    sources.clear();
    listenerRoll.reset();
    listenerPitch.reset();
    listenerYaw.reset();
    listenerZ.reset();
    listenerY.reset();
    listenerX.reset();
}

SourceData* SourcesModel::addSource()
{
    sources.push_back(std::make_unique<SourceData>(*this));
    return sources.back().get();
}

void SourcesModel::removeSource(int index)
{
    // The returned owner is dropped at once, so the source is destroyed here; takeSource lets the
    // caller put that off.
    takeSource(index);
}

std::unique_ptr<SourceData> SourcesModel::createSource(int place)
{
    return std::make_unique<SourceData>(*this, place);
}

SourceData* SourcesModel::appendSource(std::unique_ptr<SourceData> source)
{
    // Growing the vector moves the owners, not the sources, so pointers handed out earlier stay
    // valid.
    sources.push_back(std::move(source));
    return sources.back().get();
}

std::unique_ptr<SourceData> SourcesModel::takeSource(int index)
{
    if (index < 0 || index >= getNumSources())
        return nullptr;
    auto taken = std::move(sources[static_cast<size_t>(index)]);
    sources.erase(sources.begin() + index);
    // Setting a name to itself is not idle: setName runs after the shift, when indexOfSource
    // already returns the new numbers.
    for (auto& s : sources)
        s->setName(s->getName());
    return taken;
}

int SourcesModel::indexOfSource(const SourceData* source) const
{
    for (int i = 0; i < getNumSources(); ++i)
        if (sources[static_cast<size_t>(i)].get() == source)
            return i;
    return -1;
}

float SourcesModel::roomSize(int axis) const
{
    const AutomatableParameter* p = nullptr;
    if (reverb != nullptr)
        p = reverb->getRoomSizeParameter(axis);
    const float size = p != nullptr ? p->getValue(true, true) : static_cast<float>(engine.getRoomParameter(axis));
    // NaN, infinite, zero and negative sizes all become 0, so callers need only test for > 0
    // before dividing.
    return std::isfinite(size) && size > 0.0f ? size : 0.0f;
}

float SourcesModel::getRoomWidth() const { return roomSize(0); }
float SourcesModel::getRoomLength() const { return roomSize(1); }
float SourcesModel::getRoomHeight() const { return roomSize(2); }

float SourcesModel::getRoomDiagonal() const
{
    const float w = getRoomWidth(), l = getRoomLength(), h = getRoomHeight();
    return std::sqrt(w * w + l * l + h * h);
}

void SourcesModel::getListenerPosition(float& x, float& y, float& z) const
{
    // Before the listener exists it stands at its default place.
    x = listenerX ? listenerX->getValue(true, true) : 0.5f * getRoomWidth();
    // The factors repeat the defaults in createListenerParameters and must stay in step with them:
    // a 10 m long room puts y at 3 m.
    y = listenerY ? listenerY->getValue(true, true) : 0.3f * getRoomLength();
    z = listenerZ ? listenerZ->getValue(true, true) : 0.5f * getRoomHeight();
}

void SourcesModel::toCartesianRelativeToListener(float azimuth, float elevation, float distance, float& x,
                                                 float& y, float& z) const
{
    float lx, ly, lz;
    getListenerPosition(lx, ly, lz);
    // Set before the check below, so that a non-finite argument still leaves the caller a defined
    // point, the listener's own.
    x = lx;
    y = ly;
    z = lz;
    if (! std::isfinite(azimuth) || ! std::isfinite(elevation) || ! std::isfinite(distance))
        return;
    if (distance < 0.0f)
    {
        // Going backwards is the mirrored direction with a positive distance: azimuth 90,
        // elevation 30 becomes 270, wrapped to -90, and -30.
        azimuth += 180.0f;
        if (azimuth > 180.0f)
            azimuth -= 360.0f;
        elevation = -elevation;
    }
    constexpr float pi = 3.1415926536f;
    const float a = azimuth * pi / 180.0f, e = elevation * pi / 180.0f, r = std::abs(distance);
    // Azimuth 0 points along +y and +90 along -x; positive elevation raises z.
    const float offset[3] = { -std::sin(a) * std::cos(e) * r, std::cos(a) * std::cos(e) * r, std::sin(e) * r };
    const float origin[3] = { lx, ly, lz };
    const float size[3] = { getRoomWidth(), getRoomLength(), getRoomHeight() };

    // One factor shortens all three axes, because clamping each alone would bend the direction.
    // With y at 3 in a 10 m long room, an offset of 10 along y ends at 13, so the factor is (10 -
    // 3) / 10 = 0.7 and the point lands on the wall.
    float fraction = 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float end = origin[k] + offset[k];
        // The sign test limits only movement towards this wall and keeps a zero offset out of the
        // division.
        if (end > size[k] && offset[k] > 0.0f)
            fraction = std::min(fraction, (size[k] - origin[k]) / offset[k]);
        else if (end < 0.0f && offset[k] < 0.0f)
            fraction = std::min(fraction, -origin[k] / offset[k]);
    }
    // A listener outside the room keeps the point at the listener.
    fraction = std::max(fraction, 0.0f);
    x = lx + offset[0] * fraction;
    y = ly + offset[1] * fraction;
    z = lz + offset[2] * fraction;
}

void SourcesModel::createListenerParameters()
{
    // listenerX is made first and stands for all six: a second call must not replace parameters
    // that are already connected.
    if (listenerX != nullptr)
        return;
    const juce::String degree = juce::String::charToString(juce::juce_wchar(0x00b0));
    const auto make = [this](const juce::String& id, const juce::String& name, const juce::String& unit,
                             float defaultValue, const juce::String& group, const juce::String& category) {
        KZ::ParameterDescriptor d;
        d.defaultValue = defaultValue;
        d.id = id;
        d.name = name;
        d.unit = unit;
        d.inSlotPart = false;
        d.savedInState = true;
        auto p = automation.createParameter(d, "Listener", group, category);
        p->addChannel(p->getRawValue(), false);
        return p;
    };
    const juce::String position = "Position (X, Y, Z)";
    listenerX = make("X", "X", "m", 0.5f, position, position);
    // The room size is looked up at each call, so 0.5 means 4 m in an 8 m wide room and 5 m once
    // it is 10 m wide.
    listenerX->fromNormalised = [this](float v) { return v * getRoomWidth(); };
    listenerX->toNormalised = [this](float x) { return getRoomWidth() > 0.0f ? x / getRoomWidth() : 0.0f; };
    listenerY = make("Y", "Y", "m", 0.3f, position, position);
    listenerY->fromNormalised = [this](float v) { return v * getRoomLength(); };
    listenerY->toNormalised = [this](float y) { return getRoomLength() > 0.0f ? y / getRoomLength() : 0.0f; };
    listenerZ = make("Z", "Z", "m", 0.5f, position, position);
    listenerZ->fromNormalised = [this](float v) { return v * getRoomHeight(); };
    listenerZ->toNormalised = [this](float z) { return getRoomHeight() > 0.0f ? z / getRoomHeight() : 0.0f; };

    listenerYaw = make("lAzi", "Yaw", degree, 0.5f, "Orientation", "Listener Orientation");
    listenerPitch = make("lEle", "Pitch", degree, 0.5f, "Orientation", "Listener Orientation");
    listenerRoll = make("lRoll", "Roll", degree, 0.5f, "Orientation", "Listener Orientation");

    AutomatableParameter* positions[] = { listenerX.get(), listenerY.get(), listenerZ.get() };
    for (int k = 0; k < 3; ++k)
        positions[k]->parameterChanged.connect(positions[k], [this, k](AutomatableParameter* p) {
            engine.setListenerParameter(k, p->getValue(false, true));
            objectParameterChanged(-1, 0);
            for (auto& s : sources)
            {
                if (s->isSphericalPositioning())
                    s->updateAllObjects();
                else
                    s->updateObjects(false);
            }
        });

    AutomatableParameter* orientation[] = { listenerYaw.get(), listenerPitch.get(), listenerRoll.get() };
    for (int k = 0; k < 3; ++k)
    {
        // This index serves the static conversions only; setListenerParameter below takes 3 to 5
        // for yaw, pitch and roll, after 0 to 2 for the position. The lambdas copy it since they
        // outlive the loop.
        const int engineIndex = QRT3DReverb::getListenerParameterIndex(3 + k);
        orientation[k]->fromNormalised = [engineIndex](float v) {
            return static_cast<float>(QRT3DReverb::convertFrom0to1(engineIndex, v));
        };
        orientation[k]->toNormalised = [engineIndex](float a) {
            return static_cast<float>(QRT3DReverb::convertTo0to1(engineIndex, a));
        };
        orientation[k]->parameterChanged.connect(orientation[k], [this, k](AutomatableParameter* p) {
            float angle = p->getValue(true, true);
            // An empty std::function throws when called, hence the first test. The answer is taken
            // at each change; while it is true the engine gets 0 and the parameter keeps its own
            // value.
            const bool handedOver = isOrientationHandedOver && isOrientationHandedOver();
            if (handedOver)
                angle = 0.0f;
            engine.setListenerParameter(3 + k, angle);
            // Turning the listener concerns only spherical sources placed relative to it, whereas
            // the position handler above updates every source.
            if (! handedOver)
                for (auto& s : sources)
                    if (s->isSphericalPositioning() && s->isRelativePositioning())
                        s->updateAllObjects();
            objectParameterChanged(-1, 0);
        });
    }

    // Runs each handler once to bring the starting values to the engine. This must follow all the
    // connections and conversions, since the handlers depend on both.
    for (auto* p : { listenerYaw.get(), listenerPitch.get(), listenerRoll.get(), listenerX.get(), listenerY.get(),
                     listenerZ.get() })
        p->parameterChanged(p);
}

#pragma once

#include "platform/AlignedRingBuffer.h"
#include "platform/GainRamp.h"
#include "framework/core/Signals.h"
#include "plugin/model/FormatHandler.h"
#include "plugin/model/AutomatableParameter.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class SourcesModel;

// One object of a source: its routing and the audio state the object stage keeps for it.
struct SourceObject
{
    static constexpr int delayLineLength = 57600;
    static constexpr float rampSeconds = 0.03f;

    SourceObject();
    // Audio state is never shared: a copy gets fresh, settled ramps and an empty delay line.
    SourceObject(const SourceObject& other);
    SourceObject& operator=(const SourceObject& other);

    int inputChannel = -1;
    juce::String name;
    bool peakRead = false;
    float peak = 0.0f;
    std::unique_ptr<GainRamp> wetRamp, dryRamp, delayRamp;
    AlignedRingBuffer delayLine;
};

// A group of objects placed in the room, with the eleven parameters the user
// sets on it. Object i of a position parameter reads its main value plus
// channel offset i. No lock of its own: callers hold the kernel lock.
class SourceData : public KZ::Receiver
{
public:
    using Parameter = std::unique_ptr<AutomatableParameter>;
    static constexpr int maxObjects = 256;

    // place: the 0-based index the source will take in the model's list (its
    // parameters' instance names and automation rows follow it); -1 = appended next.
    explicit SourceData(SourcesModel& model, int place = -1);
    ~SourceData() override;

    SourceData(const SourceData&) = delete;
    SourceData& operator=(const SourceData&) = delete;

    void setName(const juce::String& newName);
    const juce::String& getName() const noexcept { return name; }

    // Counts outside 0..maxObjects are clamped.
    void setNumObjects(int count);
    int getNumObjects() const noexcept { return static_cast<int>(objects.size()); }
    bool isValidObject(int object) const noexcept { return object >= 0 && object < getNumObjects(); }

    void setSphericalPositioning(bool on);
    bool isSphericalPositioning() const noexcept { return spherical; }
    void setRelativePositioning(bool on) noexcept { relativeToListener = on; }
    bool isRelativePositioning() const noexcept { return relativeToListener; }

    // Spherical to Cartesian for one object; invalid indices are ignored.
    void updateObject(int object);
    // Cartesian to spherical for one object; invalid indices are ignored.
    void updateObjectSpherical(int object, bool force, float listenerX, float listenerY, float listenerZ);
    void updateObjects(bool force);
    void updateAllObjects();

    SourceObject& getObject(int object) { return objects.at(static_cast<size_t>(object)); }
    juce::String& getObjectName(int object) { return getObject(object).name; }
    std::pair<bool&, float&> getObjectPeak(int object)
    {
        auto& o = getObject(object);
        return { o.peakRead, o.peak };
    }
    GainRamp& getObjectWetRamp(int object) { return *getObject(object).wetRamp; }
    GainRamp& getObjectDryRamp(int object) { return *getObject(object).dryRamp; }
    GainRamp& getObjectDelayRamp(int object) { return *getObject(object).delayRamp; }
    AlignedRingBuffer& getObjectDelayLine(int object) { return getObject(object).delayLine; }

    // The eleven parameters in creation order: mute, solo, spread, dry/wet,
    // X, Y, Z, azimuth, elevation, distance, volume.
    std::array<AutomatableParameter*, 11> getParameters() const;
    bool ownsParameter(const AutomatableParameter* parameter) const;

    juce::String formatName { "Custom" };
    std::array<bool, 3> separate { false, false, false };

    Parameter muteParameter, soloParameter, xParameter, yParameter, zParameter, spreadParameter, dryWetParameter,
        volumeParameter, azimuthParameter, elevationParameter, distanceParameter;

    juce::Colour colour { 0xffffffff };
    juce::int64 inputUID = 0;
    FormatHandler formatHandler { *this };

    SourcesModel& getModel() noexcept { return model; }

private:
    void createSourceParameters(const juce::String& instance);
    Parameter makeParameter(const juce::String& id, const juce::String& unit, float defaultValue, int steps,
                            const juce::String& group, const juce::String& instance);
    void emitForEveryObject();
    int place() const;

    bool spherical = false;
    bool relativeToListener = false;
    juce::String name;
    std::vector<SourceObject> objects;
    SourcesModel& model;
};

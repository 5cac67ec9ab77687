#pragma once

#include "framework/core/Signals.h"
#include "platform/GainRamp.h"
#include "plugin/model/AutomatableParameter.h"
#include "plugin/model/RoomControls.h"
#include "plugin/model/SourceData.h"

#include <functional>
#include <memory>
#include <vector>

class AutomationManager;
class QRT3DReverb;

// The sources and the listener. Positions are normalised parameter values;
// the room's width, length and height map them to metres.
class SourcesModel : public KZ::Receiver
{
public:
    using Parameter = std::unique_ptr<AutomatableParameter>;

    // reverb may be null: the engine's room parameters then give the room size.
    SourcesModel(AutomationManager& automation, QRT3DReverb& engine, RoomControls* reverb = nullptr);
    ~SourcesModel() override;

    SourceData* addSource();
    // Invalid indices are ignored.
    void removeSource(int index);

    // A source made outside the list for the place it will take, so it can be
    // built where the audio thread cannot see it (making parameters takes the
    // automation manager's use of the kernel lock).
    std::unique_ptr<SourceData> createSource(int place);
    SourceData* appendSource(std::unique_ptr<SourceData> source);
    // Takes a source out of the list (later ones move down and follow their
    // new numbers); the caller destroys it, after releasing the kernel lock.
    std::unique_ptr<SourceData> takeSource(int index);
    int indexOfSource(const SourceData* source) const;
    int getNumSources() const noexcept { return static_cast<int>(sources.size()); }
    SourceData* getSource(int index) const
    {
        return index >= 0 && index < getNumSources() ? sources[static_cast<size_t>(index)].get() : nullptr;
    }

    void createListenerParameters();

    // Room size in metres and its diagonal.
    float getRoomWidth() const;
    float getRoomLength() const;
    float getRoomHeight() const;
    float getRoomDiagonal() const;

    // Listener position in metres and orientation in degrees.
    void getListenerPosition(float& x, float& y, float& z) const;

    // The point at that azimuth, elevation (degrees) and distance (metres,
    // negative = opposite way) from the listener, pulled back towards the
    // listener so that it stays inside the room.
    void toCartesianRelativeToListener(float azimuth, float elevation, float distance, float& x, float& y,
                                       float& z) const;

    AutomationManager& getAutomation() noexcept { return automation; }
    QRT3DReverb& getEngine() noexcept { return engine; }

    // True while the MPEG-H hand-over is connected and registered: the
    // listener's orientation then reaches neither the engine nor the sources.
    std::function<bool()> isOrientationHandedOver;
    // The output gain that layout loads fade (the processor's kernel); none in model tests.
    GainRamp* outputGain = nullptr;

    KZ::Sender<int, int> objectParameterChanged; // (source or -1 for the listener, object)
    KZ::Sender<int> dryWetChanged;
    KZ::Sender<int> spreadChanged;

    std::vector<std::unique_ptr<SourceData>> sources;
    Parameter listenerX, listenerY, listenerZ, listenerYaw, listenerPitch, listenerRoll;

    RoomControls* getReverb() const noexcept { return reverb; }

private:
    float roomSize(int axis) const;

    AutomationManager& automation;
    QRT3DReverb& engine;
    RoomControls* reverb;
};

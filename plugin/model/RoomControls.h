#pragma once

#include "framework/core/Signals.h"

class AutomatableParameter;

// What the sources read of the reverb's controls: the room's size, the dry
// distance gain and the distance delay, and the news that the room changed.
// The reverb manager provides it; a control is null until it is made, and the
// sources then read the engine's room parameter in its place.
class RoomControls
{
public:
    virtual ~RoomControls() = default;

    // axis 0: "Width (X)", 1: "Length (Y)", 2: "Height (Z)".
    virtual const AutomatableParameter* getRoomSizeParameter(int axis) const = 0;
    virtual const AutomatableParameter* getDistanceGainDryParameter() const = 0;
    virtual const AutomatableParameter* getDistanceDelayParameter() const = 0;
    // Emitted after the room size changed.
    virtual KZ::Sender<>& getRoomChangedSignal() = 0;
};

#pragma once

#include "reverb/model/RoomModel.h"

#include <memory>

// A builder workspace with a fresh persistent record, as a new RoomModel has.
// Half a megabyte of scratch: kept on the heap.
inline std::unique_ptr<RoomModelWorkspace> makeGeometryWorkspace()
{
    auto space = std::make_unique<RoomModelWorkspace>();
    RoomModel::clearPersistentState(*space);
    RoomModel::initPersistentState(*space);
    return space;
}

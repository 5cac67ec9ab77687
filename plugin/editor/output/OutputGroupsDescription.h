#pragma once

#include "framework/gui/GUIDescription.h"

// The reverb page's routing and meter groups: ids, layouts and picture cuts,
// with no behaviour (the picture generator reads the cuts from here too).
namespace OutputGroupsDescription
{
void appendRoutingGroup(KZ::GUIDescription& description);
void appendMeterGroup(KZ::GUIDescription& description);
} // namespace OutputGroupsDescription

#pragma once

#include "framework/gui/GUIDescription.h"

struct MainPageContext;

// The reverb page's routing and meter groups, appended to its lower panel and set up.
void buildRoutingGroup(KZ::GUIDescription& description, MainPageContext& pages);
void buildMeterGroup(KZ::GUIDescription& description, MainPageContext& pages);

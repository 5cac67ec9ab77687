#pragma once

#include "framework/gui/GUIDescription.h"

struct MainPageContext;

// The reverb page's snapshots and automation groups, appended to its lower
// panel and set up.
void buildSnapshotsGroup(KZ::GUIDescription& description, MainPageContext& pages);
void buildAutomationGroup(KZ::GUIDescription& description, MainPageContext& pages);

#pragma once

#include "framework/gui/GUIDescription.h"

struct MainPageContext;

// Appends the reverb page with its room controls, then the seven groups of
// its lower panel (these three, then the automation and output groups).
void buildReverbPage(KZ::GUIDescription& description, MainPageContext& pages);

// Once the elements exist: what their records cannot carry (the separator
// lines' colour on the OpenGL surface).
void connectReverbPage(MainPageContext& pages);

void buildExpertGroup(KZ::GUIDescription& description, MainPageContext& pages);
void buildSpatialEqGroup(KZ::GUIDescription& description, MainPageContext& pages);
void buildSourceRenderingGroup(KZ::GUIDescription& description, MainPageContext& pages);

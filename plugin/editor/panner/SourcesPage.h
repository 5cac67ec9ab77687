#pragma once

#include "framework/gui/GUIDescription.h"

struct MainPageContext;

// Appends the sources panning page and sets up its controls.
void buildSourcesPage(KZ::GUIDescription& description, MainPageContext& pages);

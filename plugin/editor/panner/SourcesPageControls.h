#pragma once

#include "framework/gui/GUIDescription.h"

struct MainPageContext;

// The set-up of the sources page's controls: the knobs' look, hints, units,
// reset values and automation requests; the positioning mode button; the
// list's buttons and the listener button; the view buttons and the
// automation mode's controls. The sources view binds the knobs' values.
namespace SourcesPageControls
{
// Gives the page's records (already appended) their setup functions.
void attach(KZ::GUIDescription& description, MainPageContext& pages);
}

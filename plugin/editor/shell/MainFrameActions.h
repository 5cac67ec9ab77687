#pragma once

#include "framework/gui/GUIDescription.h"

class PluginEditor;

// What the main frame's buttons do: the page switches, the preset steps and
// the preset button's look. Set on the description's records before the
// editor creates the elements.
namespace MainFrameActions
{
void attach(KZ::GUIDescription& description, PluginEditor& editor);

// The two main pages, as their buttons switch them (on only; off does nothing).
void showSourcesPage(PluginEditor& editor);
void showReverbPage(PluginEditor& editor);
} // namespace MainFrameActions

#pragma once

#include "framework/gui/GUIDescription.h"

// The reverb page and its reverb groups: ids, layouts and picture cuts, with
// no behaviour (the picture generator reads the cuts from here too).
namespace ReverbPageDescription
{
void appendPage(KZ::GUIDescription& description);
void appendExpertGroup(KZ::GUIDescription& description);
void appendSpatialEqGroup(KZ::GUIDescription& description);
void appendSourceRenderingGroup(KZ::GUIDescription& description);
} // namespace ReverbPageDescription

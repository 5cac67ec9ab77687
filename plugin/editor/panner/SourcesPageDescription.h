#pragma once

#include "framework/gui/GUIDescription.h"

// The sources panning page's elements: ids, layouts and picture cuts, with no
// behaviour (the picture generator reads the cuts from here too).
namespace SourcesPageDescription
{
void append(KZ::GUIDescription& description);
}

#pragma once

#include "plugin/editor/frame/MainGUIResources.h"

namespace KZ
{
class PluginEditorCommons;
}

// The main editor's description: sizes, fonts and resources, the main frame
// (framed background, page switches, preset bar, information buttons, resize
// handle). The pages follow, each from its own builder.
namespace MainFrame
{
void buildMainFrameDescription(KZ::GUIDescription& description, KZ::PluginEditorCommons& editor, bool fixedSize,
                               MainGUIResources::PictureLookup pictures);

// The frame's elements alone, in the order the editor creates them.
void appendFrameElements(KZ::GUIDescription& description);
} // namespace MainFrame

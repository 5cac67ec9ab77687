#include "plugin/editor/reverb/ReverbPageDescription.h"

namespace ReverbPageDescription
{
void appendSourceRenderingGroup(KZ::GUIDescription&) {}
} // namespace ReverbPageDescription

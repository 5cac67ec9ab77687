#include "plugin/editor/reverb/ReverbPageDescription.h"

namespace ReverbPageDescription
{
void appendExpertGroup(KZ::GUIDescription&) {}
} // namespace ReverbPageDescription

#include "plugin/editor/output/OutputGroupsDescription.h"

namespace OutputGroupsDescription
{
void appendMeterGroup(KZ::GUIDescription&) {}
} // namespace OutputGroupsDescription

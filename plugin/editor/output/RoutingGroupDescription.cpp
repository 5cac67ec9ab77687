#include "plugin/editor/output/OutputGroupsDescription.h"

namespace OutputGroupsDescription
{
void appendRoutingGroup(KZ::GUIDescription&) {}
} // namespace OutputGroupsDescription

#pragma once

#include <string>
#include <vector>

namespace Platform
{
// Starts `arguments[0]` (looked up on PATH when it has no slash) with the
// given arguments, not through a shell, and returns without waiting for it.
// It runs as a grandchild whose parent exits at once, so the caller (a host
// process that loaded us) is left with no child to reap. False when the
// program is not found or cannot be started.
bool startDetached(const std::vector<std::string>& arguments);
} // namespace Platform

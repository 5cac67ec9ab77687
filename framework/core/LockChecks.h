#pragma once

#include "platform/MutexOwner.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace KZ
{
// Checks of the lock rules that cost nothing unless switched on: debug builds
// and every test process switch them on, the plug-ins' release builds leave
// them off. A broken rule ends the process with its name, so a test that
// takes that path fails where the fault is.
namespace LockChecks
{
inline std::atomic<bool>& enabledFlag() noexcept
{
#ifdef NDEBUG
    static std::atomic<bool> on { false };
#else
    static std::atomic<bool> on { true };
#endif
    return on;
}

inline void setEnabled(bool on) noexcept { enabledFlag().store(on); }
inline bool isEnabled() noexcept { return enabledFlag().load(std::memory_order_relaxed); }

[[noreturn]] inline void fail(const char* what) noexcept
{
    std::fprintf(stderr, "lock check failed: %s\n", what != nullptr ? what : "");
    std::fflush(stderr);
    std::abort();
}

// Fails with `what` (which names the broken rule) when this thread holds `lock`.
inline void expectNotHeld(std::mutex& lock, const char* what) noexcept
{
    if (isEnabled() && Platform::isHeldByThisThread(lock))
        fail(what);
}
} // namespace LockChecks
} // namespace KZ

#pragma once

#include <mutex>

#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace Platform
{
// True when the calling thread holds `mutex`. For checks only: glibc records
// the owner's thread id in every mutex it locks (its own error-checking
// mutexes read it the same way); elsewhere the answer is always false, so a
// check built on it stays silent.
inline bool isHeldByThisThread(std::mutex& mutex) noexcept
{
#if defined(__GLIBC__)
    // Only this thread writes its own id there, so a stale read can never match it.
    return mutex.native_handle()->__data.__owner == static_cast<int>(gettid());
#else
    (void) mutex;
    return false;
#endif
}
} // namespace Platform

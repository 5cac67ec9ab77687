/*
 * Keeps per-thread tallies of heap allocations and releases, which move only between arm() and
 * disarm() on that thread. Under the address or thread sanitizer the allocator's hooks feed them;
 * otherwise the C allocation functions and operator new and delete are replaced here, tally, and
 * pass the work on to glibc. The replacements serve the whole program, so they must behave
 * normally while disarmed.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
// Constant initialisers let malloc read these before any constructor has run.
thread_local bool countingArmed = false;
thread_local long allocationCount = 0;
thread_local long releaseCount = 0;
} // namespace

namespace AllocationCounter
{
void arm() noexcept
{
    // Arming does not nest: a second arm() restarts both tallies, and one disarm() stops them.
    countingArmed = true;
    allocationCount = 0;
    releaseCount = 0;
}

void disarm() noexcept
{
    // The tallies stay readable until the next arm().
    countingArmed = false;
}

long count() noexcept
{
    return allocationCount;
}

long releases() noexcept
{
    return releaseCount;
}
} // namespace AllocationCounter

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The address and thread sanitizers bring their own allocator, which must not be replaced;
// it reports every allocation to a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                      void (*)(const volatile void*));

namespace
{
void onAllocate(const volatile void*, std::size_t)
{
    if (countingArmed)
        ++allocationCount;
}

void onFree(const volatile void* p)
{
    if (countingArmed && p != nullptr)
        ++releaseCount;
}

// The initialiser installs the hooks during static initialisation.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree);
} // namespace
#else
extern "C"
{
// glibc's own entry points; calling malloc from its replacement would recurse forever.
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    return __libc_malloc(bytes);
}

void free(void* p)
{
    if (countingArmed && p != nullptr)
        ++releaseCount;
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    return __libc_calloc(count, bytes);
}

void* realloc(void* p, std::size_t bytes)
{
    // Counts as one allocation and no release, even when the block moves.
    if (countingArmed)
        ++allocationCount;
    return __libc_realloc(p, bytes);
}

void* memalign(std::size_t alignment, std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    return __libc_memalign(alignment, bytes);
}

void* aligned_alloc(std::size_t alignment, std::size_t bytes)
{
    return memalign(alignment, bytes);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t bytes)
{
    void* p = memalign(alignment, bytes);
    // Failure is returned as a code, and *result stays untouched.
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}

void* operator new(std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    // malloc(0) may return null, which would look like exhaustion, so zero bytes become one.
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void* operator new[](std::size_t bytes)
{
    return operator new(bytes);
}

// Every replaced new ends in malloc, so every delete ends in free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
#endif

#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace KZ
{
// The OpenGL surface's render lock: recursive, so an element operation may run
// while the same thread already holds it (the editor's set-up, the render
// callback). It remembers its owner so checks and tests can ask who holds it.
class RenderLock
{
public:
    void lock()
    {
        mutex.lock();
        if (depth++ == 0)
            owner.store(std::this_thread::get_id());
    }

    bool try_lock()
    {
        if (! mutex.try_lock())
            return false;
        if (depth++ == 0)
            owner.store(std::this_thread::get_id());
        return true;
    }

    void unlock()
    {
        if (--depth == 0)
            owner.store(std::thread::id());
        mutex.unlock();
    }

    bool isHeldByCurrentThread() const noexcept { return owner.load() == std::this_thread::get_id(); }

private:
    std::recursive_mutex mutex;
    int depth = 0; // guarded by mutex
    std::atomic<std::thread::id> owner {};
};

using ScopedRenderLock = std::lock_guard<RenderLock>;
} // namespace KZ

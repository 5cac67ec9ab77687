#pragma once

// Whether a setter waits for the render lock: the test holds the lock as the
// render thread's frame would, runs the setter on another thread, and checks
// that it finishes only once the frame has let go.
#include "framework/opengl/RenderLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

inline void expectWaitsForRenderLock(KZ::RenderLock& lock, const std::function<void()>& setter)
{
    std::atomic<bool> done { false };
    std::thread writer;
    {
        const KZ::ScopedRenderLock frame(lock);
        writer = std::thread([&] {
            setter();
            done.store(true);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(done.load());
    }
    writer.join();
    EXPECT_TRUE(done.load());
}

#pragma once

// Times a benchmark's iterations as frames of an editor on the display: on the
// render thread from asking for a frame to its end (with glFinish, so the
// rasteriser's work is inside it), on the message thread one frame tick (the
// editor's own frame work and every element's). `beforeFrame` runs untimed
// ahead of each frame.
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLComponent.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <mutex>

inline void timeEditorFrames(benchmark::State& state, KZ::PluginEditorCommons& editor, KZ::OpenGLComponent& view,
                             bool messageThread, const std::function<void()>& beforeFrame = {})
{
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    double lastInterval = 0.0;
    auto last = Clock::now();
    view.setFrameCallback([&] {
        juce::gl::glFinish();
        const auto now = Clock::now();
        const std::lock_guard<std::mutex> guard(lock);
        lastInterval = std::chrono::duration<double>(now - last).count();
        last = now;
    });
    for (auto _ : state)
    {
        if (beforeFrame)
            beforeFrame();
        if (messageThread)
        {
            const auto start = Clock::now();
            editor.frameTick();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            continue;
        }
        // The surface draws when asked: a frame asked for now, timed from the asking.
        const int before = view.framesRendered.load();
        {
            const std::lock_guard<std::mutex> guard(lock);
            last = Clock::now();
        }
        view.requestFrame();
        DisplayTesting::pumpUntil([&] { return view.framesRendered.load() > before; });
        const std::lock_guard<std::mutex> guard(lock);
        state.SetIterationTime(lastInterval);
    }
    view.setFrameCallback({});
    state.counters["glErrors"] = view.glErrors.load();
}

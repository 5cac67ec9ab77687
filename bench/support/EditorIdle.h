#pragma once

// What an open editor costs the host's process while the user does nothing,
// and while one knob is turned once a second: the process's CPU time (every
// thread: message, render, the GL driver's) per second of wall time, and the
// frames the editor drew. The editor sits in a host's window as a VST3 host
// on Linux embeds it; "hidden" is that window hidden by the host.
#include "framework/gui/GUISlider.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLComponent.h"
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

namespace EditorIdle
{
enum class Scene
{
    closed, // the processor alone: no editor
    idle,   // the editor open, nothing touched
    knob,   // one knob turned by a wheel step once a second
    hidden  // as knob, with the host's window hidden
};

inline double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1.0e-6 * t.tv_usec; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds each scene is measured for: TESSARIL_IDLE_SECONDS, else 10.
inline double measuredSeconds()
{
    if (const char* text = std::getenv("TESSARIL_IDLE_SECONDS"))
        if (const double s = std::atof(text); s > 0.0)
            return s;
    return 10.0;
}

// A wheel step on the component under `at` (editor coordinates), through the
// editor's window as the toolkit delivers a user's.
inline void wheelAt(juce::Component& editor, juce::Point<float> at, float delta)
{
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = delta;
    peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
}

// One measurement of `scene`; `size` empty keeps the editor's default size.
// `knobId` names the slider the wheel turns; `prepare` runs once the editor
// has drawn (a first-run tour closed, say).
template <typename Editor>
void measure(benchmark::State& state, juce::AudioProcessor& processor, Scene scene, juce::Rectangle<int> size,
             const char* knobId, const std::function<void(Editor&)>& prepare = {})
{
    using Clock = std::chrono::steady_clock;
    const double seconds = measuredSeconds();
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<DisplayTesting::HostWindow> window;
        KZ::OpenGLComponent* view = nullptr;
        KZ::PluginEditorCommons* ours = nullptr;
        if (scene != Scene::closed)
        {
            editor.reset(processor.createEditorIfNeeded());
            ours = dynamic_cast<Editor*>(editor.get());
            view = ours != nullptr ? ours->getMainView() : nullptr;
            if (view == nullptr)
            {
                state.SkipWithError("no OpenGL editor");
                return;
            }
            if (! size.isEmpty())
                editor->setSize(size.getWidth(), size.getHeight());
            window = std::make_unique<DisplayTesting::HostWindow>(*editor);
            if (! DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= 1; }, 30000))
            {
                state.SkipWithError("the editor drew no frame");
                return;
            }
            if (prepare)
                prepare(*dynamic_cast<Editor*>(ours));
            // Whatever opening starts (fades, the first layouts, slow first
            // frames at a large size) ends first: a second without a frame,
            // or eight seconds for an editor that never rests.
            int lastFrames = view->framesRendered.load();
            auto quietSince = juce::Time::getMillisecondCounter();
            DisplayTesting::pumpUntil(
                [&] {
                    if (view->framesRendered.load() != lastFrames)
                    {
                        lastFrames = view->framesRendered.load();
                        quietSince = juce::Time::getMillisecondCounter();
                    }
                    return juce::Time::getMillisecondCounter() - quietSince > 1000;
                },
                8000);
            if (scene == Scene::hidden)
            {
                window->setShown(false);
                DisplayTesting::pumpUntil([] { return false; }, 500);
            }
        }
        juce::Point<float> knobCentre;
        KZ::GUISlider* knob = ours != nullptr ? dynamic_cast<KZ::GUISlider*>(ours->findElement(knobId)) : nullptr;
        // In the window: the surface's content may be drawn zoomed.
        if (knob != nullptr)
            knobCentre = editor->getLocalArea(view, knob->getBoundsInEditor()).getCentre().toFloat();
        if (scene == Scene::knob || scene == Scene::hidden)
            if (knobCentre.isOrigin())
            {
                state.SkipWithError("no knob to turn");
                return;
            }

        const int framesBefore = view != nullptr ? view->framesRendered.load() : 0;
        const double cpuBefore = processCpuSeconds();
        const auto start = Clock::now();
        int turns = 0, moves = 0;
        for (;;)
        {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (elapsed >= seconds)
                break;
            if ((scene == Scene::knob || scene == Scene::hidden) && elapsed >= turns)
            {
                // Back and forth, so the value never rests at an end.
                const float before = knob->getValue();
                wheelAt(*editor, knobCentre, turns % 2 == 0 ? 0.25f : -0.25f);
                moves += knob->getValue() != before ? 1 : 0;
                ++turns;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = processCpuSeconds() - cpuBefore;
        const int frames = view != nullptr ? view->framesRendered.load() - framesBefore : 0;
        state.SetIterationTime(wall);
        state.counters["cpu%"] = 100.0 * cpu / wall;
        state.counters["frames"] = frames;
        state.counters["fps"] = frames / wall;
        state.counters["width"] = editor != nullptr ? editor->getWidth() : 0;
        if (turns > 0)
            state.counters["turned"] = moves;
        window.reset();
        editor.reset();
    }
}
} // namespace EditorIdle

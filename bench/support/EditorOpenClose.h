#pragma once

// Times a benchmark's iterations as a host opening an editor: made, on the
// screen until its first frame, then closed and gone. `closeTimed` false ends
// the time at the first frame. And the same for a trivial JUCE OpenGL window,
// the yardstick an editor's opening is measured against.
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <memory>

// Whether this process has shown an OpenGL window yet: a first opening pays
// what no later one does (the GL driver, fonts, caches).
inline bool& openGLWindowShown()
{
    static bool shown = false;
    return shown;
}

// Seconds from making a window of `size` whose component has a JUCE OpenGL
// context (JUCE's defaults; the renderer clears) to its first frame; -1 when
// none came. `multisampled`: the editors' own pixel format instead (4x
// multisampling, 16-bit depth), to tell what the driver takes for that.
inline double timeTrivialOpenGLWindow(juce::Rectangle<int> size, bool multisampled = false)
{
    using Clock = std::chrono::steady_clock;
    struct Trivial : juce::Component, juce::OpenGLRenderer
    {
        explicit Trivial(bool multisampled)
        {
            if (multisampled)
            {
                juce::OpenGLPixelFormat format(8, 8, 16, 0);
                format.multisamplingLevel = 4;
                context.setPixelFormat(format);
                context.setMultisamplingEnabled(true);
            }
            context.setRenderer(this);
            context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
            context.attachTo(*this);
        }
        ~Trivial() override { context.detach(); }
        void newOpenGLContextCreated() override {}
        void renderOpenGL() override
        {
            juce::OpenGLHelpers::clear(juce::Colours::darkgrey);
            frames.fetch_add(1);
        }
        void openGLContextClosing() override {}
        juce::OpenGLContext context;
        std::atomic<int> frames { 0 };
    };
    const auto start = Clock::now();
    openGLWindowShown() = true;
    Trivial trivial(multisampled);
    trivial.setSize(size.getWidth(), size.getHeight());
    DisplayTesting::BorderlessWindow window(trivial);
    if (! DisplayTesting::pumpUntil([&] { return trivial.frames.load() >= 1; }, 30000))
        return -1.0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    window.clearContentComponent();
    return seconds;
}

// Seconds from the host asking for the editor to its first drawn frame; -1
// when none came. The editor closes again afterwards (not timed).
template <typename Editor>
double timeEditorOpen(juce::AudioProcessor& processor)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    openGLWindowShown() = true;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<Editor*>(editor.get());
    auto* view = ours != nullptr ? ours->getMainView() : nullptr;
    DisplayTesting::BorderlessWindow window(*editor);
    if (view == nullptr || ! DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= 1; }, 30000))
        return -1.0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    window.clearContentComponent();
    editor.reset();
    return seconds;
}

// The editor's opening against a trivial OpenGL window of the editor's size
// in the same run. `first`: the first window this process shows, one
// iteration (run it in a process of its own); else each iteration opens a
// trivial window and then the editor, both warm.
template <typename Editor>
void timeEditorOpeningAgainstTrivial(benchmark::State& state, juce::AudioProcessor& processor,
                                     juce::Rectangle<int> size, bool first, bool trivialOnly)
{
    if (first && openGLWindowShown())
    {
        state.SkipWithError("not the first window of this process: run it alone");
        return;
    }
    double editorTotal = 0.0, trivialTotal = 0.0, multisampledTotal = 0.0;
    int n = 0;
    for (auto _ : state)
    {
        const double trivial = first && ! trivialOnly ? 0.0 : timeTrivialOpenGLWindow(size);
        const double multisampled = first ? 0.0 : timeTrivialOpenGLWindow(size, true);
        const double opened = trivialOnly ? 0.0 : timeEditorOpen<Editor>(processor);
        if (trivial < 0.0 || multisampled < 0.0 || opened < 0.0)
        {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(trivialOnly ? trivial : opened);
        editorTotal += opened;
        trivialTotal += trivial;
        multisampledTotal += multisampled;
        ++n;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    if (n == 0)
        return;
    if (! trivialOnly)
        state.counters["editor_ms"] = 1000.0 * editorTotal / n;
    if (! first || trivialOnly)
        state.counters["trivial_ms"] = 1000.0 * trivialTotal / n;
    if (! first && ! trivialOnly && trivialTotal > 0.0)
        state.counters["ratio"] = editorTotal / trivialTotal;
    if (! first && ! trivialOnly && multisampledTotal > 0.0)
    {
        state.counters["trivial_4x_ms"] = 1000.0 * multisampledTotal / n;
        state.counters["ratio_4x"] = editorTotal / multisampledTotal;
    }
}

template <typename Editor>
void timeEditorOpening(benchmark::State& state, juce::AudioProcessor& processor, bool closeTimed)
{
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        double seconds = 0.0;
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
            auto* ours = dynamic_cast<Editor*>(editor.get());
            auto* view = ours != nullptr ? ours->getMainView() : nullptr;
            DisplayTesting::BorderlessWindow window(*editor);
            if (view == nullptr || ! DisplayTesting::pumpUntil([&] { return view->framesRendered.load() >= 1; }, 30000))
            {
                state.SkipWithError("the editor drew no frame");
                return;
            }
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            window.clearContentComponent();
            editor.reset();
        }
        state.SetIterationTime(closeTimed ? std::chrono::duration<double>(Clock::now() - start).count() : seconds);
    }
}

#pragma once

// Times a benchmark's iterations as a host opening an editor: made, on the
// screen until its first frame, then closed and gone. `closeTimed` false ends
// the time at the first frame.
#include "tests/support/DisplayTesting.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>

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

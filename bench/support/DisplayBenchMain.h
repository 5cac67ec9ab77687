#pragma once

// The main of a benchmark that opens windows: JUCE's GUI set-up, the X error
// handler, and a clear message when there is no display to open them on.
#include "host/ScreenCapture.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

inline int runDisplayBenchmarks(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TestHost::initialiseX11();
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

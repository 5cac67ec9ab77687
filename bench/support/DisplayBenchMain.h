#pragma once

// The main of a benchmark that opens windows: JUCE's GUI set-up, the X error
// handler, and a clear message when there is no display to open them on.
#include "host/ScreenCapture.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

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

// The same for a plug-in's editor, which keeps its settings under the home
// folder: HOME and XDG_CONFIG_HOME point at a folder of this run's own,
// removed at the end.
inline int runDisplayBenchmarksInOwnHome(int argc, char** argv, const char* name)
{
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile(juce::String(name) + "-" + juce::String(::getpid()));
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);
    const int result = runDisplayBenchmarks(argc, argv);
    home.deleteRecursively();
    return result;
}

#pragma once

#include "framework/core/Signals.h"

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;

// The meter group's reactions: the layout follows the mode and the binaural
// choice, and the meters give way to a "no audio" note while no block is
// processed. Message thread only.
class MeterDisplay : public KZ::Receiver
{
public:
    // Frames without a processed block after which the note shows.
    static constexpr int framesUntilNoAudio = 10;

    MeterDisplay(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~MeterDisplay() override;

    // Once the elements exist: applies the current mode and binaural choice.
    void connectElements();
    // Per editor frame.
    void frameUpdate();
    void onModeChanged(bool classic);
    void onBinauralModeChanged(int mode);
    int getFramesWithoutAudio() const noexcept { return framesWithoutAudio; }

    // A peak as the meters show it: -60 dBFS and below empty, 0 dBFS full, a square law between.
    static float levelFraction(float peak);

private:
    void show(const char* id, bool visible);
    void showMeters();

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    int framesWithoutAudio = 0;
};

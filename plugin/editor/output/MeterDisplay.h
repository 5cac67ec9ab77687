#pragma once

#include "framework/core/Signals.h"

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;

// The meter group's reactions: its layout follows the mode and the binaural
// choice (the editor shell hides the meters while no audio is processed).
// Message thread only.
class MeterDisplay : public KZ::Receiver
{
public:
    MeterDisplay(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~MeterDisplay() override;

    // Once the elements exist: applies the current mode and binaural choice.
    void connectElements();
    void onModeChanged(bool classic);
    void onBinauralModeChanged(int mode);

    // A peak as the meters show it: -60 dBFS and below empty, 0 dBFS full, a square law between.
    static float levelFraction(float peak);

private:
    void show(const char* id, bool visible);

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
};

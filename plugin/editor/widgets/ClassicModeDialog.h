#pragma once

#include "framework/core/Signals.h"

#include <functional>
#include <memory>

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;

// The mode selector's road into Classic mode: Object mode is taken at once,
// Classic mode only after the user confirms in "dialogWindow_auxmodeon".
// Whichever way the dialog closes, the selector is told to show the mode in
// force again. Message thread only.
class ClassicModeDialog : public KZ::Receiver
{
public:
    ClassicModeDialog(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~ClassicModeDialog() override;

    void show(bool toClassic);
    // "button_OK" and "button_Cancel".
    void proceed();
    void cancel();

    // What the pages do around a switch; empty until they exist.
    std::function<void()> stopAutomationWrite;
    std::function<void()> refreshSourceSetup;

private:
    void closeLater();
    void resyncModeSelector();

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

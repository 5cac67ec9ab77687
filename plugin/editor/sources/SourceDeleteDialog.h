#pragma once

#include "framework/core/Signals.h"

#include <memory>

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;

// "Delete Source": asks before the selected sources (every object of them in
// the panner's selection) are removed. The last remaining source is never
// removed, so with one source the dialog does not open. Message thread only.
class SourceDeleteDialog : public KZ::Receiver
{
public:
    static constexpr const char* dialogId = "dialogWindow_sourceDelete";

    SourceDeleteDialog(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~SourceDeleteDialog() override;

    void showDeleteDialog();
    // "button_okD": removes the fully selected sources, highest index first,
    // while more than one is left; then clears the selection unless it is the
    // listener alone.
    void deleteSelectedSources();
    // After the running handler has returned.
    void close();

private:
    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

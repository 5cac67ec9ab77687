#pragma once

#include "framework/core/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KZ
{
class PluginEditorCommons;
class PresetHandler;
} // namespace KZ
class PluginProcessor;

// What the preset menus and dialogs work on: a preset handler and the editor
// their alerts go into. The reverb presets, the speaker layouts and the
// automation pages each keep one.
struct PresetMenuContext
{
    PresetMenuContext(KZ::PresetHandler* handler, KZ::PluginEditorCommons* owner)
        : presetHandler(handler), editor(owner)
    {
    }

    // Whether a file's menu item is enabled; empty: every item is.
    std::function<bool(const juce::File&)> itemFilter;
    KZ::PresetHandler* presetHandler = nullptr;
    KZ::PluginEditorCommons* editor = nullptr;
    juce::LookAndFeel* menuLookAndFeel = nullptr;
    // How a chosen file is loaded and saved; empty: the handler's own.
    std::function<bool(const juce::File&)> load;
    std::function<bool(const juce::File&)> save;
};

// The editor's front end to the reverb presets: the name on "button_preset",
// the preset list and options menus, the load and save choosers and the
// folder alerts. Menus and choosers run asynchronously; what they show and
// run goes through replaceable runners, so tests answer them directly.
// Message thread only.
class PresetWidget : public KZ::Receiver
{
public:
    PresetWidget(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~PresetWidget() override;

    void setPresetName(const juce::String& name);
    void openPresetMenu();
    void openOptionsMenu();

    const PresetMenuContext& getContext() const noexcept { return context; }

    static void showPresetOptionsMenu(const PresetMenuContext& context, juce::Component* target);
    static void showPresetListMenu(const PresetMenuContext& context, juce::Component* target);
    static void showLoadPresetDialog(const PresetMenuContext& context);
    static void showSavePresetDialog(const PresetMenuContext& context);
    static void revealPresetFolder(const PresetMenuContext& context);
    // Entry k - 1 of `paths` is the file or folder of item id k.
    static void fillPresetMenu(juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& paths, int& nextId,
                               const PresetMenuContext& context);
    static void showPresetFolderMissingAlert(KZ::PluginEditorCommons& editor);
    static void showWriteFailureAlert(KZ::PluginEditorCommons& editor);

    // Shows the menu at the target and later calls done with the chosen id (0: dismissed).
    using MenuRunner = std::function<void(juce::PopupMenu&, juce::Component* target, std::function<void(int)> done)>;
    // Shows a file chooser and later calls done with the chosen file (none: cancelled).
    using ChooserRunner = std::function<void(const juce::String& title, const juce::File& start,
                                             const juce::String& pattern, bool forSaving,
                                             std::function<void(const juce::File&)> done)>;
    // Starts a program from its argument list, never through a shell.
    using CommandRunner = std::function<bool(const juce::StringArray& arguments)>;
    static MenuRunner& menuRunner();
    static ChooserRunner& chooserRunner();
    static CommandRunner& commandRunner();
    // Choosers of the default runner still waiting for their answer.
    static std::size_t openChooserCount();

private:
    PresetMenuContext themedContext() const;

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    PresetMenuContext context;
};

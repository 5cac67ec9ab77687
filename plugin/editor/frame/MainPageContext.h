#pragma once

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;
class AutomationMenu;
class SourcesView;
class SourceSetupDialog;
class SourceDeleteDialog;

// What the pages' builders, and the controls they set up, reach: the editor,
// the processor's models and the editor-lifetime objects of the pages. The
// editor owns those objects, fills this before it builds its description,
// and outlives every control that holds it. The pages sit below the editor
// shell, so they see it only as the toolkit's editor.
struct MainPageContext
{
    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;

    // The sources page's per-source controls and the panner's automation write mode.
    SourcesView* sourcesView = nullptr;
    // The lane groups' list and the controls' automation requests (Alt-press).
    AutomationMenu* automationMenu = nullptr;
    // The single-source setup dialog and the delete confirmation (the sources list opens them).
    SourceSetupDialog* sourceSetupDialog = nullptr;
    SourceDeleteDialog* sourceDeleteDialog = nullptr;

    // The group shown in the reverb page's lower panel (see ReverbDisplayTabs).
    int reverbDisplayTab = 0;
};

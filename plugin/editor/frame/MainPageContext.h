#pragma once

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;
class AutomationMenu;
class SourcesView;
class Panner;
class SnapshotListWidget;
class SourcesList;
class SpeakerSetup;
class MeterDisplay;
class ClassicModeDialog;
class SourceSetupDialog;
class SourceDeleteDialog;
class SourcesSetup;

// What the pages' builders, and the controls they set up, reach: the editor,
// the processor's models and the editor-lifetime objects of the pages. The
// editor owns those objects, fills this before it builds its description,
// and outlives every control that holds it. The pages sit below the editor
// shell, so they see it only as the toolkit's editor. Callbacks read the
// pointers when they run: some objects are made after the description. An
// object that needs only the editor and the processor takes those two.
struct MainPageContext
{
    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;

    // The sources page's per-source controls and the panner's automation write mode.
    SourcesView* sourcesView = nullptr;
    // The lane groups' list and the controls' automation requests (Alt-press).
    AutomationMenu* automationMenu = nullptr;
    // The panner element's data source (made before the pages are described).
    Panner* panner = nullptr;
    // The model of "listBox_snapshots".
    SnapshotListWidget* snapshotList = nullptr;
    // The model of "listBox_sources" (made once the elements exist).
    SourcesList* sourcesList = nullptr;
    // The speaker layout list's model and the speaker-layout menus.
    SpeakerSetup* speakerSetup = nullptr;
    // The meter group's reactions to the mode, the binaural choice and the audio.
    MeterDisplay* meterDisplay = nullptr;
    // The mode selector's road into Classic mode.
    ClassicModeDialog* classicModeDialog = nullptr;
    // The single-source setup dialog and the delete confirmation (the sources list opens them).
    SourceSetupDialog* sourceSetupDialog = nullptr;
    SourceDeleteDialog* sourceDeleteDialog = nullptr;
    // The batch "Sources Setup" dialog and its channel assignment (show() opens it).
    SourcesSetup* sourcesSetup = nullptr;

    // The group shown in the reverb page's lower panel (see ReverbDisplayTabs).
    int reverbDisplayTab = 0;
};

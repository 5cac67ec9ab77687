#pragma once

#include "framework/gui/PluginEditorBase.h"
#include "plugin/editor/automation/AutomationMenu.h"
#include "plugin/editor/frame/MainGUIResources.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/panner/Panner.h"
#include "plugin/editor/output/MeterDisplay.h"
#include "plugin/editor/output/SpeakerSetup.h"
#include "plugin/editor/widgets/AboutWindow.h"
#include "plugin/editor/panner/SourcesList.h"
#include "plugin/editor/panner/SourcesView.h"
#include "plugin/editor/sources/SourceDeleteDialog.h"
#include "plugin/editor/sources/SourceSetupDialog.h"
#include "plugin/editor/sources/SourcesSetup.h"
#include "plugin/editor/widgets/ClassicModeDialog.h"
#include "plugin/editor/widgets/ErrorPopup.h"
#include "plugin/editor/widgets/HelpOverlays.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/editor/widgets/SnapshotListWidget.h"

#include <memory>

class PluginProcessor;
class PluginEditor;

// The main editor's description: the main frame's resources and elements,
// then the pages', built from the editor's page context.
class MainGUIDescription : public KZ::GUIDescription
{
public:
    explicit MainGUIDescription(PluginEditor& editor);

    // The default window, the smallest one, and the largest a host may drag to.
    static constexpr int defaultWidth = MainGUIResources::defaultWidth;
    static constexpr int defaultHeight = MainGUIResources::defaultHeight;
    static constexpr int maximumWidth = MainGUIResources::maximumWidth;
    static constexpr int maximumHeight = MainGUIResources::maximumHeight;
};

class PluginEditor : public KZ::PluginEditorBase<PluginProcessor, PluginEditor, MainGUIDescription>
{
    // First, so that it outlives the page objects below that hold it.
    MainPageContext pages;

public:
    explicit PluginEditor(PluginProcessor& processor);
    // Closes the elements first: the page objects below (the panner's view) outlive them.
    ~PluginEditor() override;

    // Once the elements exist: the editor opens on the sources page.
    void wireElements() override;

    // The sources page's per-source controls and the panner's automation write mode.
    std::unique_ptr<SourcesView> sourcesView;
    std::unique_ptr<AutomationMenu> automationMenu;
    std::unique_ptr<Panner> panner;
    std::unique_ptr<SourcesList> sourcesList;
    std::unique_ptr<SpeakerSetup> speakerSetup;
    std::unique_ptr<MeterDisplay> meterDisplay;
    std::unique_ptr<SourceSetupDialog> sourceSetupDialog;
    std::unique_ptr<SourceDeleteDialog> sourceDeleteDialog;
    std::unique_ptr<SourcesSetup> sourcesSetup;

    // Reactions to the models (EditorReactions.cpp), connected by wireElements.
    void onModeChanged(bool classic);
    // After the reverb page was switched on: its link and mode dependent elements.
    void onReverbPageShown();
    // Rebuilds the sources page after a restore, at the first frame after it.
    void onStateRestored();
    void onPannerSelectionChanged();
    void onLinkStateChanged(bool linked);
    void onInstanceConnectedChanged(bool connected);

    void onFrame(double intervalMs, double frameRate, double deltaMs) override;
    // Per frame: the meter display's meters while audio arrives, its
    // "no audio" label once ten frames saw none.
    void followAudio();
    // Frames in a row that saw no processed block, up to ten.
    static constexpr int framesUntilNoAudio = 10;
    int getFramesWithoutAudio() const noexcept { return framesWithoutAudio; }

    // The product information window (a second request replaces the open one).
    void openAboutWindow();
    AboutWindow* getAboutWindow() const noexcept { return aboutWindow.get(); }

    // The value dialog of the lane the sources page writes in automation mode; nothing otherwise.
    void showAutomationValueDialog();

    // The mode selector's request: Object mode at once, Classic mode once confirmed.
    void showClassicModeDialog(bool toClassic) { classicModeDialog.show(toClassic); }

    HelpOverlays& getHelpOverlays() noexcept { return helpOverlays; }
    PresetWidget& getPresetWidget() noexcept { return presetWidget; }
    SnapshotListWidget& getSnapshotList() noexcept { return snapshotList; }
    ErrorPopup& getErrorPopup() noexcept { return errorPopup; }
    ClassicModeDialog& getClassicModeDialog() noexcept { return classicModeDialog; }
    // What the pages' builders and controls reach.
    MainPageContext& getPages() noexcept { return pages; }

private:
    void connectReactions();

    // Made in this order, before the elements; gone before them.
    HelpOverlays helpOverlays;
    PresetWidget presetWidget;
    SnapshotListWidget snapshotList;
    ErrorPopup errorPopup;
    ClassicModeDialog classicModeDialog;
    std::unique_ptr<AboutWindow> aboutWindow;
    int framesWithoutAudio = 0;
    bool stateRestorePending = false;
};

#pragma once

#include "framework/gui/PluginEditorBase.h"
#include "plugin/editor/frame/MainGUIResources.h"
#include "plugin/editor/panner/SourcesView.h"

#include <memory>

class PluginProcessor;
class PluginEditor;

// The main editor's description: its resources for now; the main frame and
// the pages add their elements here.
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
public:
    explicit PluginEditor(PluginProcessor& processor);

    // Once the elements exist: the editor opens on the sources page.
    void wireElements() override;

    // The sources page's per-source controls and the panner's automation write mode.
    std::unique_ptr<SourcesView> sourcesView;

    // Reactions to the models (EditorReactions.cpp), connected by wireElements.
    void onModeChanged(bool classic);
    void onStateRestored();
    void onPannerSelectionChanged();
    void onLinkStateChanged(bool linked);
    void onInstanceConnectedChanged(bool connected);

private:
    void connectReactions();
};

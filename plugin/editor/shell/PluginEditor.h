#pragma once

#include "framework/gui/PluginEditorBase.h"

class PluginProcessor;
class PluginEditor;

// The main editor's description: its sizes for now; the main frame and the
// pages add their elements here.
class MainGUIDescription : public KZ::GUIDescription
{
public:
    explicit MainGUIDescription(PluginEditor& editor);

    // The default window, the smallest one, and the largest a host may drag to.
    static constexpr int defaultWidth = 1115;
    static constexpr int defaultHeight = 807;
    static constexpr int maximumWidth = 3800;
    static constexpr int maximumHeight = 2055;
};

class PluginEditor : public KZ::PluginEditorBase<PluginProcessor, PluginEditor, MainGUIDescription>
{
public:
    explicit PluginEditor(PluginProcessor& processor);
};

#pragma once

#include "framework/core/PlaceholderEditor.h"

class PluginProcessor;

// Stands in for the main editor until the editor shell exists.
class PluginEditor : public KZ::PlaceholderEditor
{
public:
    explicit PluginEditor(PluginProcessor& processor);
};

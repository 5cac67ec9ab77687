#pragma once

#include "framework/core/PlaceholderEditor.h"

namespace Pellis
{
class PluginProcessor;

// Stands in for the send editor until it exists.
class PluginEditor : public KZ::PlaceholderEditor
{
public:
    explicit PluginEditor(PluginProcessor& processor);
};
} // namespace Pellis

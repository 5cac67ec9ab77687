#pragma once

#include "framework/gui/GUIDescription.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KZ
{
class GUIElement;
class PluginEditorCommons;

// Hover help of an element: show arms a timer with the delay, whose tick
// builds a panel (viewport, background image, centred multi-line label) as
// run-time elements "<owner id>hint", "...hintimg" and "...hintlabel"; hide
// fades the panel out and removes it a few milliseconds later.
class Hint : public juce::Timer
{
public:
    Hint(PluginEditorCommons* editor, const ElementDescription* ownerDescription,
         const std::vector<const AlignerReference*>* ownerReferences, const juce::Rectangle<int>& area,
         const juce::String& textureName, std::vector<juce::String> lines, const juce::String& alternativeParent,
         int delayMs);
    ~Hint() override;

    void show();
    void hide();
    void timerCallback() override;

    GUIElement* getPopup() const noexcept { return popup; }
    int getDelay() const noexcept { return delayMs; }

    // When set, called instead of building the background and text.
    std::function<void()> paintFunction;

private:
    void removePanel();
    void buildPanel();

    GUIElement* popup = nullptr;
    PluginEditorCommons* editor;
    const ElementDescription* ownerDescription;
    const std::vector<const AlignerReference*>* ownerReferences;
    juce::Rectangle<int> area;
    juce::String textureName;
    std::vector<juce::String> lines;
    juce::String alternativeParent;
    bool showRequested = false;
    int delayMs;
};
} // namespace KZ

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

    // The panel while it exists; looked up by its id, as its parent may have
    // taken it along (an alternative parent closing).
    GUIElement* getPopup() const;
    int getDelay() const noexcept { return delayMs; }
    // The panel's size: the area's, grown to hold the lines in the hint font.
    juce::Point<int> panelSize() const;

    // When set, called instead of building the background and text.
    std::function<void()> paintFunction;

private:
    void removePanel();
    void buildPanel();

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

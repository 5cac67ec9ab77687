#pragma once

#include "framework/gui/GUIElement.h"

#include <memory>
#include <vector>

namespace KZ
{
// Mutually exclusive toggle boxes: at most one is ticked, and a click reports
// the ticked index or -1. Plain toolkit buttons painted by the look and feel,
// never drawn through OpenGL.
class GUITickBoxes : public GUIElement, public juce::Button::Listener
{
public:
    GUITickBoxes(const TickBoxesDescription& description, PluginEditorCommons* editor);
    ~GUITickBoxes() override;

    // Ticks only `index` (none for an index that is no box) without reporting it.
    void setSelected(int index);
    void setBoxEnabled(int index, bool enabled);
    void setInteractive(bool interactive) override;

    // The first box's bounds; empty without boxes.
    juce::Rectangle<int> getBounds() const override;
    void layout() override;
    void frameTick() override {}
    void initialise() override {}
    void fade(bool, int) override {}
    void buttonClicked(juce::Button* clicked) override;

    int getNumBoxes() const noexcept { return static_cast<int>(boxes.size()); }
    juce::TextButton* getBox(int index) const;
    int getSelectedIndex() const noexcept { return selectedIndex; }

    Sender<int> selectionChanged;

private:
    std::vector<std::unique_ptr<juce::TextButton>> boxes;
    int selectedIndex = -1;
};
} // namespace KZ

#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIElement.h"

namespace KZ
{
// The container element: a toolkit group component (the look-and-feel draws
// its outline and title) that other elements name as their parent. It has no
// OpenGL instance of its own and reports presses on its free area.
class GUIGroupComponent : public GUIElement
{
public:
    class GroupComp : public juce::GroupComponent
    {
    public:
        void mouseDown(const juce::MouseEvent& event) override { onMouseDown(event); }

        Sender<const juce::MouseEvent&> onMouseDown;
    };

    GUIGroupComponent(const GroupDescription& description, PluginEditorCommons* editor);
    ~GUIGroupComponent() override;

    juce::Rectangle<int> getBounds() const override { return groupComponent.getBounds(); }
    void layout() override;
    // Children only; the group keeps taking presses.
    void setInteractive(bool interactive) override;
    void fade(bool visible, int) override { groupComponent.setVisible(visible); }
    juce::Component* getContentComponent() override { return &groupComponent; }
    void initialise() override {}

    GroupComp& getGroupComponent() noexcept { return groupComponent; }

private:
    GroupComp groupComponent;
    int textPosition;
    juce::String text;
};
} // namespace KZ

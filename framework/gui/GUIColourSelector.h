#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIElement.h"

namespace KZ
{
// A hue picker: a bar of every hue from left to right with a marker at the
// current one. A press or drag picks the fully saturated, fully bright colour
// under the mouse. Always a component; on the OpenGL path the surface paints it.
class GUIColourSelector : public GUIElement
{
public:
    class HueSelector : public juce::Component
    {
    public:
        explicit HueSelector(GUIColourSelector& o) : owner(o) {}
        void mouseDown(const juce::MouseEvent& event) override { mouseDrag(event); }
        void mouseDrag(const juce::MouseEvent& event) override;
        void paint(juce::Graphics& g) override;

    private:
        GUIColourSelector& owner;
    };

    GUIColourSelector(const ColourSelectorDescription& description, PluginEditorCommons* editor);
    ~GUIColourSelector() override;

    // Does not repaint: the marker moves at the bar's next paint.
    void setHue(float hue, bool notify);
    juce::Colour getColour() const noexcept { return colour; }

    juce::Rectangle<int> getBounds() const override { return hueSelector.getBounds(); }
    void layout() override;
    void setInteractive(bool interactive) override { hueSelector.setEnabled(interactive); }
    void initialise() override {}
    void fade(bool, int) override {}

    HueSelector& getHueSelector() noexcept { return hueSelector; }

    Sender<const juce::Colour&> colourChanged;

private:
    HueSelector hueSelector { *this };
    juce::Colour colour { 0x00000000 };
};
} // namespace KZ

#pragma once

#include "framework/gui/GUIElement.h"

namespace KZ
{
class OpenGLElement;

// One colour over its area: a filled component, or one instance of an OpenGL
// resource with the colour as its overlay colour.
class GUIColourOverlay : public GUIElement
{
public:
    GUIColourOverlay(const ColourOverlayDescription& description, PluginEditorCommons* editor);
    ~GUIColourOverlay() override;

    void setColour(const juce::Colour& colour);

    juce::Rectangle<int> getBounds() const override { return colourComp.getBounds(); }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    juce::Component* getContentComponent() override { return &colourComp; }
    void openGLReady(bool) override;
    void initialise() override;
    void fade(bool, int) override {}
    void componentVisibilityChanged(juce::Component& component) override;

    int getInstanceId() const noexcept { return colourComp.instanceIds.empty() ? -1 : colourComp.instanceIds.front(); }

    class ColourComp : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override
        {
            if (paintEnabled)
                g.fillAll(fillColour);
        }
        juce::Colour fillColour { 0x00000000 };
        bool paintEnabled = false;
        std::vector<int> instanceIds;
    };

private:
    ColourComp colourComp;
    juce::Colour colour;
    juce::Rectangle<int> lastInstanceRect { -1, -1, -1, -1 };
    OpenGLElement* glElement = nullptr;
    juce::String resourceName;
};
} // namespace KZ

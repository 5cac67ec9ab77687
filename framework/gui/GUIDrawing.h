/*
 * Declares an element that owns the component it draws with and refers to its OpenGL instance by a
 * borrowed element pointer and a number.
 */
#pragma once

#include "framework/gui/GUIElement.h"

namespace KZ
{
class OpenGLElement;

// Free-form graphics: a paint callback on the component path, or one instance
// of a drawing resource whose shader values the pages set.
class GUIDrawing : public GUIElement
{
public:
    GUIDrawing(const DrawingDescription& description, PluginEditorCommons* editor);
    ~GUIDrawing() override;

    // Shader values of the instance (floatVal, floatVec2..4); nothing without one.
    void setInstanceParams1(float a);
    void setInstanceParams2(float a, float b);
    void setInstanceParams3(float a, float b, float c);
    void setInstanceParams4(float a, float b, float c, float d);
    void setReplacementColour(const juce::Colour& colour);

    juce::Rectangle<int> getBounds() const override { return bounds; }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    juce::Component* getContentComponent() override { return &drawing; }
    void openGLReady(bool) override;
    void initialise() override;
    void fade(bool visible, int fadeMs) override;
    void componentVisibilityChanged(juce::Component& component) override;

    // Called from frameTick, whichever route draws; may be left empty.
    std::function<void()> onFrame;

    int getInstanceId() const noexcept { return instanceId; }
    OpenGLElement* getGLElement() const noexcept { return glElement; }

    class Drawing : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override
        {
            if (paintEnabled && paintFunction)
                paintFunction(g);
        }
        // Stays false until initialise chooses the route, so a paint before that draws nothing.
        bool paintEnabled = false;
        std::function<void(juce::Graphics&)> paintFunction;
    };

private:
    bool hasInstance() const;

    Drawing drawing;
    OpenGLElement* glElement = nullptr;
    // Negative while there is no instance; both this and glElement must be valid before the
    // element is called.
    int instanceId = -1;
    // Taken from the description's mode and handed to addInstance as its payload; not the same
    // number as instanceId.
    int instanceIndex;
    // The negative size matches no real rectangle, so the first updateInstances sees a change.
    juce::Rectangle<int> lastInstanceRect { -1, -1, -1, -1 };
    juce::Rectangle<int> bounds { -1, -1, -1, -1 };
    juce::String resourceName;
};
} // namespace KZ

#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIElement.h"

#include <functional>
#include <vector>

namespace KZ
{
class OpenGLElement;

// A row of level meters. Once per editor frame it asks its description for
// the meter count and each level, and applies the ballistics: instant rise,
// a fall of 0.36 of full scale per second, and an over light that latches at
// full scale until a click on the meters (or a new meter count) resets them.
// On the OpenGL path each meter is one bar and one indicator instance of two
// drawing elements; otherwise a page's paint function draws them.
class GUIMetering : public GUIElement
{
public:
    struct Meter
    {
        float level = 0.0f;
        bool over = false;
    };

    class Drawing : public juce::Component
    {
    public:
        explicit Drawing(GUIMetering& o) : owner(o) {}
        void mouseDown(const juce::MouseEvent&) override { resetRequested(); }
        void paint(juce::Graphics& g) override;

        Sender<> resetRequested;

    private:
        GUIMetering& owner;
    };

    static constexpr double fallPerSecond = 0.36;

    GUIMetering(const MeteringDescription& description, PluginEditorCommons* editor);
    ~GUIMetering() override;

    // Every level to 0 and every over light off.
    void resetMeters();
    const std::vector<Meter>& getMeters() const noexcept { return meters; }
    const std::vector<int>& getBarInstances() const noexcept { return barInstances; }
    const std::vector<int>& getIndicatorInstances() const noexcept { return indicatorInstances; }
    Drawing& getDrawing() noexcept { return drawing; }

    juce::Rectangle<int> getBounds() const override { return drawing.getBounds(); }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    void openGLReady(bool) override { rebuildInstances(); }
    void initialise() override;
    void fade(bool, int) override {}
    juce::Component* getContentComponent() override { return &drawing; }
    void componentVisibilityChanged(juce::Component& component) override;

    // Paints the meters without OpenGL; set by the page, typically in its setup.
    std::function<void(juce::Graphics&, GUIMetering&)> paintFunction;
    // Bars fill from the left instead of from the bottom; a page's layout rule may set it.
    bool horizontalBars = false;

private:
    bool hasInstances() const noexcept;
    void rebuildInstances();
    void removeInstances();
    void fadeInstances();
    // The meters' values into their instances, under the render lock.
    void pushValues();

    std::function<int()> getMeterCount;
    std::function<float(int)> getLevel;
    std::vector<Meter> meters;
    float indicatorValue;
    float indicatorOverValue;
    juce::String indicatorElementName;
    juce::String barElementName;
    OpenGLElement* indicatorElement = nullptr;
    OpenGLElement* barElement = nullptr;
    std::vector<int> barInstances;
    std::vector<int> indicatorInstances;
    // Each bar's width and height, the last two of its value vector.
    std::vector<std::pair<float, float>> barSizes;
    Drawing drawing { *this };
    juce::Rectangle<int> editorBounds { -1, -1, -1, -1 };
};
} // namespace KZ

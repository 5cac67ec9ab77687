#pragma once

#include "framework/gui/GUIElement.h"

#include "platform/AlignedRingBuffer.h"
#include "platform/ComplexMath.h"

#include <functional>
#include <memory>
#include <vector>

namespace KZ
{
class GUILabel;
class OpenGLElement;

// What an equaliser curve shows and edits; the page owns it.
class EQCurveSource
{
public:
    virtual ~EQCurveSource() = default;
    virtual float getMinFrequency() = 0;
    virtual float getMaxFrequency() = 0;
    // The height of the band's bell in curve units (negative: a cut).
    virtual float getBandGain(int band) = 0;
    virtual float getBandQ(int band) = 0;
    virtual float getBandFrequency(int band) = 0;
    virtual int getNumBands() = 0;
    // A summed curve value to what the curve's drawing reads.
    virtual float mapCurveValue(float value) = 0;
    // Normalised handle position, 0 (left, bottom) to 1; true when accepted.
    virtual bool setHandleX(float normalised, bool alternative) = 0;
    virtual bool setHandleY(float normalised) = 0;
    virtual float getHandleY() = 0;
    virtual float getHandleX() = 0;
};

// An equaliser curve: the summed magnitude of peaking bands over a
// logarithmic frequency axis, one value per device-pixel column, drawn by an
// OpenGL drawing from its data texture; one draggable handle whose position
// the source keeps; labels that travel with the handle. Without OpenGL it
// shows its picture and a still draggable, invisible handle. The curve is
// recomputed only when the column count, the range or a band changes; the
// workspaces live in the element and are never reallocated. Message thread;
// only the copy into the drawing's data takes the render lock.
class GUIEQCurve : public GUIElement
{
public:
    // The handle: paints nothing, turns drags into handle positions.
    class Mcomp : public juce::Component
    {
    public:
        explicit Mcomp(GUIEQCurve& o) : owner(&o) {}
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseDoubleClick(const juce::MouseEvent&) override;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

        float dragOffsetX = 0.0f, dragOffsetY = 0.0f;
        // In mainComponent's coordinates: where the handle's centre may go.
        juce::Rectangle<int> plotArea;
        GUIEQCurve* owner;
        EQCurveSource* source = nullptr;
    };

    static constexpr double sampleRate = 44100.0;
    static constexpr int scratchComplexValues = 131072;
    static constexpr int workspaceDoubles = 65536;

    GUIEQCurve(const EQCurveDescription& description, PluginEditorCommons* editor);
    ~GUIEQCurve() override;

    // The page gives the element and its handle their source; it must outlive them.
    void setSource(EQCurveSource* newSource);
    EQCurveSource* getSource() const noexcept { return source; }

    juce::Rectangle<int> getBounds() const override { return editorBounds; }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    juce::Component* getContentComponent() override { return &mainComponent; }
    void openGLReady(bool) override;
    void initialise() override;
    void fade(bool, int) override {}
    void componentVisibilityChanged(juce::Component& component) override;

    Mcomp& getHandle() noexcept { return handle; }
    // One value per device-pixel column of the plot, after mapCurveValue.
    const float* getColumnValues() const noexcept { return columnValues != nullptr ? columnValues->data() : nullptr; }
    int getColumnCount() const noexcept { return columnValues != nullptr ? columnValues->getSize() : 0; }
    int getCurveComputations() const noexcept { return curveComputations; }
    // Frequency samples per column of the last computation.
    int getSamplesPerColumn() const noexcept { return samplesPerColumn; }
    int getCurveInstance() const noexcept { return curveInstance; }
    OpenGLElement* getCurveElement() const noexcept { return curveElement; }
    const std::vector<GUILabel*>& getLabels() const noexcept { return labels; }
    juce::ImageComponent* getSoftwareImage() const noexcept { return softwareImage.get(); }

    Sender<bool> onHorizontalLimit, onVerticalLimit;
    Sender<const juce::MouseEvent&> onMouseDown;
    Sender<> onMouseEnter, onMouseExit;
    Sender<const juce::MouseEvent&> onDoubleClick;
    Sender<const juce::MouseEvent&, const juce::MouseWheelDetails&> onMouseWheel;

private:
    int currentColumns() const;
    void computeCurve();
    void refreshBandCaches(int count);
    juce::Point<int> editorOffsetOfMain() const;

    std::unique_ptr<juce::ImageComponent> softwareImage;
    juce::String curveElementName;
    juce::Component mainComponent;
    Mcomp handle { *this };
    int cachedImageWidth = 0, cachedImageHeight = 0;
    float cachedImageScale = 10000.0f;
    int curveInstance = -1, handleInstance = -1, handleHoverInstance = -1;
    juce::Rectangle<int> editorBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> layoutBounds { -1, -1, -1, -1 };
    OpenGLElement* curveElement = nullptr;
    OpenGLElement* handleElement = nullptr;
    bool handleIsAtlas = false;
    std::function<void(GUIEQCurve&)> setup;
    std::vector<float> bandFrequencies, bandQs, bandGains;
    float cachedMinFrequency = 20.0f, cachedMaxFrequency = 20000.0f;
    int cachedBandCount = -1;
    std::unique_ptr<AlignedRingBuffer> columnValues;
    EQCurveSource* source = nullptr;
    std::vector<EQCurveDescription::Callbacks> labelSpecs;
    std::vector<GUILabel*> labels;
    int hovered = 0, lastHovered = 0;
    float hoverFadeRemaining = 0.0f, hoverFadeTotal = 1.0f;
    float cachedHandleX = 0.0f, cachedHandleY = 0.0f;
    juce::Rectangle<int> cachedPlotArea;
    std::vector<Platform::ComplexDouble> responseScratch;
    std::vector<double> coefficientWorkspace;
    int curveComputations = 0;
    // The scale the samples per column were worked out for.
    float cachedCurveScale = -1.0f;
    int samplesPerColumn = 0;

    friend class Mcomp;
};
} // namespace KZ

#pragma once

#include "framework/gui/GUIElement.h"
#include "framework/gui/Hint.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace KZ
{
class AudioParameter;
class GUITextField;
class OpenGLMultiImage;

// The continuous control: a knob or fader whose value lives either in a host
// parameter it is attached to or behind a getter a page installs. It keeps
// proportions (positions along the control, normally 0..1) and derives values
// through two mapping callbacks; a step count quantises proportions. Its
// picture is a film strip, a rotating image or a sliding cap, drawn through
// three OpenGL image elements (always, enabled, disabled) or painted by its own
// component; a companion text field shows the value and takes typed values.
// Message thread only.
class GUISlider : public GUIElement
{
public:
    // How one image of the slider is cut into frames and shown.
    struct ImageStrip
    {
        int frameCount = 1;
        // Frames fill a column from top to bottom, then the next column to the right.
        int rows = 1;
        // Times the frames are run through over the whole range.
        int repeat = 1;
        // 0/1 always, 2/3 while enabled, 4/5 while disabled; the odd ones rotate.
        int stateGroup = 0;
        // 0 one still image, 1 frames in order, 2 frames in reverse order.
        int stacking = 0;
        float rotaryStart = 0.0f;
        float rotaryEnd = juce::MathConstants<float>::twoPi;
        // The image within its atlas, in the atlas's full-resolution pixels.
        juce::Rectangle<float> area;

        bool rotates() const noexcept { return (stateGroup & 1) != 0; }
        // 0 always, 1 enabled, 2 disabled.
        int group() const noexcept { return juce::jlimit(0, 2, stateGroup / 2); }
        // Share of a full turn at proportion p, clamped to 0..1.
        float turnFraction(float p) const noexcept;
        // The frame shown at proportion p.
        int frameFor(float p) const noexcept;
        // Degrees the picture turns at proportion p (0 for still images).
        float rotationFor(float p) const noexcept;
        // Where the picture sits inside `bounds` at proportion p: fitted to the
        // frame's aspect and slid along the axis it leaves free.
        juce::Rectangle<float> placeIn(juce::Rectangle<float> bounds, float p) const noexcept;
        // Offset of frame k from the area's origin, in atlas pixels.
        juce::Point<int> frameOffset(int k) const noexcept;
        juce::Point<int> frameSize() const noexcept;
    };

    // The slider's own component: turns the mouse into proportions of its
    // owner and paints the owner when it is not drawn by OpenGL.
    class GSlider : public juce::Component
    {
    public:
        GSlider(GUISlider& owner, std::vector<juce::Image*>* images, std::vector<juce::Image*>* halfSizeImages);

        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void mouseDoubleClick(const juce::MouseEvent&) override;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool hitTest(int x, int y) override;
        void paint(juce::Graphics&) override;

        // Drag travel in pixels for the whole range.
        float getDragTravel() const;

        float lastDragPixels = 0.0f;
        std::vector<ImageStrip> imageStrips;
        bool enabled = true;
        bool wrapAround = false;
        int hitIndex = -1;
        std::function<void(juce::Graphics&, GUISlider&)> customPaint;

    private:
        float limit(float p) const;
        void dismissHint();
        void repaintPainted();

        GUISlider& owner;
        std::vector<juce::Image*>* images;
        std::vector<juce::Image*>* halfSizeImages;
        // The second click's gesture stays open for the double-click that follows it.
        bool doubleClickPending = false;
        // What the press opened, closed by the release even when the slider
        // was disabled or detached in between: the host's parameter gesture,
        // or the page's (the mouse-down signal without a parameter).
        AudioParameter* pressedParameter = nullptr;
        int pressedIndex = -1;
        // Ends the press's gesture; false when it had none.
        bool endPressGesture();
    };

    GUISlider(const SliderDescription& description, PluginEditorCommons* editor);
    ~GUISlider() override;

    void setValue(float value, bool notifyHost, bool emitUserChange, int index = 0);
    void setValueFromProportion(float proportion, bool notifyHost, bool emitUserChange, int index = 0);
    float getValue() const;
    float getProportion(int index = 0) const;
    void setNumberOfSteps(int n) noexcept { numberOfSteps = n; }
    int getNumberOfSteps() const noexcept { return numberOfSteps; }
    void setValueToProportionFunction(std::function<float(int, float)> f);
    void setProportionToValueFunction(std::function<float(int, float)> f);
    void setValueSource(std::function<float(int)> f);
    // Attaches to the processor's host parameter of that index; negative or
    // unknown indices detach (the step count stays).
    void attachToParameter(int parameterIndex);
    AudioParameter* getParameter() const noexcept { return parameter; }
    void refreshFromSource();
    void setEnabledState(bool enabled, bool showValueText, float disabledAlpha);
    bool isEnabledState() const;
    void setAlpha(float alpha);
    void setRotaryParameters(float startAngle, float endAngle, bool stopAtEnd);
    // Image `image` gets frameCount frames in `rows` rows in state group `stateGroup`.
    void setInstanceFrame(int image, int frameCount, int rows, const void* unused, int stateGroup);
    void setHint(const juce::Rectangle<int>& area, const juce::String& textureName,
                 const std::vector<juce::String>& lines, const juce::String& alternativeParent);
    // One undo step from the gesture's start to the parameter's value.
    void recordParameterUndo();

    // The value text: formatted value, a blank and the unit when there is one.
    juce::String getValueText() const;
    // `value` truncated toward minus infinity to `decimals` places on its
    // six-significant-digit decimal text, without trailing zeros.
    static juce::String formatValueText(float value, int decimals);
    // The same text with zeros added up to `decimals` places.
    static juce::String padDecimals(const juce::String& text, int decimals);
    static bool isValidNumberText(const juce::String& text);

    juce::Rectangle<int> getBounds() const override;
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    void setVisible(bool visible, int fadeMs) override;
    void openGLReady(bool ready) override;
    int getControlParameterIndex(juce::Component*) override;
    void initialise() override;
    void fade(bool, int) override {}
    void componentVisibilityChanged(juce::Component& component) override;

    GSlider* getSliderComponent() const noexcept { return sliderComponent.get(); }
    GUITextField* getTextField() const noexcept { return textField; }
    // Per state group (0 always, 1 enabled, 2 disabled).
    int getInstanceId(int group) const noexcept { return instanceIds[static_cast<size_t>(group)]; }
    OpenGLMultiImage* getGLElement(int group) const noexcept { return glElements[static_cast<size_t>(group)]; }

    Sender<int, float> userValueChanged; // (hit index, value), user edits only
    Sender<int, float> valueChanged;     // (index, value), every setValue
    int decimals = 0;
    // Always `decimals` places (2.50 s, 0.0 m), so that values next to each other line up.
    bool fixedDecimals = false;
    juce::String unit;
    std::function<float(int)> defaultValueFunction = [](int) { return 0.0f; };
    Sender<int, float> dragEnded; // (hit index, proportion at gesture start), without a parameter
    Sender<int, const juce::MouseEvent&> mouseDownSignal;
    Sender<int> mouseEntered;
    Sender<int> mouseExited;
    Sender<> doubleClicked;
    std::unique_ptr<Hint> hint;

private:
    // The value as the field shows it, without the unit.
    juce::String shownNumber() const;
    void updateThumbInstances(float p);
    // Shows the always group when shown, the enabled or disabled group by state.
    void fadeGroups(bool shown);
    void applyClipWindows();
    // The component and its parents up to the editor are visible.
    bool shownInEditor() const;
    juce::Point<int> positionInEditor() const;
    juce::Rectangle<int> layoutBounds() const;
    void textFocusGained();
    // Takes the typed text as the value when it is a number within range.
    void commitTypedText();
    void showValueText();

    GUITextField* textField = nullptr;
    // Alive while the text field is: the field may go first when the editor closes.
    juce::Component::SafePointer<juce::Component> textFieldAlive;
    std::unique_ptr<GSlider> sliderComponent;
    std::vector<float> proportions { 0.0f };
    int numberOfSteps = 0;
    AudioParameter* parameter = nullptr;
    std::function<float(int, float)> valueToProportion = [](int, float v) { return v; };
    std::function<float(int, float)> proportionToValue = [](int, float p) { return p; };
    std::vector<float> lastPolled;
    float gestureStartProportion = 0.0f;
    std::function<void(GUISlider&)> setupFunction;
    std::array<int, 3> instanceIds { -1, -1, -1 };
    juce::Rectangle<int> lastInstanceBounds;
    std::array<OpenGLMultiImage*, 3> glElements {};
    // The strip whose instance each group shows (the last strip of that group).
    std::array<int, 3> groupStrips { -1, -1, -1 };
    juce::String textResourceName;
    juce::Rectangle<int> textResourceArea;
    int textResourceStacked = 0;
    int enabledState = 2;
    std::function<float(int)> valueSource = [](int) { return 0.0f; };
    // The user is typing into the value field (set when it gains the focus).
    bool typing = false;
};
} // namespace KZ

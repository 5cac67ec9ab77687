#pragma once

#include "framework/gui/GUIElement.h"
#include "framework/gui/Hint.h"

#include <array>
#include <functional>
#include <memory>

namespace KZ
{
class GUILabel;
class OpenGLElement;

// A push or toggle button showing state pictures cut from a vertical strip of
// an atlas. As components the inner DrawableButton paints them; on the OpenGL
// path they are instances of the atlas element (one, or nine for a stretchable
// nine-patch) with a short cross-fade between states, and the inner button only
// takes the mouse. A toggle button shows what its state callback returns, so a
// page shows a new state by changing the model the callback reads.
class GUIButton : public GUIElement
{
public:
    class MyButton : public juce::DrawableButton, public juce::Button::Listener
    {
    public:
        MyButton(GUIButton& owner, ButtonStyle style);
        ~MyButton() override;

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
        void buttonClicked(juce::Button*) override;

        const juce::MouseEvent* getLastMouseDown() const noexcept { return lastMouseDown.get(); }

    private:
        GUIButton& owner;
        const int* modeSource;
        std::unique_ptr<juce::MouseEvent> lastMouseDown;
    };

    // The frame a cross-fade between state pictures advances by, and its length.
    static constexpr float frameStepMs = 16.666666f;
    static constexpr float crossFadeMs = 80.0f;

    GUIButton(const ButtonDescription& description, PluginEditorCommons* editor);
    ~GUIButton() override;

    void setToggleState(bool on);
    bool getToggleState() const;
    void setStateCallback(std::function<bool()> callback) { stateCallback = std::move(callback); }
    // Slots 0-5: backgrounds and texts of the inner button; 6, 7: overlay and
    // replacement colour of the OpenGL pictures.
    void setColour(int slot, juce::Colour colour);
    void setFont(const juce::Font& newFont);
    void setFontPointHeight(float points);
    void setAlpha(float alpha);
    void setHint(const juce::Rectangle<int>& area, const juce::String& textureName,
                 const std::vector<juce::String>& lines, const juce::String& alternativeParent);
    void setLabelText(const std::vector<juce::String>& lines);
    void setLabelJustification(juce::Justification justification);
    void triggerOnMouseUp() { button.setTriggeredOnMouseDown(false); }
    // Relative to the picture's top-left corner, in atlas pixels; before the first layout.
    void setNinePatchCentre(const juce::Rectangle<int>& centre);

    juce::Rectangle<int> getBounds() const override { return button.getBounds(); }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    void setInteractive(bool interactive) override;
    juce::Component* getContentComponent() override { return &button; }
    void openGLReady(bool ready) override;
    int getControlParameterIndex(juce::Component*) override { return -1; }
    void initialise() override;
    void fade(bool visible, int fadeMs) override;
    void componentVisibilityChanged(juce::Component& component) override;

    MyButton& getInnerButton() noexcept { return button; }
    GUILabel* getLabel() const noexcept { return label; }
    Hint* getHint() const noexcept { return hint.get(); }
    OpenGLElement* getImageElement() const noexcept { return imageElement; }
    const std::vector<int>& getInstanceIds() const noexcept { return instanceIds; }
    const std::vector<int>& getPreviousStateInstanceIds() const noexcept { return previousStateInstanceIds; }
    int getCurrentStateIndex() const noexcept { return currentStateIndex; }
    bool isShownOn() const noexcept { return shownOn; }
    juce::Colour getColour(int slot) const;
    // State pictures in the strip: 1 for a single picture, else 2, 3 or 4 by mode.
    int stateCount() const;

    Sender<const juce::MouseEvent&> clicked;
    Sender<bool, const juce::MouseEvent&> toggledByClick;
    Sender<bool> toggleChanged;
    Sender<> mouseEntered;
    Sender<> mouseExited;
    Sender<const juce::MouseEvent&> mousePressed;
    Sender<> mouseReleased;
    // Names the pages give the button, kept with it: the painter that styles
    // it ("buttonpainter" for the reverb page's tabs) and the key of its image.
    // The button draws from its atlas pictures either way.
    juce::String painterName;
    juce::String textureKey;

private:
    friend class MyButton;

    void handleClick(const juce::MouseEvent& e);
    bool hasResource() const { return ! description->textures.empty(); }
    bool hasSecondInstance() const;
    bool ninePatch() const;
    void rebuildImages(juce::Rectangle<int> r, float scale);
    // One rectangle per instance, in piece order, for the button at `r`.
    std::vector<juce::Rectangle<double>> pieceRectangles(juce::Rectangle<int> r) const;
    void placeInstances(juce::Rectangle<int> r, bool geometryDirty, bool upload, bool dataDirty);
    void stateImageStep(bool on);
    void applyLabelColour(juce::Colour colour);
    void forEachInstance(const std::function<void(int id, bool copy)>& f) const;

    bool labelDrawnByOpenGL = false;
    MyButton button;
    bool toggles;
    std::vector<int> instanceIds;
    std::vector<int> previousStateInstanceIds;
    int lastImageWidth = 0, lastImageHeight = 0;
    std::array<float, 4> ninePatchCentre {};
    float lastImageScale = 0.0f;
    std::function<bool()> stateCallback;
    std::function<void(GUIButton&)> setUpCallback;
    bool shownOn = false;
    bool stateApplied = false;
    std::array<juce::Colour, 6> colours {};
    int mode;
    juce::Font font;
    float fontPointHeight;
    juce::Rectangle<int> lastInstanceBounds { -1, -1, -1, -1 };
    OpenGLElement* imageElement = nullptr;
    GUILabel* label = nullptr;
    juce::String labelAtlasName;
    juce::Rectangle<int> labelArea;
    int labelStacked;
    juce::String labelText;
    float crossFadeRemainingMs = 0.0f, crossFadeTotalMs = 1.0f;
    int currentStateIndex = 0;
    std::unique_ptr<Hint> hint;
};
} // namespace KZ

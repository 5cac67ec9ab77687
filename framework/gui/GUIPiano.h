/*
 * Declares the piano element and the keyboard component nested in it, which share one model of the
 * keys. The component finds a key through its rectangle lists and recolours it through the owner's
 * id lists, so both must keep the same order. Note changes travel from keyboardState through the
 * listener methods to noteChanged, while hoverChanged reports the mouse entering and leaving. The
 * image elements are looked up in initialise, and openGLReady needs them to create the instances.
 */
#pragma once

#include "framework/gui/GUIElement.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <optional>
#include <vector>

namespace KZ
{
class OpenGLElement;
struct OpenGLMultiImageMeshDescriptor;

// An on-screen piano keyboard: the toolkit's keyboard component keeps the
// mouse and the note state, the element reports note changes and draws the
// keys as OpenGL instances (one per white key, a key and an inset overlay per
// black key) with hover and pressed highlights. Message thread only.
class GUIPiano : public GUIElement, public juce::MidiKeyboardState::Listener
{
public:
    // One key's hit area, kept in note order within its list.
    struct KeyRect
    {
        int note = -1;
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0; // relative to the keyboard

        // The right and bottom edges are excluded, so neighbours do not both match: with keys 50
        // wide, x = 50 belongs to the second key only.
        bool contains(juce::Point<float> p) const noexcept
        {
            return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
        }
    };

    class Keyboard : public juce::MidiKeyboardComponent
    {
    public:
        Keyboard(GUIPiano& owner, juce::MidiKeyboardState& state);

        void mouseMove(const juce::MouseEvent&) override;
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        // Overridden so that the toolkit's note lookup follows the same black-key placement as the
        // drawn keys.
        juce::Range<float> getKeyPosition(int midiNoteNumber, float keyWidth) const override;
        // The paint hooks are empty because the instances show the keys.
        void drawWhiteNote(int, juce::Graphics&, juce::Rectangle<float>, bool, bool, juce::Colour, juce::Colour) override {}
        void drawBlackNote(int, juce::Graphics&, juce::Rectangle<float>, bool, bool, juce::Colour) override {}
        juce::String getWhiteNoteText(int) override { return {}; }

        // Rebuilt by updateInstances whenever the keys are placed.
        std::vector<KeyRect> blackKeyRects, whiteKeyRects;
        bool hoveredIsBlack = false;
        // An index into the list chosen by hoveredIsBlack, not a note number; -1 means no key.
        int hoveredKey = -1;

    private:
        void highlight(juce::Point<float> position, juce::Colour colour, bool respectMarkedNote);
        GUIPiano& owner;
    };

    GUIPiano(const PianoDescription& description, PluginEditorCommons* editor);
    ~GUIPiano() override;

    juce::Rectangle<int> getBounds() const override { return keyboard.getBounds(); }
    void layout() override;
    void updateInstances(bool force) override;
    juce::Component* getContentComponent() override { return &keyboard; }
    void openGLReady(bool) override;
    void initialise() override;
    void fade(bool visible, int fadeMs) override;
    void componentVisibilityChanged(juce::Component& component) override;

    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    const std::vector<int>& getWhiteKeyIds() const noexcept { return whiteKeyIds; }
    const std::vector<int>& getBlackKeyIds() const noexcept { return blackKeyIds; }
    const std::vector<int>& getBlackOverlayIds() const noexcept { return blackOverlayIds; }
    OpenGLElement* getWhiteKeyElement() const noexcept { return whiteKeyElement; }
    OpenGLElement* getBlackKeyElement() const noexcept { return blackKeyElement; }

    // (MIDI channel, note, velocity, on)
    Sender<int, int, float, bool> noteChanged;
    Sender<bool> hoverChanged;
    // Must stay declared before keyboard, which is constructed with a reference to it and is
    // destroyed first.
    juce::MidiKeyboardState keyboardState;
    Keyboard keyboard { *this, keyboardState };

    juce::Colour hoverColour { juce::Colour(0, 0, 255).withAlpha(juce::uint8(0x73)) };
    juce::Colour pressedColour { juce::Colour(0, 0, 255).withAlpha(juce::uint8(0xe6)) };
    // The note the hover highlight leaves alone.
    int markedNote = -1;
    // Resting colours, read only while useKeyColours is true.
    juce::Colour whiteKeyColour { 0x00000000 }, blackKeyColour { 0x00000000 };
    bool useKeyColours = false;

private:
    // The mask has bits 1, 3, 6, 8 and 10 set, the black keys counted from C. Note 61 gives 61 %
    // 12 = 1, so it is black. The note must not be negative, since the shift count would be too.
    static bool isBlack(int note) noexcept { return ((1 << (note % 12)) & 0x54a) != 0; }
    juce::Colour normalOverlay(bool black) const;

    std::vector<int> whiteKeyIds, blackKeyIds, blackOverlayIds;
    // A width of -1 matches no real placement, so the first update places the keys.
    juce::Rectangle<int> lastInstanceBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> layoutBounds;
    OpenGLElement* whiteKeyElement = nullptr;
    OpenGLElement* blackKeyElement = nullptr;
    std::function<void(GUIPiano&)> setup;
};
} // namespace KZ

/*
 * Turns mouse movement and MIDI note state into key highlights and note reports, and draws the
 * keys as OpenGL instances placed over an invisible toolkit keyboard. The initialise method finds
 * the two image elements, openGLReady adds the instances in note order, and layout and
 * updateInstances place them. The same pass in updateInstances rebuilds the key rectangles that
 * the mouse handlers search, so an index into a rectangle list is also an index into the matching
 * id list. Until that pass has run the lists are empty and no key can be highlighted.
 */
#include "framework/gui/GUIPiano.h"

#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLMultiImage.h"
#include "framework/opengl/OpenGLSVG.h"

#include <algorithm>

namespace KZ
{
GUIPiano::Keyboard::Keyboard(GUIPiano& o, juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::KeyboardComponentBase::horizontalKeyboard), owner(o)
{
    // The range always fills the width: no scrolling.
    setScrollButtonsVisible(false);
}

// Gives the key's span measured from note 0, with seven white-key widths to an octave. With b = 1
// and keyWidth = 10, note 61 has pitch 1 and octave 5, so it starts at 10 * 0.5 + 350 = 355 and
// ends at 365, half over each white neighbour. The toolkit places and hit-tests keys through this
// override, so it has to agree with the rectangles built in updateInstances.
juce::Range<float> GUIPiano::Keyboard::getKeyPosition(int note, float keyWidth) const
{
    // Black keys centred on the white-key boundaries.
    const float b = getBlackNoteWidthProportion();
    const float p[12] = { 0.0f, 1.0f - b / 2, 1.0f, 2.0f - b / 2, 2.0f, 3.0f, 4.0f - b / 2, 4.0f, 5.0f - b / 2, 5.0f,
                          6.0f - b / 2, 6.0f };
    const int pitch = note % 12, octave = note / 12;
    const float start = keyWidth * p[pitch] + static_cast<float>(octave) * 7.0f * keyWidth;
    const float end = start + (isBlack(note) ? b * keyWidth : keyWidth);
    return { start, std::max(start, end) };
}

// Moves the highlight to the key under the position, given relative to the keyboard. With
// respectMarkedNote set, the owner's marked note is neither recoloured nor restored, which keeps
// whatever colour it was given elsewhere. When the position hits no key, or hits a marked note
// that is respected, hoveredKey keeps its old index, and a later call restores that key again,
// which does no harm.
void GUIPiano::Keyboard::highlight(juce::Point<float> position, juce::Colour colour, bool respectMarkedNote)
{
    auto* white = owner.whiteKeyElement;
    auto* black = owner.blackKeyElement;
    // The key highlighted so far goes back to its normal overlay first.
    if (hoveredKey >= 0)
    {
        // The index can be stale when the key range has shrunk since the last move, so it is
        // checked against both the rectangle list and the id list.
        const auto& list = hoveredIsBlack ? blackKeyRects : whiteKeyRects;
        if (static_cast<size_t>(hoveredKey) < list.size()
            && (! respectMarkedNote || list[static_cast<size_t>(hoveredKey)].note != owner.markedNote))
        {
            if (hoveredIsBlack && black != nullptr && static_cast<size_t>(hoveredKey) < owner.blackOverlayIds.size())
                black->setInstanceOverlayColour(owner.normalOverlay(true), owner.blackOverlayIds[static_cast<size_t>(hoveredKey)]);
            else if (! hoveredIsBlack && white != nullptr && static_cast<size_t>(hoveredKey) < owner.whiteKeyIds.size())
                white->setInstanceOverlayColour(owner.normalOverlay(false), owner.whiteKeyIds[static_cast<size_t>(hoveredKey)]);
        }
    }
    // Black keys are searched first because their rectangles overlap the white ones: a point in
    // the shared area belongs to the black key.
    for (size_t i = 0; i < blackKeyRects.size(); ++i)
    {
        const auto& key = blackKeyRects[i];
        if (! key.contains(position))
            continue;
        if (key.note == -1)
            return;
        if (! respectMarkedNote || key.note != owner.markedNote)
        {
            hoveredIsBlack = true;
            hoveredKey = static_cast<int>(i);
            if (black != nullptr && i < owner.blackOverlayIds.size())
                black->setInstanceOverlayColour(colour, owner.blackOverlayIds[i]);
        }
        // A marked black key ends the search too. Going on would light the white key that lies
        // under it.
        return;
    }
    for (size_t i = 0; i < whiteKeyRects.size(); ++i)
    {
        const auto& key = whiteKeyRects[i];
        if (! key.contains(position))
            continue;
        if (respectMarkedNote && key.note == owner.markedNote)
            return;
        hoveredIsBlack = false;
        hoveredKey = static_cast<int>(i);
        if (white != nullptr && i < owner.whiteKeyIds.size())
            white->setInstanceOverlayColour(colour, owner.whiteKeyIds[i]);
        return;
    }
}

void GUIPiano::Keyboard::mouseMove(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseMove(e);
    highlight(e.position, owner.hoverColour, true);
}

void GUIPiano::Keyboard::mouseEnter(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseEnter(e);
    mouseMove(e);
    owner.hoverChanged(true);
}

// The exit position may still lie on a key's edge and light it, so a second pass with a point
// outside all keys follows. That pass ignores the marked note, so it also restores a marked key
// that was the last one highlighted.
void GUIPiano::Keyboard::mouseExit(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseExit(e);
    mouseMove(e);
    // Outside every key: the last one highlighted is back to normal.
    highlight({ -1.0f, -1.0f }, owner.hoverColour, false);
    // Highlight does not reset the index when nothing is hit, so it is cleared here.
    hoveredKey = -1;
    owner.hoverChanged(false);
}

// A press ignores the marked note, so the marked key shows the pressed colour like the others.
// Dragging works the same way and carries the colour from key to key.
void GUIPiano::Keyboard::mouseDown(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseDown(e);
    highlight(e.position, owner.pressedColour, false);
}

void GUIPiano::Keyboard::mouseDrag(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseDrag(e);
    highlight(e.position, owner.pressedColour, false);
}

void GUIPiano::Keyboard::mouseUp(const juce::MouseEvent& e)
{
    // The toolkit's release also calls its key-up hook for the key under the mouse.
    juce::MidiKeyboardComponent::mouseUp(e);
    // Replaces the pressed colour with the hover colour on the key still under the mouse.
    mouseMove(e);
}

GUIPiano::GUIPiano(const PianoDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), setup(d.setup)
{
    components.push_back(&keyboard);
    keyboardState.addListener(this);
}

// Both listeners go first so that no note or visibility callback reaches a half-destroyed element.
// The element pointers came from the main view, so they are used only while that view exists.
GUIPiano::~GUIPiano()
{
    keyboardState.removeListener(this);
    keyboard.removeComponentListener(this);
    disconnectAll();
    if (drawnByOpenGL && editor->getMainView() != nullptr)
    {
        if (whiteKeyElement != nullptr)
            for (const int id : whiteKeyIds)
                whiteKeyElement->removeInstance(id, true);
        if (blackKeyElement != nullptr)
        {
            for (const int id : blackKeyIds)
                blackKeyElement->removeInstance(id, true);
            for (const int id : blackOverlayIds)
                blackKeyElement->removeInstance(id, true);
        }
    }
}

void GUIPiano::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    noteChanged(channel, note, velocity, true);
}

void GUIPiano::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    noteChanged(channel, note, velocity, false);
}

// The colour of a key at rest, to which highlight returns it: fully transparent unless
// useKeyColours is set.
juce::Colour GUIPiano::normalOverlay(bool black) const
{
    if (! useKeyColours)
        return juce::Colours::transparentBlack;
    return black ? blackKeyColour : whiteKeyColour;
}

// The first texture names the white-key image and the second the black-key image. A pointer stays
// null when OpenGL is off, the texture is not listed or nothing is found, and the other methods
// then skip that kind of key. The setup function runs last, so it can override the values set
// here.
void GUIPiano::initialise()
{
    auto* view = editor->getMainView();
    const auto& textures = description->textures;
    if (drawnByOpenGL && view != nullptr)
    {
        if (! textures.empty())
            whiteKeyElement = view->findElement(textures[0].name);
        if (textures.size() > 1)
            blackKeyElement = view->findElement(textures[1].name);
    }
    keyboard.addComponentListener(this);
    // A placeholder size that layout replaces.
    keyboard.setBounds(keyboard.getX(), keyboard.getY(), 10, 10);
    // Live for the mouse; the keys are drawn through OpenGL only.
    keyboard.setAlpha(0.0f);
    OpenGLComponent::keepRepaintsFromSurface(keyboard);
    // Makes black keys as wide as white ones for hit-testing and drawing alike, since
    // getKeyPosition and updateInstances both read this proportion.
    if (keyboard.getBlackNoteWidthProportion() != 1.0f)
        keyboard.setBlackNoteWidthProportion(1.0f);
    if (setup)
        setup(*this);
}

// Adds one instance for each white key and two for each black key, the key and its overlay.
// Existing ids make a repeated call return at once, so the instances are not added twice. Ids are
// appended in note order, because updateInstances pairs them with keys by position in the list and
// not by note number.
void GUIPiano::openGLReady(bool)
{
    if (! whiteKeyIds.empty() || ! blackKeyIds.empty())
        return;
    const auto& textures = description->textures;
    const int subImages = std::max(1, static_cast<int>(textures.size()));
    // The picture of each key kind: the whole drawing, or its region of the atlas.
    auto meshFor = [&](OpenGLElement* element, size_t resource) -> std::any {
        if (dynamic_cast<OpenGLSVG*>(element) != nullptr)
            return OpenGLSVGMeshDescriptor {};
        OpenGLMultiImageMeshDescriptor mesh;
        if (resource < textures.size())
        {
            const auto area = textures[resource].region;
            mesh.area = area.toFloat();
            // There is one picture per key kind, so each state reads the same place in the atlas.
            mesh.stateOffset = [](int) { return juce::Point<int>(); };
        }
        return mesh;
    };
    const auto relative = keyboard.getBounds().toDouble();
    for (int note = keyboard.getRangeStart(); note <= keyboard.getRangeEnd(); ++note)
    {
        if (! isBlack(note))
        {
            if (whiteKeyElement == nullptr)
                continue;
            const int id = whiteKeyElement->addInstance(subImages, description->depth, juce::Colours::transparentBlack,
                                                        meshFor(whiteKeyElement, 0), true);
            if (id < 0)
                continue;
            whiteKeyIds.push_back(id);
            // A first frame covering the whole keyboard. The real key rectangle is set by
            // updateInstances.
            whiteKeyElement->setInstanceFrame(relative, 0.0f, id, 0, true, true, true);
        }
        else
        {
            if (blackKeyElement == nullptr)
                continue;
            for (auto* ids : { &blackKeyIds, &blackOverlayIds })
            {
                const int id = blackKeyElement->addInstance(subImages, description->depth, juce::Colours::transparentBlack,
                                                            meshFor(blackKeyElement, 1), true);
                if (id < 0)
                    continue;
                ids->push_back(id);
                blackKeyElement->setInstanceFrame(relative, 0.0f, id, 0, true, true, true);
            }
        }
    }
    if (whiteKeyElement != nullptr && whiteKeyElement->getDescriptor().useVisibility)
        for (const int id : whiteKeyIds)
            whiteKeyElement->fadeInstance(true, id, 0.0f);
    if (blackKeyElement != nullptr && blackKeyElement->getDescriptor().useVisibility)
        for (const auto* ids : { &blackKeyIds, &blackOverlayIds })
            for (const int id : *ids)
                blackKeyElement->fadeInstance(true, id, 0.0f);
}

// Places the keyboard, fits the toolkit's key width to it, then refreshes clip windows and
// instances. The toolkit's width matters although it paints nothing: it decides which note a click
// plays.
void GUIPiano::layout()
{
    layoutBounds = computeBounds(0);
    keyboard.setBounds(layoutBounds);
    // The key width that makes the range fill the width exactly, from its first key.
    keyboard.setLowestVisibleKey(keyboard.getRangeStart());
    // A trial width of 10 measures the range, which is then scaled. Notes 60 to 72 hold 8 white
    // keys, so the last one ends at 80. In a width of 400 the final key width is 10 / 80 * 400 =
    // 50.
    keyboard.setKeyWidth(10.0f);
    const float end = keyboard.getKeyStartPosition(keyboard.getRangeEnd())
                      + (isBlack(keyboard.getRangeEnd()) ? keyboard.getBlackNoteWidthProportion() * 10.0f : 10.0f);
    if (end > 0.0f)
        keyboard.setKeyWidth(10.0f / end * static_cast<float>(layoutBounds.getWidth()));
    const bool anyInstance = ! whiteKeyIds.empty() || ! blackKeyIds.empty();
    const auto clip = getInstanceClipRect().toDouble();
    if (whiteKeyElement != nullptr && whiteKeyElement->getDescriptor().useClipWindow)
        for (const int id : whiteKeyIds)
            whiteKeyElement->setInstanceClipWindow(clip, id);
    if (blackKeyElement != nullptr && blackKeyElement->getDescriptor().useClipWindow)
        for (const auto* ids : { &blackKeyIds, &blackOverlayIds })
            for (const int id : *ids)
                blackKeyElement->setInstanceClipWindow(clip, id);
    // Forces the pass below even when the bounds are unchanged, since the instances may have been
    // added after the last one.
    if (anyInstance)
        needsInstanceUpdate = true;
    updateInstances(false);
    laidOut = true;
}

// Recomputes the key geometry only when the keyboard's place in the editor changed, an update is
// pending or force is set. Instance frames use editor coordinates, while the stored rectangles are
// relative to the keyboard, because mouse positions arrive that way.
void GUIPiano::updateInstances(bool force)
{
    const auto r = computeBounds(0);
    layoutBounds = r;
    keyboard.setBounds(r);
    auto* parent = keyboard.getParentComponent();
    const juce::Rectangle<int> a(PluginEditorCommons::getXRelativeTo(editor, parent) + r.getX(),
                                 PluginEditorCommons::getYRelativeTo(editor, parent) + r.getY(), r.getWidth(), r.getHeight());
    if (a != lastInstanceBounds || needsInstanceUpdate || force)
    {
        lastInstanceBounds = a;
        int whites = 0;
        for (int note = keyboard.getRangeStart(); note <= keyboard.getRangeEnd(); ++note)
            whites += isBlack(note) ? 0 : 1;
        // White keys share the width equally. A range without white keys gives zero instead of a
        // division by zero.
        const double w = whites > 0 ? static_cast<double>(a.getWidth()) / whites : 0.0;
        const double h = a.getHeight();
        const double bw = w * keyboard.getBlackNoteWidthProportion();
        const double bh = h * keyboard.getBlackNoteLengthProportion();
        auto& whiteRects = keyboard.whiteKeyRects;
        auto& blackRects = keyboard.blackKeyRects;
        whiteRects.clear();
        blackRects.clear();
        const bool screenPosition = whiteKeyElement != nullptr && whiteKeyElement->getDescriptor().useScreenPosition;
        // For notes 60 to 72 in a width of 400, w and bw are both 50. At note 61 one white key has
        // been counted, so t = 1 and x = 50 - 25 = 25, centred on the boundary between the first
        // two white keys.
        int t = 0;
        size_t blackIndex = 0;
        for (int note = keyboard.getRangeStart(); note <= keyboard.getRangeEnd(); ++note)
        {
            if (! isBlack(note))
            {
                const auto i = static_cast<size_t>(t);
                if (whiteKeyElement != nullptr && i < whiteKeyIds.size())
                {
                    whiteKeyElement->setInstanceFrame({ a.getX() + t * w, static_cast<double>(a.getY()), std::max(w, 0.0), h },
                                                      0.0f, whiteKeyIds[i], 0, true, true, false);
                    if (screenPosition)
                        whiteKeyElement->setInstanceScreenPosition(static_cast<int>(t * w + a.getX()), a.getY(), whiteKeyIds[i]);
                }
                // The rectangle is stored even when there is no instance to place, so the list
                // stays complete for hit-testing.
                whiteRects.push_back({ note, t * w, 0.0, std::max(w, 0.0), h });
                ++t;
                continue;
            }
            // t white keys lie before this black one.
            const double x = t * w - bw / 2.0;
            if (blackKeyElement != nullptr && blackIndex < blackKeyIds.size() && blackIndex < blackOverlayIds.size())
            {
                blackKeyElement->setInstanceFrame({ a.getX() + x, static_cast<double>(a.getY()), std::max(bw, 0.0), std::max(bh, 0.0) },
                                                  0.0f, blackKeyIds[blackIndex], 0, true, true, false);
                // The overlay is inset by one unit at the left, right and bottom, so a highlight
                // leaves a thin rim of the key visible. A black key 50 wide gets an overlay 48
                // wide.
                blackKeyElement->setInstanceFrame({ a.getX() + 1.0 + x, static_cast<double>(a.getY()), std::max(bw - 2.0, 0.0),
                                                    std::max(bh - 1.0, 0.0) },
                                                  0.0f, blackOverlayIds[blackIndex], 0, true, true, false);
            }
            blackRects.push_back({ note, x, 0.0, bw, bh });
            ++blackIndex;
        }
        needsInstanceUpdate = false;
    }
    // Children are updated even if the keyboard did not move, since they keep their own state.
    for (auto* child : children)
        child->updateInstances(force);
}

// The overlays fade together with the black keys, or a highlight would stay behind on a key that
// has gone.
void GUIPiano::fade(bool visible, int fadeMs)
{
    const auto ms = static_cast<float>(fadeMs);
    if (whiteKeyElement != nullptr)
        for (const int id : whiteKeyIds)
            whiteKeyElement->fadeInstance(visible, id, ms);
    if (blackKeyElement != nullptr)
        for (const auto* ids : { &blackKeyIds, &blackOverlayIds })
            for (const int id : *ids)
                blackKeyElement->fadeInstance(visible, id, ms);
}

// The keyboard component itself is transparent, so hiding it changes nothing on screen. The
// instances have to follow its visibility here, with a fade time of zero.
void GUIPiano::componentVisibilityChanged(juce::Component& c)
{
    const bool visible = c.isVisible();
    if (whiteKeyElement != nullptr && whiteKeyElement->getDescriptor().useVisibility)
        for (const int id : whiteKeyIds)
            whiteKeyElement->fadeInstance(visible, id, 0.0f);
    if (blackKeyElement != nullptr && blackKeyElement->getDescriptor().useVisibility)
        for (const auto* ids : { &blackKeyIds, &blackOverlayIds })
            for (const int id : *ids)
                blackKeyElement->fadeInstance(visible, id, 0.0f);
    GUIElement::componentVisibilityChanged(c);
}
} // namespace KZ
